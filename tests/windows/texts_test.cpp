// The Windows program's texts are the core's, in UTF-8; what Windows gives in UTF-16 (arguments,
// monitor names) reaches them unchanged, whatever the language.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "command_line.h"
#include "monitors.h"
#include "text_encoding.h"
#include "user_texts.h"

namespace {
// "Écran 日本" and a character beyond the 16-bit range (a surrogate pair in UTF-16).
const std::wstring kWideName = L"\u00C9cran \u65E5\u672C \U0001F5A5";
const std::string kUtf8Name =
    "\xC3\x89"
    "cran \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x96\xA5";
// "C:\Prüfung\Help\Index.htm"
const std::wstring kWidePage = L"C:\\Pr\u00FCfung\\Help\\Index.htm";
const std::string kUtf8Page =
    "C:\\Pr\xC3\xBC"
    "fung\\Help\\Index.htm";

TEST(WindowsTexts, Utf16AndUtf8RoundTrip) {
  EXPECT_EQ(Utf8(kWideName), kUtf8Name);
  EXPECT_EQ(Wide(kUtf8Name), kWideName);
  EXPECT_EQ(Utf8(L""), "");
  EXPECT_EQ(Wide(""), L"");
  // The help page's path, handed back by the opener in UTF-8, reaches the box as it was.
  EXPECT_EQ(Utf8(kWidePage), kUtf8Page);
  EXPECT_NE(Wide(HelpFailureText(kUtf8Page)).find(L"'" + kWidePage + L"'"), std::wstring::npos);
}

TEST(WindowsTexts, RefusalsAreTheCoresInUtf8) {
  const auto unknown = ReadAppOptions({L"--wei\u00DF"});
  ASSERT_TRUE(std::holds_alternative<std::string>(unknown));
  EXPECT_EQ(std::get<std::string>(unknown), UnknownArgumentText("--wei\xC3\x9F"));
  const auto no_value = ReadAppOptions({L"--screen"});
  ASSERT_TRUE(std::holds_alternative<std::string>(no_value));
  EXPECT_EQ(std::get<std::string>(no_value), ScreenValueMissingText());
  const auto screen = ReadAppOptions({L"--screen=" + kWideName});
  ASSERT_TRUE(std::holds_alternative<AppOptions>(screen));
  EXPECT_EQ(std::get<AppOptions>(screen).screen, kWideName);
}

TEST(WindowsTexts, MonitorLinesWithNamesInAnyLanguage) {
  const std::vector<Monitor> monitors = {
      {nullptr, L"\\\\.\\DISPLAY1", RECT{0, 0, 1920, 1080}, 1.0},
      {nullptr, kWideName, RECT{-2560, 120, 0, 1560}, 1.25},
  };
  EXPECT_EQ(MonitorListing(monitors),
            "1: \\\\.\\DISPLAY1, 1920x1080 pixels at 0,0, scale 1\n"
            "2: " +
                kUtf8Name + ", 2560x1440 pixels at -2560,120, scale 1.25\n");
  EXPECT_EQ(std::get<std::size_t>(FindMonitor(monitors, kWideName)), 1U);
  EXPECT_EQ(std::get<std::size_t>(FindMonitor(monitors, L"2")), 1U);
  const auto refused = FindMonitor(monitors, L"\u00E9cran");
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  EXPECT_EQ(std::get<std::string>(refused), NoMonitorText("\xC3\xA9"
                                                          "cran",
                                                          "1 \\\\.\\DISPLAY1, 2 " + kUtf8Name));
}
}  // namespace
