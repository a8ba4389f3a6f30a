/*
 * Runs small shell scripts as the help opener and checks what HelpStarter reports about them. Each
 * test writes its script to a temporary folder, starts it through a HelpStarter on the fixture's
 * EventLoop, and waits by running that loop. The result is read from the count of failure reports,
 * from Watched(), or from what the script wrote.
 */
#include "help_starter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "file_text.h"

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Openers played by small scripts; the watch period is shortened so that "later" comes soon.
class HelpStarterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char name[] = "/tmp/vistrel-help-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Script(const std::string& name, const std::string& body) {
    const fs::path path = dir / name;
    WriteScript(path, body + "\n");
    return path.string();
  }

  // Starts the script and runs the loop for `wait`, counting failure reports.
  int FailuresAfter(HelpStarter& starter, const std::string& program,
                    std::chrono::milliseconds wait) {
    int failures = 0;
    EXPECT_TRUE(starter.Start(program, "/opt/vistrel/Help/Index.htm", [&] { ++failures; }));
    // The wait runs out in full even after a report, so that a second report would be counted too.
    const auto until = EventLoop::Clock::now() + wait;
    while (EventLoop::Clock::now() < until) loop.RunOnce(20ms);
    return failures;
  }

  fs::path dir;
  EventLoop loop;
};

// wait must reach past the moment the case is about: FailsAfterTheWatch ends at about 800 ms,
// after its 300 ms watch, and is followed until 1500 ms.
struct OpenerCase {
  const char* name;
  const char* body;
  std::chrono::milliseconds watch;
  std::chrono::milliseconds wait;
  int failures;
};

// The ten-second rule, shortened: a failure within the watch is the user's to hear of, once; a
// success never is; an opener still running when the watch ends is left alone however it ends.
const OpenerCase kOpeners[] = {
    {"ExitsOne", "exit 1", 5s, 500ms, 1},
    {"ExitsThree", "exit 3", 5s, 500ms, 1},
    {"Killed", "kill -9 $$", 5s, 500ms, 1},
    {"ExitsZero", "exit 0", 5s, 500ms, 0},
    {"ExitsZeroLater", "sleep 0.5; exit 0", 5s, 1000ms, 0},
    {"FailsAfterTheWatch", "sleep 0.8; exit 1", 300ms, 1500ms, 0},
    {"KeepsRunning", "sleep 3", 300ms, 800ms, 0},
};

class HelpStarterRule : public HelpStarterTest, public ::testing::WithParamInterface<OpenerCase> {};

TEST_P(HelpStarterRule, ReportsOnlyAFailureWithinTheWatch) {
  HelpStarter starter(loop, GetParam().watch);
  EXPECT_EQ(FailuresAfter(starter, Script("opener", GetParam().body), GetParam().wait),
            GetParam().failures);
}

INSTANTIATE_TEST_SUITE_P(Openers, HelpStarterRule, ::testing::ValuesIn(kOpeners),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(HelpStarterTest, AnEndedChildIsReapedAndItsPidfdLetGo) {
  HelpStarter starter(loop, 5s);
  EXPECT_EQ(FailuresAfter(starter, Script("ok", "exit 0"), 300ms), 0);
  EXPECT_EQ(starter.Watched(), 0U);
}

TEST_F(HelpStarterTest, TheArgumentReachesTheProgramAsOneWordWithNoShell) {
  const fs::path out = dir / "argv";
  // printf repeats its format for each argument, so the file holds the argument count and then
  // each word. A page split at its spaces would give a count above 1.
  const std::string program =
      Script("record", "printf '%s|' \"$#\" \"$@\" > '" + out.string() + "'");
  HelpStarter starter(loop, 5s);
  const std::string page = (dir / "my tools/$(touch pwned) `id`; x/Help/Index.htm").string();
  bool failed = false;
  ASSERT_TRUE(starter.Start(program, page, [&] { failed = true; }));
  // The script must have ended before its file is read; the five seconds bound the wait if it
  // hangs.
  const auto until = EventLoop::Clock::now() + 5s;
  while (starter.Watched() > 0 && EventLoop::Clock::now() < until) loop.RunOnce(20ms);
  EXPECT_EQ(ReadFile(out), "1|" + page + "|");
  EXPECT_FALSE(failed);
  EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST_F(HelpStarterTest, AMissingProgramCannotBeStarted) {
  HelpStarter starter(loop);
  bool reported = false;
  EXPECT_FALSE(starter.Start((dir / "no-such-opener").string(), "page", [&] { reported = true; }));
  const std::string not_executable = (dir / "plain-file").string();
  WriteFile(not_executable, "exit 0\n");
  EXPECT_FALSE(starter.Start(not_executable, "page", [&] { reported = true; }));
  // A round of the loop gives a late report its chance: when Start returns false, the handler must
  // stay silent.
  loop.RunOnce(100ms);
  EXPECT_FALSE(reported);
  EXPECT_EQ(starter.Watched(), 0U);
}
}  // namespace
