/*
 * Feeds resource strings to XftDensity and expects the Xft.dpi value divided by 96, or nothing
 * when no entry gives a positive whole number.
 */
#include "x_resources.h"

#include <gtest/gtest.h>

namespace {
struct DensityCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  const char* resources;
  // Compared exactly, which works because quotients such as 120 / 96 = 1.25 have no rounding in
  // binary.
  std::optional<double> density;
};

const DensityCase kCases[] = {
    {"Unset", "", std::nullopt},
    {"Alone", "Xft.dpi:\t144\n", 1.5},
    {"AmongOthers", "Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t120\nXft.hinting:\t1\n", 1.25},
    {"NoNewlineAtTheEnd", "Xft.dpi: 192", 2.0},
    {"SpacesAroundTheName", "  Xft.dpi  :  96  \n", 1.0},
    {"LastSettingCounts", "Xft.dpi:\t144\nXft.dpi:\t192\n", 2.0},
    {"NotAWholeNumber", "Xft.dpi:\t144.5\n", std::nullopt},
    {"Zero", "Xft.dpi:\t0\n", std::nullopt},
    {"Negative", "Xft.dpi:\t-96\n", std::nullopt},
    {"AnotherResource", "Xft.dpix:\t144\nmy.Xft.dpi:\t144\n", std::nullopt},
    {"NoValue", "Xft.dpi:\n", std::nullopt},
};

class XftDensityTest : public ::testing::TestWithParam<DensityCase> {};

TEST_P(XftDensityTest, ReadsTheDensityAsTheToolkitsDo) {
  EXPECT_EQ(XftDensity(GetParam().resources), GetParam().density);
}

INSTANTIATE_TEST_SUITE_P(Resources, XftDensityTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });
}  // namespace
