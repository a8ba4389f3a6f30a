/*
 * Runs the screen-choice functions on made-up monitors and sizes, mostly in tables of rows.
 * MonitorListing and FindMonitor share one numbering, so the number printed before a monitor is
 * the number a user may give to choose it. The later tests turn on three sizes: the mode in
 * pixels, the logical size in desktop points and the picture in buffer pixels. The desktop's scale
 * is the mode divided by the logical size, and it decides between an exact picture and a notice.
 * TakeTrueMode brings the two halves together by putting that scale into the listing.
 */
#include "screen_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {
// Order matters here: a monitor's number is its index plus one, so moving a row changes the
// expected listing, indices and refusal text.
const std::vector<MonitorInfo> kDesk = {
    {"HDMI-1", {1920, 1080}, {0, 0}, 1.0},
    {"DP-2", {2880, 1800}, {1920, 0}, 1.5},
    {"3", {1024, 768}, {-1024, 0}, 2.0},  // a name that looks like a number
};

// Sizes are printed as held, not multiplied or divided by the scale: 2880x1800 at 1.5 stays
// 2880x1800. A whole scale is printed without decimals.
TEST(ScreenChoiceTest, ListsEachMonitorOnItsOwnLine) {
  EXPECT_EQ(MonitorListing(kDesk),
            "1: HDMI-1, 1920x1080 pixels at 0,0, scale 1\n"
            "2: DP-2, 2880x1800 pixels at 1920,0, scale 1.5\n"
            "3: 3, 1024x768 pixels at -1024,0, scale 2\n");
  // With no monitors the result is empty, without a heading or a blank line.
  EXPECT_EQ(MonitorListing({}), "");
}

TEST(ScreenChoiceTest, FindsByNameThenByNumber) {
  const struct {
    const char* wanted;
    // Counts from zero, while the wanted number counts from one: "2" is expected at index 1.
    std::size_t index;
  } found[] = {{"HDMI-1", 0}, {"DP-2", 1}, {"1", 0}, {"2", 1}, {"3", 2}};
  for (const auto& c : found) {
    const auto got = FindMonitor(kDesk, c.wanted);
    // Has to be an ASSERT: std::get throws when the variant holds the refusal text instead of an
    // index.
    ASSERT_TRUE(std::holds_alternative<std::size_t>(got)) << c.wanted;
    EXPECT_EQ(std::get<std::size_t>(got), c.index) << c.wanted;
  }
  const std::vector<MonitorInfo> named_two = {{"A", {1, 1}, {0, 0}, 1.0}, {"2", {1, 1}, {1, 0}, 1}};
  EXPECT_EQ(std::get<std::size_t>(FindMonitor(named_two, "2")), 1U) << "the name wins";
}

TEST(ScreenChoiceTest, RefusesWithOneLineNamingTheChoices) {
  // Names must match whole and in the same case, so "HDMI" and "hdmi-1" fail. Numbers must lie in
  // 1 to 3 and fill the whole word: "0" and "4" are just outside, while "1x" and " 1" would pass a
  // parser that skips spaces or stops at the first odd character.
  for (const char* wanted : {"hdmi-1", "HDMI", "0", "4", "-1", "1x", " 1", ""}) {
    const auto got = FindMonitor(kDesk, wanted);
    ASSERT_TRUE(std::holds_alternative<std::string>(got)) << wanted;
    // The refused word is repeated unchanged, even when empty, and the choices are given as number
    // and name in listing order.
    EXPECT_EQ(std::get<std::string>(got), std::string("vistrel: no monitor '") + wanted +
                                              "'; choose one of: 1 HDMI-1, 2 DP-2, 3 3")
        << wanted;
  }
}
}  // namespace

