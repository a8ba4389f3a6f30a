// The program where no display can be had: one line of its own and status 1, nothing else on
// either stream; and a bad argument is refused with status 2 before any display is looked for.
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
  std::vector<std::string> args;
  int status;
  const char* err;
};

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, OneLineOfOurOwnAndTheStatus) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ProcessOptions options;
  options.env = WithSanitizerOptions(QProcessEnvironment());
  options.env.insert("PATH", "/usr/bin:/bin");
  for (const auto& [name, value] : GetParam().vars) options.env.insert(name, value);
  options.stdout_path = dir.filePath("out").toStdString();
  options.stderr_path = dir.filePath("err").toStdString();

  std::vector<std::string> argv = {VISTREL_BINARY};
  argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
  ChildProcess app(argv, options);
  const auto status = app.WaitFor(20s);
  ASSERT_TRUE(status.has_value()) << "still running without a display";
  EXPECT_TRUE(status->ExitedWith(GetParam().status)) << *status;
  EXPECT_EQ(ReadFile(options.stderr_path), GetParam().err);
  EXPECT_EQ(ReadFile(options.stdout_path), "");
}

constexpr const char* kNothingSet =
    "vistrel: no display: neither DISPLAY nor WAYLAND_DISPLAY is set\n";

INSTANTIATE_TEST_SUITE_P(
    Environments, NoDisplay,
    ::testing::Values(
        NoDisplayCase{"NothingSet", {}, {}, 1, kNothingSet},
        NoDisplayCase{
            "EmptyValues", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {}, 1, kNothingSet},
        NoDisplayCase{"NoServerThere",
                      {{"DISPLAY", ":997"}},
                      {},
                      1,
                      "vistrel: no display: cannot connect to the X server at :997\n"},
        NoDisplayCase{"NoRuntimeDirectoryForWayland",
                      {{"WAYLAND_DISPLAY", "wayland-97"}},
                      {},
                      1,
                      "vistrel: no display: cannot connect to the Wayland compositor wayland-97: "
                      "XDG_RUNTIME_DIR is not set\n"},
        NoDisplayCase{"NoCompositorThere",
                      {{"WAYLAND_DISPLAY", "wayland-97"}, {"XDG_RUNTIME_DIR", "/tmp"}},
                      {},
                      1,
                      "vistrel: no display: cannot connect to the Wayland compositor wayland-97: "
                      "No such file or directory\n"},
        // An X server is the second choice, as under XWayland; both reasons when neither answers.
        NoDisplayCase{
            "NeitherAnswers",
            {{"WAYLAND_DISPLAY", "wayland-97"}, {"XDG_RUNTIME_DIR", "/tmp"}, {"DISPLAY", ":997"}},
            {},
            1,
            "vistrel: no display: cannot connect to the Wayland compositor wayland-97: "
            "No such file or directory; cannot connect to the X server at :997\n"},
        // The arguments are read first: a bad one is refused as it would be on a desktop.
        NoDisplayCase{"BadArgumentWithoutDisplay",
                      {},
                      {"--bogus"},
                      2,
                      "vistrel: unknown argument '--bogus' (see 'vistrel --help')\n"},
        NoDisplayCase{"ListingWithoutDisplay",
                      {{"DISPLAY", ":997"}},
                      {"--list-screens"},
                      1,
                      "vistrel: no display: cannot connect to the X server at :997\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// A server that takes only clients with its cookie: its own reason, in our one line.
TEST(NoDisplayServer, RefusedTheServersReasonInOneLine) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // One cookie, of no client's: without any the server would let everyone in.
  const std::string cookies = dir.filePath("cookies").toStdString();
  ASSERT_TRUE(
      RunCommand({"xauth", "-f", cookies, "add", ":0", ".", "00112233445566778899aabbccddeeff"},
                 QProcessEnvironment::systemEnvironment())
          .Ok());
  XvfbOptions xvfb = XvfbOptions::Screen(640, 480);
  xvfb.extra_args = {"-auth", cookies};
  XvfbSession x(xvfb);
  ProcessOptions options;
  options.env = WithSanitizerOptions(QProcessEnvironment());
  options.env.insert("PATH", "/usr/bin:/bin");
  options.env.insert("DISPLAY", QString::fromStdString(x.Display()));
  options.env.insert("XAUTHORITY", dir.filePath("none"));
  options.stderr_path = dir.filePath("err").toStdString();
  ChildProcess app({VISTREL_BINARY}, options);
  const auto status = app.WaitFor(20s);
  ASSERT_TRUE(status.has_value()) << "still running on a server that refused it";
  EXPECT_TRUE(status->ExitedWith(1)) << *status;
  const std::string err = ReadFile(options.stderr_path);
  const std::string ours =
      "vistrel: no display: the X server at " + x.Display() + " refused the connection: ";
  EXPECT_EQ(err.rfind(ours, 0), 0U) << err;
  EXPECT_GT(err.size(), ours.size() + 1) << "no reason given: " << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "not one line: " << err;
}

}  // namespace
}  // namespace e2e
