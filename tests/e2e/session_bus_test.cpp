// What the program leaves behind when it ends: nothing, even in a session without a bus where
// dbus-launch is installed, which anything reaching for the bus would start ("dbus-launch
// --autolaunch") and whose daemon would outlive the program.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "vistrel_on_xvfb.h"

namespace e2e {
namespace {

// Every process whose environment holds `entry` ("NAME=value"): the program and anything it
// started, however it detached, since a child inherits the environment.
std::vector<pid_t> ProcessesWithEnvironmentEntry(const std::string& entry) {
  std::vector<pid_t> found;
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  while (const dirent* d = ::readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(d->d_name));
    if (pid <= 0 || pid == ::getpid()) continue;
    std::ifstream in("/proc/" + std::string(d->d_name) + "/environ", std::ios::binary);
    const std::string environ_text(std::istreambuf_iterator<char>(in), {});
    std::size_t start = 0;
    while (start < environ_text.size()) {
      const std::size_t end = environ_text.find('\0', start);
      if (environ_text.compare(start, end - start, entry) == 0) {
        found.push_back(pid);
        break;
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  ::closedir(proc);
  return found;
}

std::string Describe(const std::vector<pid_t>& pids) {
  std::string text;
  for (const pid_t pid : pids) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string cmdline(std::istreambuf_iterator<char>(in), {});
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    text += std::to_string(pid) + ": " + cmdline + "; ";
  }
  return text;
}

std::string UniqueMarker() {
  std::random_device random;
  return "VISTREL_E2E_RUN=" + std::to_string(::getpid()) + "-" + std::to_string(random());
}

ProcessOptions MarkedOptions(const std::string& marker) {
  ProcessOptions options;
  const std::size_t eq = marker.find('=');
  options.env.insert(QString::fromStdString(marker.substr(0, eq)),
                     QString::fromStdString(marker.substr(eq + 1)));
  return options;
}

TEST(SessionBus, WithoutOneNothingIsLeftRunningAfterQ) {
  // The fault only shows where dbus-launch is installed (dbus-x11, in the test packages).
  ASSERT_EQ(::access("/usr/bin/dbus-launch", X_OK), 0) << "dbus-launch is needed for this test";
  const std::string marker = UniqueMarker();
  ProcessOptions options = MarkedOptions(marker);
  options.env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  options.env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  VistrelOnXvfb v(XvfbOptions::Screen(640, 480));
  ASSERT_FALSE(v.Start(VISTREL_BINARY, std::move(options)).isNull());
  v.x.Key("q");
  const std::optional<ExitStatus> status = v.app->WaitFor(kStepTimeout);
  ASSERT_TRUE(status.has_value()) << "still running after q";
  EXPECT_TRUE(status->ExitedWith(0)) << *status;
  // A daemon that detached may still be settling: give it time to show up before looking.
  std::this_thread::sleep_for(500ms);
  const std::vector<pid_t> left = ProcessesWithEnvironmentEntry(marker);
  for (const pid_t pid : left) ::kill(pid, SIGTERM);
  EXPECT_TRUE(left.empty()) << "left behind: " << Describe(left);
}

}  // namespace
}  // namespace e2e
