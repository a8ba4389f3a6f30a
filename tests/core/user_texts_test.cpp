/*
 * Pins the wording of the program's user-facing texts: usage, monitor list, refusals, browser
 * notices and the help failure. The usage text is searched for fragments built from kPatterns, so
 * a pattern added to the table is checked without touching the test. The shorter texts are
 * compared whole, so a changed blank or newline fails.
 */
#include "user_texts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "pattern_table.h"

namespace {
TEST(UserTexts, UsageListsEveryPatternsKeyOnEveryPlatform) {
  for (const UsagePlatform platform : {UsagePlatform::kLinux, UsagePlatform::kWindows}) {
    const std::string usage = UsageText(platform);
    for (const Pattern& pattern : kPatterns) {
      const std::string line = std::string("\n  ") + pattern.Key;
      // Two blanks, the one-character key and 14 blanks put the description at column 17, where
      // the Shift line's text and the wrapped desktop line also start.
      EXPECT_NE(usage.find(line + "              " + std::string(pattern.Description) + "\n"),
                std::string::npos)
          << pattern.Key;
    }
    const std::string last(1, kPatterns.back().Key);
    EXPECT_NE(usage.find("  Shift+1 ... " + last + "  Switch that pattern off"), std::string::npos);
    EXPECT_NE(usage.find("Programmer Dvorak"), std::string::npos);
    EXPECT_EQ(usage.back(), '\n');
  }
  EXPECT_NE(UsageText(UsagePlatform::kLinux)
                .find("on X11, the\n                 desktop's choice on Wayland"),
            std::string::npos);
  EXPECT_NE(UsageText(UsagePlatform::kWindows).find("\\\\.\\DISPLAY1"), std::string::npos);
}

TEST(UserTexts, MonitorLinesAndRefusals) {
  EXPECT_EQ(MonitorLine(1, "HDMI-1", {1920, 1080}, {0, 0}, 1.0),
            "1: HDMI-1, 1920x1080 pixels at 0,0, scale 1\n");
  // A monitor left of the origin keeps its minus sign, and the scale prints only the digits it
  // needs: 1.0 gives 1, 1.25 stays.
  EXPECT_EQ(MonitorLine(2, "\\\\.\\DISPLAY2", {2560, 1440}, {-2560, 120}, 1.25),
            "2: \\\\.\\DISPLAY2, 2560x1440 pixels at -2560,120, scale 1.25\n");
  // A locale with a decimal comma, where the system has one, still gives a point.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) {
    // EXPECT rather than ASSERT, so a mismatch still reaches the reset below; the locale is
    // process-wide and would otherwise leak into later tests.
    EXPECT_EQ(MonitorLine(1, "X", {1, 1}, {0, 0}, 1.5), "1: X, 1x1 pixels at 0,0, scale 1.5\n");
    std::setlocale(LC_NUMERIC, "C");
  }
  EXPECT_EQ(NoMonitorText("HDMI-9", "1 HDMI-1, 2 DP-1"),
            "vistrel: no monitor 'HDMI-9'; choose one of: 1 HDMI-1, 2 DP-1");
  EXPECT_EQ(RefusalText("unknown argument '--bogus'"),
            "vistrel: unknown argument '--bogus' (see 'vistrel --help')");
  EXPECT_EQ(VersionText("1.00"), "Vistrel 1.00\n");
  EXPECT_EQ(UnknownArgumentText("--bogus"), RefusalText("unknown argument '--bogus'"));
  EXPECT_EQ(ScreenValueMissingText(),
            "vistrel: option '--screen' needs a monitor's name or number (see 'vistrel --help')");
  EXPECT_EQ(WindowFailureText(), "vistrel: the window could not be opened");
}

TEST(UserTexts, BrowserNoticesSayWhatToUndo) {
  EXPECT_EQ(BrowserZoomNoticeText(130),
            "Your browser scales this page by 130 %: the picture is not pixel-exact. Set the zoom "
            "to 100 %.");
  EXPECT_EQ(PinchZoomNoticeText(),
            "This page is zoomed in: the picture is not pixel-exact. Zoom back out.");
}

// The doubled separator before Help must survive too: tidying the path would fail here.
TEST(UserTexts, HelpFailureAppendsThePathUnchanged) {
  // Backslashes, blanks and quotes stay as the platform gave them.
  EXPECT_EQ(HelpFailureText("C:\\Program Files\\Vistrel\\\\Help\\Index.htm"),
            "Couldn't start your Internet Browser. In order to get help on Vistrel open the File: "
            "'C:\\Program Files\\Vistrel\\\\Help\\Index.htm'.");
}
}  // namespace
