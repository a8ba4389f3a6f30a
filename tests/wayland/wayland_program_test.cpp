// The program on Wayland beside its pictures: its whole run at 1920x1080 fits in 24 MB of
// resident memory, and a compositor that goes away ends it with one line.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "file_text.h"
#include "rendered_picture.h"
#include "sway_session.h"
#include "vistrel_on_xvfb.h"

namespace wayland {
namespace {

using namespace std::chrono_literals;

// The process's peak resident set so far, in kB; -1 when it cannot be read.
long long PeakResidentKb(qint64 pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string field;
  while (status >> field) {
    long long kb = 0;
    if (field == "VmHWM:" && status >> kb) return kb;
  }
  return -1;
}

class ProgramOnSway : public ::testing::Test {
 protected:
  void Start(const OutputSetup& output) {
    sway = std::make_unique<SwaySession>(std::vector<OutputSetup>{output});
    e2e::ProcessOptions options;
    options.env = e2e::WithSanitizerOptions(sway->ClientEnvironment());
    options.stderr_path = log.filePath("vistrel.log").toStdString();
    app = std::make_unique<e2e::ChildProcess>(std::vector<std::string>{VISTREL_BINARY}, options);
  }
  std::string Stderr() const { return ReadFile(log.filePath("vistrel.log").toStdString()); }

  // Waits for the picture of these patterns, grid at 21 and pen 1, at the mode's size.
  bool Shows(QSize mode, const std::string& patterns) {
    const QImage expected = Rendered(mode, patterns);
    return e2e::PollUntil([&] { return PixelsDiffering(sway->Screenshot(0), expected) == 0; },
                          e2e::kStepTimeout, 50ms);
  }

  QTemporaryDir log;
  std::unique_ptr<SwaySession> sway;
  std::unique_ptr<e2e::ChildProcess> app;
};

// Two frames of 1920x1080 in shared memory are 16 MB: the rest of the program, its libraries
// included, has 8 MB. Every pattern on, so that both buffers are painted whole.
TEST_F(ProgramOnSway, PeakResidentAt1920x1080StaysWithin24MB) {
  if (VISTREL_SANITIZED) GTEST_SKIP() << "the sanitizers' own memory would be most of the figure";
  constexpr long long kLimitKb = 24 * 1024;
  for (const char* scale : {"1", "1.5"}) {
    SCOPED_TRACE(std::string("scale ") + scale);
    Start({{1920, 1080}, scale});
    ASSERT_TRUE(
        e2e::PollUntil([&] { return e2e::HintShown(sway->Screenshot(0)); }, e2e::kStartTimeout))
        << Stderr();
    sway->Key("bracketright");
    sway->Key("minus");
    for (const char* key : {"1", "4", "5", "7", "8", "9"}) sway->Key(key);
    ASSERT_TRUE(Shows({1920, 1080}, "1,4,5,7,8,9")) << Stderr();
    const long long peak = PeakResidentKb(app->Pid());
    EXPECT_GT(peak, 0);
    std::cout << "VmHWM " << peak << " kB at scale " << scale << '\n';
    EXPECT_LE(peak, kLimitKb) << "peak resident " << peak << " kB";
    sway->Key("q");
    const auto ended = app->WaitFor(e2e::kStepTimeout);
    ASSERT_TRUE(ended) << "q did not end the program";
    EXPECT_TRUE(ended->ExitedWith(0)) << *ended << Stderr();
    app.reset();
    sway.reset();
  }
}

TEST_F(ProgramOnSway, TheCompositorGoneEndsTheProgramWithOneLine) {
  Start({{1280, 720}, "1"});
  ASSERT_TRUE(
      e2e::PollUntil([&] { return e2e::HintShown(sway->Screenshot(0)); }, e2e::kStartTimeout))
      << Stderr();
  sway.reset();
  const auto ended = app->WaitFor(e2e::kStepTimeout);
  ASSERT_TRUE(ended) << "still running without its compositor";
  EXPECT_TRUE(ended->ExitedWith(1)) << *ended;
  EXPECT_EQ(Stderr(), "vistrel: the connection to the Wayland compositor is lost\n");
}

}  // namespace
}  // namespace wayland