namespace {
struct NoticeCase {
  const char* name;
  QSize mode;
  QSize logical;
  // Size of the buffer that was drawn. In the rows drawn at 2 it is twice the logical size:
  // 1280x720 points make 2560x1440 pixels.
  QSize picture;
  const char* notice;  // null: the picture is exact
};

// The percentage comes from mode over logical size, not from the drawing scale: 1920 / 1280 gives
// 150, and 1920 / 1097, about 1.7502, is shown as 175. A buffer of the mode's size is not enough
// for silence: 1280x720 at 150 % passes, but 1097x617 at 175 % still gets the notice. With no mode
// there is nothing to divide, so no notice is given.
TEST(ScaleNoticeTest, OnlyWhereThePicturesPixelsAreNotTheModes) {
  const NoticeCase cases[] = {
      {"scale 1", {1920, 1080}, {1920, 1080}, {1920, 1080}, nullptr},
      {"scale 2", {1920, 1080}, {960, 540}, {1920, 1080}, nullptr},
      {"scale 3", {3840, 2160}, {1280, 720}, {3840, 2160}, nullptr},
      {"150 % drawn at 2",
       {1920, 1080},
       {1280, 720},
       {2560, 1440},
       "Your desktop scales this screen by 150 %: the picture is not pixel-exact. Set the scale "
       "to 100 % or 200 %."},
      {"125 % drawn at 2",
       {1920, 1080},
       {1536, 864},
       {3072, 1728},
       "Your desktop scales this screen by 125 %: the picture is not pixel-exact. Set the scale "
       "to 100 % or 200 %."},
      {"175 %, no whole logical size",
       {1920, 1080},
       {1097, 617},
       {2194, 1234},
       "Your desktop scales this screen by 175 %: the picture is not pixel-exact. Set the scale "
       "to 100 % or 200 %."},
      {"150 % in a buffer at the mode size", {1920, 1080}, {1280, 720}, {1920, 1080}, nullptr},
      // Qt 6.5+ rounds 1097x617 points at 1.75 to a buffer of the mode's size, which the
      // compositor still resamples.
      {"175 % in a buffer rounded to the mode size",
       {1920, 1080},
       {1097, 617},
       {1920, 1080},
       "Your desktop scales this screen by 175 %: the picture is not pixel-exact. Set the scale "
       "to 100 % or 200 %."},
      {"mode unknown", {}, {1280, 720}, {2560, 1440}, nullptr},
  };
  for (const NoticeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> notice = ScaleNotice(c.mode, c.logical, c.picture);
    // Null is sorted out first because a std::string must not be built from a null pointer.
    if (c.notice == nullptr) {
      EXPECT_EQ(notice, std::nullopt);
    } else {
      EXPECT_EQ(notice, std::optional<std::string>(c.notice));
    }
  }
}

// Width and height must give the same ratio. 1920 / 1280 and 1080 / 720 are both 1.5, so that
// maps. For 1097x617 the cross products 1920 * 617 = 1184640 and 1080 * 1097 = 1184760 differ, so
// it does not. An output whose mode is turned before its logical size fails too: 1080 / 1280 is
// far from 1920 / 720.
TEST(MapsPixelForPixelTest, OnlyWhereOneScaleFitsBothDirections) {
  const struct {
    const char* name;
    QSize mode;
    QSize logical;
    bool maps;
  } cases[] = {
      {"150 %", {1920, 1080}, {1280, 720}, true},
      {"125 %", {1920, 1080}, {1536, 864}, true},
      {"100 %", {1920, 1080}, {1920, 1080}, true},
      {"150 %, turned upright", {1080, 1920}, {720, 1280}, true},
      {"175 %: 1097x617 is a fraction of a point off", {1920, 1080}, {1097, 617}, false},
      {"125 % of 1366x768: 1093x614", {1366, 768}, {1093, 614}, false},
      {"turned output, logical size not yet turned", {1080, 1920}, {1280, 720}, false},
      {"mode unknown", {}, {1280, 720}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MapsPixelForPixel(c.mode, c.logical), c.maps);
  }
}
}  // namespace

