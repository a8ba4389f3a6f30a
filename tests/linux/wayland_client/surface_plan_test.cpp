#include "surface_plan.h"

#include <gtest/gtest.h>

#include <string>

#include "user_texts.h"

namespace {

constexpr PixelSize kFullHd{1920, 1080};

SurfaceFacts Fractional(PixelSize window, int scale) {
  SurfaceFacts facts;
  facts.window = window;
  facts.fractional_scale = scale;
  facts.viewporter = true;
  return facts;
}

SurfaceFacts OnOutput(PixelSize window, PixelSize mode, PixelSize logical, int whole_scale,
                      bool viewporter = true) {
  SurfaceFacts facts;
  facts.window = window;
  facts.output = OutputFacts{mode, logical, whole_scale};
  facts.viewporter = viewporter;
  return facts;
}

struct FractionalCase {
  const char* name;
  PixelSize window;
  int scale;  // 120ths
  PixelSize buffer;
  long notice_percent;  // 0: exact
};

class FractionalScales : public ::testing::TestWithParam<FractionalCase> {};

// The buffer is the window's points times the scale, rounded halfway away from zero, shown on
// the points; exact only where that product is whole in both directions.
TEST_P(FractionalScales, BufferIsThePointsTimesTheScale) {
  const FractionalCase& c = GetParam();
  const SurfacePlan plan = PlanSurface(Fractional(c.window, c.scale));
  EXPECT_EQ(plan.buffer, c.buffer);
  EXPECT_EQ(plan.destination, c.window);
  EXPECT_EQ(plan.buffer_scale, 1);
  EXPECT_DOUBLE_EQ(plan.scale, c.scale / 120.0);
  if (c.notice_percent == 0) {
    EXPECT_FALSE(plan.notice) << *plan.notice;
  } else {
    EXPECT_EQ(plan.notice, ScaleNoticeText(c.notice_percent));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Plans, FractionalScales,
    ::testing::Values(FractionalCase{"Whole", {1920, 1080}, 120, {1920, 1080}, 0},
                      FractionalCase{"Twice", {960, 540}, 240, {1920, 1080}, 0},
                      FractionalCase{"OneAndAHalf", {1280, 720}, 180, {1920, 1080}, 0},
                      FractionalCase{"OneAndAQuarter", {1536, 864}, 150, {1920, 1080}, 0},
                      // 1097 x 1.75 = 1919.75 and 617 x 1.75 = 1079.75: rounded up, resampled.
                      FractionalCase{"SevenQuarters", {1097, 617}, 210, {1920, 1080}, 175},
                      // 0.5 exactly is rounded away from zero: 1.5 x 101 = 151.5.
                      FractionalCase{"HalfwayUp", {101, 101}, 180, {152, 152}, 150},
                      FractionalCase{"Turned", {720, 1280}, 180, {1080, 1920}, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SurfacePlans, WithoutAViewportTheFractionalScaleCannotBeUsed) {
  SurfaceFacts facts = Fractional({1280, 720}, 180);
  facts.viewporter = false;
  facts.output = OutputFacts{kFullHd, {1280, 720}, 2};
  const SurfacePlan plan = PlanSurface(facts);
  // The whole scale 2 gives 2560x1440, which the compositor shrinks onto 1920x1080.
  EXPECT_EQ(plan.buffer, (PixelSize{2560, 1440}));
  EXPECT_EQ(plan.buffer_scale, 2);
  EXPECT_EQ(plan.notice, ScaleNoticeText(150));
}

struct OutputCase {
  const char* name;
  SurfaceFacts facts;
  SurfacePlan plan;
};

class OutputScales : public ::testing::TestWithParam<OutputCase> {};

// Without a fractional scale (sway 1.7, GNOME 43): the output's mode over its logical size
// through the viewport, else the whole scale alone.
TEST_P(OutputScales, BufferInTheOutputsPixels) {
  const SurfacePlan plan = PlanSurface(GetParam().facts);
  const SurfacePlan& want = GetParam().plan;
  EXPECT_EQ(plan.buffer, want.buffer);
  EXPECT_EQ(plan.destination, want.destination);
  EXPECT_EQ(plan.buffer_scale, want.buffer_scale);
  EXPECT_DOUBLE_EQ(plan.scale, want.scale);
  EXPECT_EQ(plan.notice, want.notice);
}

INSTANTIATE_TEST_SUITE_P(
    Plans, OutputScales,
    ::testing::Values(
        OutputCase{"Scale1",
                   OnOutput({1920, 1080}, kFullHd, kFullHd, 1),
                   {kFullHd, kFullHd, 1, 1.0, std::nullopt}},
        // sway 1.7 tells the whole scale 2 for 150 %: xdg-output's points say the truth.
        OutputCase{"Scale1_5",
                   OnOutput({1280, 720}, kFullHd, {1280, 720}, 2),
                   {kFullHd, {1280, 720}, 1, 1.5, std::nullopt}},
        OutputCase{"Scale2",
                   OnOutput({960, 540}, kFullHd, {960, 540}, 2),
                   {kFullHd, {960, 540}, 1, 2.0, std::nullopt}},
        OutputCase{"Turned",
                   OnOutput({720, 1280}, {1080, 1920}, {720, 1280}, 2),
                   {{1080, 1920}, {720, 1280}, 1, 1.5, std::nullopt}},
        OutputCase{"NoWholePixelScale",
                   OnOutput({1097, 617}, kFullHd, {1097, 617}, 2),
                   {kFullHd, {1097, 617}, 1, 1920.0 / 1097, ScaleNoticeText(175)}},
        // GNOME 43's 175 %: whole points that map onto the pixels, but by 40/23, which the
        // compositor's own scale cannot hold exactly: a column lands off the pixels.
        OutputCase{"ScaleNotHeldInBinary",
                   OnOutput({1104, 621}, kFullHd, {1104, 621}, 2),
                   {kFullHd, {1104, 621}, 1, 1920.0 / 1104, ScaleNoticeText(174)}},
        OutputCase{"Scale1_25",
                   OnOutput({1536, 864}, kFullHd, {1536, 864}, 2),
                   {kFullHd, {1536, 864}, 1, 1.25, std::nullopt}},
        // The compositor left the size to us: the output's points.
        OutputCase{"SizeLeftToUs",
                   OnOutput({0, 0}, kFullHd, {1280, 720}, 2),
                   {kFullHd, {1280, 720}, 1, 1.5, std::nullopt}},
        // No xdg-output: a whole scale is still exact where the mode is the points times it...
        OutputCase{"WholeScaleWithoutPoints",
                   OnOutput({960, 540}, kFullHd, {}, 2),
                   {kFullHd, {}, 2, 2.0, std::nullopt}},
        // ...but a fractional one is not, and cannot be made so.
        OutputCase{"FractionWithoutPoints",
                   OnOutput({1280, 720}, kFullHd, {}, 2),
                   {{2560, 1440}, {}, 2, 2.0, ScaleNoticeText(150)}},
        OutputCase{"NoViewport",
                   OnOutput({1280, 720}, kFullHd, {1280, 720}, 2, false),
                   {{2560, 1440}, {}, 2, 2.0, ScaleNoticeText(150)}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SurfacePlans, AnUnknownModeIsSaid) {
  SurfaceFacts facts;
  facts.window = {1280, 720};
  facts.viewporter = true;
  const SurfacePlan plan = PlanSurface(facts);
  EXPECT_EQ(plan.buffer, (PixelSize{1280, 720}));
  EXPECT_EQ(plan.notice, UnknownModeNoticeText());
  // Nothing known at all: no buffer to make.
  EXPECT_EQ(PlanSurface(SurfaceFacts{}).buffer, (PixelSize{}));
}

TEST(SurfacePlans, BetweenSettingsWhileTheWindowDisagreesWithItsOutput) {
  // 1 to 2 on 1920x1080: the output says 960x540 before the window is sized for it.
  EXPECT_TRUE(BetweenSettings(OnOutput({1920, 1080}, kFullHd, {960, 540}, 2)));
  EXPECT_FALSE(BetweenSettings(OnOutput({960, 540}, kFullHd, {960, 540}, 2)));
  EXPECT_FALSE(BetweenSettings(OnOutput({0, 0}, kFullHd, {960, 540}, 2)));
  EXPECT_FALSE(BetweenSettings(OnOutput({1920, 1080}, kFullHd, {}, 1)));
}

}  // namespace

namespace {
struct PointCase {
  const char* name;
  SurfacePlan plan;
  double x, y;
  PixelPoint pixel;
};

// A click lands on the picture's pixel under it, whichever way the buffer is laid on the
// surface: through the viewport at a fractional scale, by a whole buffer scale, or one to one.
const PointCase kPoints[] = {
    {"ViewportAt150", {{2880, 1620}, {1920, 1080}, 1, 1.5, {}}, 100.5, 20.0, {150, 30}},
    {"ViewportAt125", {{2400, 1350}, {1920, 1080}, 1, 1.25, {}}, 1919.9, 1079.9, {2399, 1349}},
    {"WholeScale2", {{3840, 2160}, {}, 2, 2.0, {}}, 10.25, 3.5, {20, 7}},
    {"OneToOne", {{1920, 1080}, {}, 1, 1.0, {}}, 5.9, 0.0, {5, 0}},
    {"OffTheEdgeClamped", {{1920, 1080}, {}, 1, 1.0, {}}, -1.0, 2000.0, {0, 1079}},
};

class PointsToPixels : public ::testing::TestWithParam<PointCase> {};

TEST_P(PointsToPixels, LandOnThePixelUnderThePointer) {
  const PointCase& c = GetParam();
  EXPECT_EQ(PictureAt(c.plan, c.x, c.y), c.pixel);
}

INSTANTIATE_TEST_SUITE_P(Clicks, PointsToPixels, ::testing::ValuesIn(kPoints),
                         [](const auto& p) { return std::string(p.param.name); });
}  // namespace
