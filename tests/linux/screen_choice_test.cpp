#include "screen_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {
const std::vector<MonitorInfo> kDesk = {
    {"HDMI-1", {1920, 1080}, {0, 0}, 1.0},
    {"DP-2", {2880, 1800}, {1920, 0}, 1.5},
    {"3", {1024, 768}, {-1024, 0}, 2.0},  // a name that looks like a number
};

TEST(ScreenChoiceTest, ListsEachMonitorOnItsOwnLine) {
  EXPECT_EQ(MonitorListing(kDesk),
            "1: HDMI-1, 1920x1080 pixels at 0,0, scale 1\n"
            "2: DP-2, 2880x1800 pixels at 1920,0, scale 1.5\n"
            "3: 3, 1024x768 pixels at -1024,0, scale 2\n");
  EXPECT_EQ(MonitorListing({}), "");
}

TEST(ScreenChoiceTest, FindsByNameThenByNumber) {
  const struct {
    const char* wanted;
    std::size_t index;
  } found[] = {{"HDMI-1", 0}, {"DP-2", 1}, {"1", 0}, {"2", 1}, {"3", 2}};
  for (const auto& c : found) {
    const auto got = FindMonitor(kDesk, c.wanted);
    ASSERT_TRUE(std::holds_alternative<std::size_t>(got)) << c.wanted;
    EXPECT_EQ(std::get<std::size_t>(got), c.index) << c.wanted;
  }
  const std::vector<MonitorInfo> named_two = {{"A", {1, 1}, {0, 0}, 1.0}, {"2", {1, 1}, {1, 0}, 1}};
  EXPECT_EQ(std::get<std::size_t>(FindMonitor(named_two, "2")), 1U) << "the name wins";
}

TEST(ScreenChoiceTest, RefusesWithOneLineNamingTheChoices) {
  for (const char* wanted : {"hdmi-1", "HDMI", "0", "4", "-1", "1x", " 1", ""}) {
    const auto got = FindMonitor(kDesk, wanted);
    ASSERT_TRUE(std::holds_alternative<std::string>(got)) << wanted;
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
  QSize picture;
  const char* notice;  // null: the picture is exact
};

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
    if (c.notice == nullptr) {
      EXPECT_EQ(notice, std::nullopt);
    } else {
      EXPECT_EQ(notice, std::optional<std::string>(c.notice));
    }
  }
}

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
