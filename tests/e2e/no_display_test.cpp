// Started where there is no display, or none at the named place: one line on stderr and
// status 1, not a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "xvfb_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct NoDisplayCase {
  const char* name;
  // Variables set besides PATH; an empty value counts as not set.
  std::vector<std::pair<std::string, std::string>> vars;
};

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, OneLineOnStderrAndStatusOne) {
  TempDir dir;
  ProcessOptions options;
  options.env = Environment::Empty().Set("PATH", "/usr/bin:/bin");
  // The sanitizers' settings stay as the test run chose them.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) options.env.Set(name, value);
  }
  for (const auto& [name, value] : GetParam().vars) options.env.Set(name, value);
  options.stdout_path = dir.Path() / "out";
  options.stderr_path = dir.Path() / "err";

  ChildProcess app({VISTREL_BINARY}, options);
  const auto status = app.WaitFor(20s);
  ASSERT_TRUE(status.has_value()) << "still running without a display";
  EXPECT_TRUE(status->ExitedWith(1)) << *status;

  const std::string err = ReadFile(dir.Path() / "err");
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(err.back(), '\n') << err;
  EXPECT_GT(err.size(), 10U) << err;
  std::string lower = err;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  EXPECT_NE(lower.find("display"), std::string::npos) << err;
  EXPECT_EQ(ReadFile(dir.Path() / "out"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Environments, NoDisplay,
    ::testing::Values(NoDisplayCase{"NothingSet", {}},
                      NoDisplayCase{"EmptyValues", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}},
                      NoDisplayCase{"NoServerThere", {{"DISPLAY", ":997"}}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e
