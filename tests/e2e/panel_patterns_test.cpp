// The pixel check, the gradients and the levels on a real X server, compared pixel for pixel
// with vistrel-render's pictures: a tile or a step one pixel out of place shows, and an odd
// screen size puts the checkerboard's parity and the steps' rounding to the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rendered_steps.h"

namespace e2e {
namespace {

struct PanelCase {
  std::string name;
  ScreenSize size;
  std::vector<Press> presses;
};

// Each key on a full HD screen and off again with Shift; on an odd size all three stacked, each
// hiding the ones before it, then switched off from the top with Shift and Ctrl.
const PanelCase kPanelCases[] = {
    {"pixels_1920x1080", {1920, 1080}, {{"7", "7"}, {"shift+7", "none"}}},
    {"gradients_1920x1080", {1920, 1080}, {{"8", "8"}, {"shift+8", "none"}}},
    {"levels_1920x1080", {1920, 1080}, {{"9", "9"}, {"shift+9", "none"}}},
    {"stacked_1023x767",
     {1023, 767},
     {{"7", "7"},
      {"8", "7,8"},
      {"9", "7,8,9"},
      {"shift+9", "7,8"},
      {"ctrl+8", "7"},
      {"shift+7", "none"}}},
};

class PanelPatterns : public ::testing::TestWithParam<PanelCase> {};

TEST_P(PanelPatterns, EachKeyShowsVistrelRendersPicture) {
  const PanelCase& c = GetParam();
  VistrelOnXvfb v(XvfbOptions::Screen(c.size.width, c.size.height));
  ASSERT_FALSE(v.Start().isNull());
  ASSERT_NO_FATAL_FAILURE(PressAndCompare(v, c.presses, "panel-" + c.name));
}

INSTANTIATE_TEST_SUITE_P(Screens, PanelPatterns, ::testing::ValuesIn(kPanelCases),
                         [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace e2e
