// The table every reader of the patterns goes by: keys, ReDraw's shortcut, vistrel-render.
#include "pattern_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "key_commands.h"
#include "pattern_state.h"
#include "raster_surface.h"
#include "recording_surface.h"

namespace {
constexpr float kScreenW = 1366 * 15;
constexpr float kScreenH = 768 * 15;

TEST(PatternTable, KeysAndNamesAreDistinctDigitsAndFileNames) {
  std::set<char> keys;
  std::set<std::string_view> names;
  for (const Pattern& p : kPatterns) {
    EXPECT_TRUE(p.Key >= '0' && p.Key <= '9') << p.Name;
    EXPECT_TRUE(keys.insert(p.Key).second) << p.Key;
    EXPECT_TRUE(names.insert(p.Name).second) << p.Name;
    EXPECT_EQ(p.Name.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string_view::npos)
        << p.Name;
    EXPECT_NE(p.Draw, nullptr) << p.Name;
  }
  for (int k = 1; k <= kPatternCount; ++k) EXPECT_EQ(PatternOfKey(PatternNumber(k).Key), k);
  EXPECT_EQ(PatternOfKey('q'), 0);
  EXPECT_EQ(PatternOfKey(kKeyF1), 0);
}

// A row that claims to cover the screen lets ReDraw drop everything beneath it: it must paint
// every pixel, at an odd size too; a pattern of lines never covers the screen.
TEST(PatternTable, PatternsThatCoverTheScreenPaintEveryPixel) {
  constexpr std::uint32_t kStale = 0xFF123456;
  for (const PixelSize size : {PixelSize{1366, 768}, PixelSize{255, 101}}) {
    for (int k = 1; k <= kPatternCount; ++k) {
      const Pattern& p = PatternNumber(k);
      SCOPED_TRACE(std::string(p.Name) + " at " + std::to_string(size.width) + "x" +
                   std::to_string(size.height));
      PatternState state;
      state.PatternOn.at(static_cast<std::size_t>(k)) = true;
      PixelImage image(size);
      image.Fill(kStale);
      RasterSurface surface(size);
      surface.Bind(image.Buffer());
      p.Draw(state, surface);
      const bool every_pixel =
          std::find(image.Data(), image.Data() + std::ptrdiff_t{size.width} * size.height,
                    kStale) == image.Data() + std::ptrdiff_t{size.width} * size.height;
      EXPECT_EQ(p.CoversScreen, every_pixel);
    }
  }
}

// Which setting a pattern shows is what its picture depends on: the grid's divisions or the
// colour, and nothing else.
TEST(PatternTable, EachPatternsPictureDependsOnTheSettingItShows) {
  const auto calls = [](int k, std::int16_t grid, std::int16_t colour) {
    PatternState state;
    state.PatternOn.at(static_cast<std::size_t>(k)) = true;
    state.GridCount = grid;
    state.ColourIndex = colour;
    RecordingSurface surface(kScreenW, kScreenH);
    PatternNumber(k).Draw(state, surface);
    return surface.calls;
  };
  for (int k = 1; k <= kPatternCount; ++k) {
    const Pattern& p = PatternNumber(k);
    SCOPED_TRACE(std::string(p.Name));
    EXPECT_EQ(calls(k, 20, 3) != calls(k, 21, 3), p.Shows == PatternSetting::kGridCount);
    EXPECT_EQ(calls(k, 20, 3) != calls(k, 20, 4), p.Shows == PatternSetting::kColourIndex);
  }
}
}  // namespace