namespace {
constexpr const char* kNotExact150 =
    "Your desktop scales this screen by 150 %: the picture is not pixel-exact. Set the scale to "
    "100 % or 200 %.";
constexpr const char* kNotExact175 =
    "Your desktop scales this screen by 175 %: the picture is not pixel-exact. Set the scale to "
    "100 % or 200 %.";

// The outputs as compositors describe them: the mode (wl_output), the logical size (xdg-output),
// the whole scale the toolkit draws at (wl_output's scale), and whether a buffer of our own can be
// shown. Every one ends exact or with the notice.
TEST(PlanPictureTest, ExactOrTheNotice) {
  const struct {
    const char* name;
    // No value means the desktop did not say, which earns a notice of its own here, even at scale
    // 1.
    std::optional<QSize> mode;
    QSize logical;
    int toolkit_scale;
    bool own_buffer_possible;
    // Expected only where the toolkit draws at 2, a buffer of our own can be shown and the logical
    // size divides the mode evenly; it then has the mode's size. At scale 1 the toolkit's buffer
    // is already exact, and at 1.75 no buffer size would help.
    QSize own_buffer;    // empty: the toolkit's buffer
    const char* notice;  // null: none
  } cases[] = {
      {"scale 1", QSize(1920, 1080), {1920, 1080}, 1, true, {}, nullptr},
      {"scale 2: our buffer, whose turns wait for the compositor", QSize(1920, 1080), {960, 540},
       2, true, {1920, 1080}, nullptr},
      {"scale 2 without the sub-surface protocols", QSize(1920, 1080), {960, 540}, 2, false, {},
       nullptr},
      {"sway or KWin at 1.5, drawn at 2", QSize(1920, 1080), {1280, 720}, 2, true, {1920, 1080},
       nullptr},
      {"mutter 43 at 1.5 (scale-monitor-framebuffer): output scale 2, no fractional-scale "
       "protocol",
       QSize(1920, 1080), {1280, 720}, 2, true, {1920, 1080}, nullptr},
      {"mutter 43 at 1.25", QSize(1920, 1080), {1536, 864}, 2, true, {1920, 1080}, nullptr},
      {"1.5 without the sub-surface protocols or another Qt", QSize(1920, 1080), {1280, 720}, 2,
       false, {}, kNotExact150},
      {"1.75: no whole logical size", QSize(1920, 1080), {1097, 617}, 2, true, {}, kNotExact175},
      {"1.5, turned upright", QSize(1080, 1920), {720, 1280}, 2, true, {1080, 1920}, nullptr},
      {"mode not said", std::nullopt, {1280, 720}, 2, true, {},
       "Your desktop does not say this screen's resolution: the picture may not be pixel-exact."},
      {"mode not said, scale 1", std::nullopt, {1920, 1080}, 1, true, {},
       "Your desktop does not say this screen's resolution: the picture may not be pixel-exact."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PicturePlan plan = PlanPicture(c.mode, c.logical, c.toolkit_scale, c.own_buffer_possible);
    EXPECT_EQ(plan.own_buffer, c.own_buffer);
    EXPECT_EQ(plan.notice, c.notice ? std::optional<std::string>(c.notice) : std::nullopt);
    // What the window shows later is judged the same way.
    const QSize picture =
        plan.own_buffer.isEmpty() ? c.logical * c.toolkit_scale : plan.own_buffer;
    // Without a buffer of our own the picture is the logical size times the toolkit's scale, so
    // 1280x720 at 2 is judged as 2560x1440. The plan and the later judgement must agree on every
    // row, so a change to one rule needs the same change in the other.
    EXPECT_EQ(PictureNotice(c.mode, c.logical, picture), plan.notice);
  }
}

// --list-screens: the mode's pixels and the scale the desktop applies, not the toolkit's.
TEST(TakeTrueModeTest, ModeAndTheDesktopsScale) {
  const struct {
    const char* name;
    QSize mode;
    QSize logical;
    QSize pixels;
    double scale;
  } cases[] = {
      {"1.5, which the toolkit calls 2", {1920, 1080}, {1280, 720}, {1920, 1080}, 1.5},
      {"1.25", {1920, 1080}, {1536, 864}, {1920, 1080}, 1.25},
      {"1.75, logical size rounded", {1920, 1080}, {1097, 617}, {1920, 1080}, 1.75},
      {"2", {1920, 1080}, {960, 540}, {1920, 1080}, 2},
      {"1", {1280, 1024}, {1280, 1024}, {1280, 1024}, 1},
      {"turned, 1.5", {1080, 1920}, {720, 1280}, {1080, 1920}, 1.5},
      {"mode unknown: the toolkit's figures stay", {}, {1280, 720}, {2560, 1440}, 2},
      {"logical size unknown", {1920, 1080}, {}, {2560, 1440}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each row with the toolkit's figures, so the rows lacking a mode or a logical size can
    // show that they are left untouched.
    MonitorInfo monitor{"Meta-0", {2560, 1440}, {0, 0}, 2};
    TakeTrueMode(monitor, c.mode, c.logical);
    EXPECT_EQ(monitor.pixels, c.pixels);
    // 1920 / 1097 is about 1.7502, yet 1.75 is expected: the quotient has to be rounded to undo
    // the rounding of the logical size.
    EXPECT_DOUBLE_EQ(monitor.scale, c.scale);
  }
  // Name and position pass through unchanged; only pixels and scale are replaced before listing.
  MonitorInfo listed{"Meta-0", {2560, 1440}, {0, 0}, 2};
  TakeTrueMode(listed, {1920, 1080}, {1280, 720});
  EXPECT_EQ(MonitorListing({listed}), "1: Meta-0, 1920x1080 pixels at 0,0, scale 1.5\n");
}
}  // namespace
