// Started where there is no display, or none at the named place: one line on stderr and
// status 1, not a crash.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>

#include "file_text.h"
#include "xvfb_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

struct NoDisplayCase {
  const char* name;
  // Variables set besides PATH; an empty value counts as not set.
  std::vector<std::pair<QString, QString>> vars;
};

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, OneLineOnStderrAndStatusOne) {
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
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(err.back(), '\n') << err;
  EXPECT_GT(err.size(), 10U) << err;
  std::string lower = err;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  EXPECT_NE(lower.find("display"), std::string::npos) << err;
  EXPECT_EQ(ReadFile(options.stdout_path), "");
}

INSTANTIATE_TEST_SUITE_P(
    Environments, NoDisplay,
    ::testing::Values(NoDisplayCase{"NothingSet", {}},
                      NoDisplayCase{"EmptyValues", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}},
                      NoDisplayCase{"NoServerThere", {{"DISPLAY", ":997"}}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e
