// PatternApp with a real document opener as its child: what goes out when it starts, and when
// it fails soon after; and the notice's line on standard error. The rest of PatternApp is the
// random runs' (property_test.cpp), whose opener is never found.
#include "pattern_app.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "file_text.h"
#include "headless_app.h"
#include "user_texts.h"

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const KeyStroke kF1{kKeyF1, 0, std::nullopt};
KeyStroke Char(char c) { return {0, 0, static_cast<std::int16_t>(c)}; }

// The program on a fake window, with a document opener of the test's own first on PATH.
class PatternAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/vistrel-app-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
    const char* path = std::getenv("PATH");
    saved_path = path != nullptr ? path : "";
  }
  void TearDown() override {
    setenv("PATH", saved_path.c_str(), 1);
    fs::remove_all(dir);
  }

  // Puts an opener running `body` in front of what HeadlessApp left of PATH.
  void InstallOpener(const std::string& body) {
    WriteScript(dir / "xdg-open", body + "\n");
    setenv("PATH", (dir.string() + ":" + std::getenv("PATH")).c_str(), 1);
  }

  // Runs the loop until `done` or five seconds.
  template <typename Done>
  bool RunUntil(Done done) {
    const auto until = EventLoop::Clock::now() + 5s;
    while (!done() && EventLoop::Clock::now() < until) run.loop.RunOnce(20ms);
    return done();
  }

  fs::path dir;
  std::string saved_path;
  HeadlessApp run{{320, 200}};
};

// The page is handed over as it stands, with no look for the folder first (there is none at
// HeadlessApp's path); the started opener dismisses the hint, and only the hint's strip goes
// out again.
TEST_F(PatternAppTest, F1HandsThePageOverEvenWithoutAHelpFolderAndRedrawsOnlyTheHint) {
  ASSERT_FALSE(fs::exists(fs::path(HeadlessApp::kHelpPage).parent_path()))
      << "this machine has the folder the case needs missing";
  const fs::path record = dir / "opened";
  // Builtins only: HeadlessApp took the opener's folder, /usr/bin, off PATH.
  InstallOpener("printf '%s\\n' \"$#\" \"$@\" > '" + record.string() + "'");
  const std::vector<PixelRect> hint = run.app.State().TextAreas();
  ASSERT_FALSE(hint.empty());
  const std::size_t frames = run.window.Presents().size();

  run.app.Key(kF1);
  run.Idle();
  EXPECT_FALSE(run.app.State().HintVisible());
  EXPECT_FALSE(run.loop.TimerArmed()) << "the blink ended with the hint";
  ASSERT_EQ(run.window.Presents().size(), frames + 1);
  EXPECT_EQ(run.window.Presents().back(), hint) << "more than the hint's strip went out";

  ASSERT_TRUE(RunUntil([&] { return run.help.Watched() == 0; })) << "the opener still runs";
  EXPECT_EQ(ReadFile(record), std::string("1\n") + HeadlessApp::kHelpPage + "\n");
  EXPECT_FALSE(run.app.State().MessageBox().has_value());
  EXPECT_EQ(run.err.str(), "");
}

// An opener that starts and then fails (xdg-open finding no browser): the box comes by itself,
// from the loop, with no key to wake the program; only its area goes out, and the picture
// around it stays as it was.
TEST_F(PatternAppTest, AnOpenerFailingSoonAfterStartingBringsTheBox) {
  InstallOpener("exit 1");
  run.app.Key(Char('1'));
  run.app.Key(Char('4'));
  run.Idle();
  const PixelImage before = run.window.Shown();
  const auto patterns = run.app.State().State().PatternOn;
  const std::size_t frames = run.window.Presents().size();

  run.app.Key(kF1);
  ASSERT_TRUE(RunUntil([&] { return run.window.Presents().size() > frames; }))
      << "no frame after the opener failed";
  ASSERT_TRUE(run.app.State().MessageBox().has_value());
  const PixelRect box = run.app.State().MessageBox()->Area();
  EXPECT_EQ(run.window.Presents().back(), std::vector<PixelRect>{box});

  PixelImage fresh(before.Size());
  run.app.State().Render(fresh.Buffer());
  const PixelImage& shown = run.window.Shown();
  for (int y = 0; y < before.Size().height; ++y) {
    for (int x = 0; x < before.Size().width; ++x) {
      const bool in_box = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
      ASSERT_EQ(shown.Pixel(x, y), in_box ? fresh.Pixel(x, y) : before.Pixel(x, y))
          << "at " << x << "," << y;
    }
  }
  EXPECT_EQ(run.app.State().State().PatternOn, patterns);
  EXPECT_EQ(run.err.str(), "");
}
// A back end tells the notice again with every new plan of its surface (a new mode at the same
// scale): the line is written once each time the notice comes up, not each time it is told.
TEST_F(PatternAppTest, TheNoticeIsWrittenOnceEachTimeItComesUp) {
  const std::string notice = ScaleNoticeText(175);
  const std::string line = "vistrel: " + notice + "\n";
  run.app.NoticeChanged(notice);
  run.app.PictureChanged({300, 200}, 1.75);
  run.app.NoticeChanged(notice);
  EXPECT_EQ(run.err.str(), line);
  run.app.NoticeChanged(std::nullopt);
  EXPECT_EQ(run.err.str(), line) << "nothing is written as it goes";
  run.app.NoticeChanged(notice);
  EXPECT_EQ(run.err.str(), line + line);
  EXPECT_EQ(run.app.State().Notice(), notice);
}
}  // namespace
