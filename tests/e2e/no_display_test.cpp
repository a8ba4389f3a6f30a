// Started where there is no display, none at the named place, or no platform plugin that can
// open it: status 1, not a crash; our line, then Qt's report, and Qt's messages before it kept,
// so that a missing plugin is not taken for a wrong DISPLAY.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "file_text.h"
#include "xvfb_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

struct NoDisplayCase {
  const char* name;
  // Variables set besides PATH; an empty value counts as not set.
  std::vector<std::pair<QString, QString>> vars;
  const char* our_line;   // what we say, after "vistrel: could not open a display "
  const char* qt_reason;  // a piece of Qt's own explanation
};

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, OurLineThenQtsReasonAndStatusOne) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ProcessOptions options;
  // Nothing but a PATH and the sanitizers' settings.
  options.env = WithSanitizerOptions(QProcessEnvironment());
  options.env.insert("PATH", "/usr/bin:/bin");
  for (const auto& [name, value] : GetParam().vars) options.env.insert(name, value);
  options.stdout_path = dir.filePath("out").toStdString();
  options.stderr_path = dir.filePath("err").toStdString();

  ChildProcess app({VISTREL_BINARY}, options);
  const auto status = app.WaitFor(20s);
  ASSERT_TRUE(status.has_value()) << "still running without a display";
  EXPECT_TRUE(status->ExitedWith(1)) << *status;

  const std::string err = ReadFile(options.stderr_path);
  const std::string ours = std::string("vistrel: could not open a display ") + GetParam().our_line;
  const auto at = err.find(ours + "\n");
  ASSERT_NE(at, std::string::npos) << err;
  EXPECT_TRUE(at == 0 || err[at - 1] == '\n') << err;
  EXPECT_NE(err.find("platform plugin", at), std::string::npos)
      << "Qt's own report should follow our line: " << err;
  EXPECT_NE(err.find(GetParam().qt_reason), std::string::npos) << "Qt's reason is kept: " << err;
  EXPECT_EQ(err.back(), '\n') << err;
  EXPECT_EQ(ReadFile(options.stdout_path), "");
}

INSTANTIATE_TEST_SUITE_P(
    Environments, NoDisplay,
    ::testing::Values(NoDisplayCase{"NothingSet",
                                    {},
                                    "(DISPLAY not set, WAYLAND_DISPLAY not set); Qt reports:",
                                    "could not connect to display"},
                      NoDisplayCase{"EmptyValues",
                                    {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
                                    "(DISPLAY not set, WAYLAND_DISPLAY not set); Qt reports:",
                                    "could not connect to display"},
                      NoDisplayCase{"NoServerThere",
                                    {{"DISPLAY", ":997"}},
                                    "(DISPLAY=:997, WAYLAND_DISPLAY not set); Qt reports:",
                                    "could not connect to display :997"},
                      // A plugin that is not there: Qt's reason names it, not the display.
                      NoDisplayCase{
                          "NoSuchPlugin",
                          {{"DISPLAY", ":997"}, {"QT_QPA_PLATFORM", "vistrel-no-such-plugin"}},
                          "(DISPLAY=:997, WAYLAND_DISPLAY not set); Qt reports:",
                          "vistrel-no-such-plugin"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e
