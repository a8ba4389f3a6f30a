#include "text_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "text_line.h"

namespace {
// The columns of a line's box that hold any coverage: [first, last].
std::pair<int, int> InkedColumns(const TextLine& line) {
  int first = line.Width();
  int last = -1;
  for (int x = -8; x < line.Width() + 8; ++x) {
    for (int y = 0; y < line.Height(); ++y) {
      if (line.Coverage(x, y) != 0) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
  }
  return {first, last};
}

TEST(TextLine, SizeFollowsThePointsAndTheScreensDensity) {
  struct Case {
    double scale;
    int min_height, max_height;  // the face's ascent and descent at 30 points
  };
  // 30 points are 40 pixels at 96 dpi; a serif line is a little taller than its em.
  const Case cases[] = {{1.0, 42, 47}, {1.25, 53, 58}, {1.5, 63, 69}, {2.0, 84, 92}};
  int previous_width = 0;
  for (const Case& c : cases) {
    const TextLine line("Press F1 for help", EmPixels(30, c.scale));
    EXPECT_GE(line.Height(), c.min_height) << c.scale;
    EXPECT_LE(line.Height(), c.max_height) << c.scale;
    EXPECT_GT(line.Width(), previous_width) << c.scale;
    previous_width = line.Width();
    const auto [first, last] = InkedColumns(line);
    // Ink starts near the box's left edge and ends near its right one: the box is the text's.
    EXPECT_LE(std::abs(first), 3) << c.scale;
    EXPECT_LE(std::abs(line.Width() - 1 - last), 3) << c.scale;
  }
}

TEST(TextLine, AntialiasedAndTheSameEachTime) {
  const TextLine a("Press F1 for help", 40);
  const TextLine b("Press F1 for help", 40);
  int partial = 0;
  int full = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      ASSERT_EQ(a.Coverage(x, y), b.Coverage(x, y));
      partial += a.Coverage(x, y) > 0 && a.Coverage(x, y) < 255 ? 1 : 0;
      full += a.Coverage(x, y) == 255 ? 1 : 0;
    }
  }
  EXPECT_GT(full, 50);
  EXPECT_GT(partial, 50) << "edges are antialiased";
}

TEST(TextLine, MalformedAndMissingCharactersStillTakeTheirPlace) {
  // A lone continuation byte and a character the face lacks are each drawn as one box, not
  // dropped and not the end of the text.
  const TextLine plain("ab", 40);
  const TextLine broken(
      "a\x80"
      "b",
      40);
  const TextLine missing(
      "a\xe4\xb8\xad"
      "b",
      40);
  EXPECT_GT(broken.Width(), plain.Width());
  EXPECT_EQ(broken.Width(), missing.Width());
}

TEST(TextOverlay, HintInTheMiddleAsWideAsTheScreen) {
  struct Case {
    PixelSize picture;
    double scale;
  };
  const Case cases[] = {
      {{1920, 1080}, 1.0}, {{1921, 1081}, 1.0}, {{2880, 1620}, 1.5}, {{300, 30}, 1.0}};
  for (const Case& c : cases) {
    TextOverlay overlay;
    overlay.SetPicture(c.picture, c.scale);
    const PixelRect hint = overlay.HintArea();
    const TextLine line("Press F1 for help", EmPixels(30, c.scale));
    EXPECT_EQ(hint.left, 0);
    EXPECT_EQ(hint.right, c.picture.width);
    EXPECT_EQ(hint.bottom - hint.top, line.Height());
    // (H - h) / 2, the rounding of whole pixels toward the top.
    EXPECT_EQ(hint.top, (c.picture.height - line.Height()) / 2) << c.picture.width;
    EXPECT_EQ(overlay.PromptArea().top, hint.bottom);
    // Shown areas never reach outside the picture, even where the strip is taller than it.
    for (const PixelRect& r : overlay.ShownAreas()) {
      EXPECT_GE(r.top, 0);
      EXPECT_LE(r.bottom, c.picture.height);
    }
  }
}

TEST(TextOverlay, TextIsCentredAcrossTheStrip) {
  for (const int width : {1920, 1921, 200}) {
    TextOverlay overlay;
    overlay.SetPicture({width, 120}, 1.0);
    PixelImage picture({width, 120});
    overlay.Paint(picture.Buffer(), {});
    int first = width;
    int last = -1;
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < width; ++x) {
        if (picture.Pixel(x, y) != 0xFF000000U && picture.Pixel(x, y) != 0) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
      }
    }
    ASSERT_LE(first, last);
    EXPECT_LE(std::abs(first - (width - 1 - last)), 3) << width;
  }
}
}  // namespace

namespace {
// The text without its blanks: what a wrap must keep, in order.
std::string Ink(std::string_view text) {
  std::string ink;
  for (const char c : text) {
    if (c != ' ') ink += c;
  }
  return ink;
}

bool OneCharacter(std::string_view line) {
  std::size_t characters = 0;
  for (const char c : line) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return characters == 1;
}

TEST(TextLineWrap, LinesFitBreakAtBlanksAndLoseNothing) {
  struct Case {
    const char* name;
    std::string text;
    int width;
    std::size_t min_lines, max_lines;
  };
  const std::string path = "/home/" + std::string(120, 'x') + "/Help/Index.htm";
  const Case cases[] = {
      {"fits_on_one_line", "Press F1 for help", 1000, 1, 1},
      {"breaks_at_blanks", "Couldn't start your Internet Browser. In order to get help", 200, 2, 4},
      {"a_word_longer_than_the_line_is_cut", "open '" + path + "'.", 150, 5, 12},
      {"blanks_at_a_break_are_swallowed", "aaa      bbb      ccc", 40, 3, 3},
      // Two-byte characters are never cut in the middle.
      {"utf8", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 30, 2, 8},
      {"narrower_than_a_character", "abc", 1, 3, 3},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = TextLine::Wrap(c.text, 20, c.width);
    EXPECT_GE(lines.size(), c.min_lines) << c.name;
    EXPECT_LE(lines.size(), c.max_lines) << c.name;
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_FALSE(line.empty()) << c.name;
      EXPECT_NE(line.front(), ' ') << c.name;
      EXPECT_NE(line.back(), ' ') << c.name;
      EXPECT_NE(static_cast<unsigned char>(line.front()) & 0xC0, 0x80) << c.name;
      // Measured as it is drawn; only a single character may be wider than the line.
      const TextLine drawn(line, 20);
      EXPECT_EQ(TextLine::Measure(line, 20), drawn.Width()) << c.name << ": " << line;
      if (!OneCharacter(line)) {
        EXPECT_LE(drawn.Width(), c.width) << c.name << ": " << line;
      }
      joined += line;
    }
    EXPECT_EQ(Ink(joined), Ink(c.text)) << c.name;
  }
  EXPECT_TRUE(TextLine::Wrap("", 20, 100).empty());
  EXPECT_TRUE(TextLine::Wrap("   ", 20, 100).empty());
}

TEST(TextLineWrap, EachLineTakesAsMuchAsFits) {
  // Greedy: the next line's first word would have fitted on no line before it.
  const std::string text =
      "Couldn't start your Internet Browser. In order to get help on Vistrel open the File.";
  for (const int width : {120, 200, 333}) {
    const std::vector<std::string> lines = TextLine::Wrap(text, 20, width);
    ASSERT_GE(lines.size(), 2U) << width;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      const std::string next_word = lines[i + 1].substr(0, lines[i + 1].find(' '));
      EXPECT_GT(TextLine::Measure(lines[i] + " " + next_word, 20), width) << lines[i];
    }
  }
}
}  // namespace
