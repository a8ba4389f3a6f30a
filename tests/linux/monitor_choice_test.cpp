/*
 * Checks how monitors are listed for the user and how the user's word is turned into one of them.
 * ChooseMonitor returns a variant: the index of the monitor found, or a finished error line. The
 * tests compare both exactly, on small made-up desks.
 */
#include "monitor_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {
const std::vector<Monitor> kDesk = {
    {"HDMI-1", {1920, 1080}, {0, 0}, 1.0},
    {"DP-2", {2880, 1800}, {1920, 0}, 1.5},
    {"3", {1024, 768}, {-1024, 0}, 2.0},  // a name that looks like a number
};

TEST(MonitorChoiceTest, ListsEachMonitorOnItsOwnLine) {
  EXPECT_EQ(ListMonitors(kDesk),
            "1: HDMI-1, 1920x1080 pixels at 0,0, scale 1\n"
            "2: DP-2, 2880x1800 pixels at 1920,0, scale 1.5\n"
            "3: 3, 1024x768 pixels at -1024,0, scale 2\n");
  EXPECT_EQ(ListMonitors({}), "");
}

TEST(MonitorChoiceTest, FindsByNameThenByNumber) {
  const struct {
    // Counts from 0 while the user's numbers count from 1, so "2" gives index 1.
    const char* wanted;
    std::size_t index;
  } found[] = {{"HDMI-1", 0}, {"DP-2", 1}, {"1", 0}, {"2", 1}, {"3", 2}};
  for (const auto& c : found) {
    const auto got = ChooseMonitor(kDesk, c.wanted);
    ASSERT_TRUE(std::holds_alternative<std::size_t>(got)) << c.wanted;
    EXPECT_EQ(std::get<std::size_t>(got), c.index) << c.wanted;
  }
  const std::vector<Monitor> named_two = {{"A", {1, 1}, {0, 0}, 1.0}, {"2", {1, 1}, {1, 0}, 1}};
  EXPECT_EQ(std::get<std::size_t>(ChooseMonitor(named_two, "2")), 1U) << "the name wins";
}

// A number must be plain digits from 1 to 3 here, so 0, 4, +1 and 1x are refused. A name must
// match in full and in case, so HDMI and hdmi-1 are too.
TEST(MonitorChoiceTest, RefusesWithOneLineNamingTheChoices) {
  for (const char* wanted : {"hdmi-1", "HDMI", "0", "4", "-1", "+1", "1x", " 1", ""}) {
    const auto got = ChooseMonitor(kDesk, wanted);
    ASSERT_TRUE(std::holds_alternative<std::string>(got)) << wanted;
    EXPECT_EQ(std::get<std::string>(got), std::string("vistrel: no monitor '") + wanted +
                                              "'; choose one of: 1 HDMI-1, 2 DP-2, 3 3")
        << wanted;
  }
}
}  // namespace
