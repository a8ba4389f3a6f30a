/*
 * Runs a measured program as a child process and turns its /proc text and the probe's time stamps
 * into figures. The pid from Spawn goes to the /proc readers while the program is alive, then once
 * to EndProcess, which reaps it. Peak memory has to be read before the program exits, since a
 * zombie's status has no VmHWM line.
 */
#include "probe_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {
constexpr const char* kMarkerName = "VISTREL_PROBE_RUN";
std::string MarkerValue() { return std::to_string(getpid()); }

// If the path cannot be opened, fd keeps the target it inherited.
void Redirect(int fd, const char* path) {
  const int target = open(path, O_WRONLY);
  if (target >= 0) {
    dup2(target, fd);
    close(target);
  }
}

// Returns false once the process has ended (and reaps it).
bool Running(pid_t pid) {
  int status = 0;
  // WNOHANG gives 0 only while the child runs; an error such as an already reaped pid also counts
  // as ended.
  return waitpid(pid, &status, WNOHANG) == 0;
}
}  // namespace

double MsBetween(ProbeClock::time_point from, ProbeClock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  // Sorts its own copy; 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

pid_t Spawn(const std::string& program, const std::string& display) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    // X11 always: the program takes it where no Wayland display is named, a Qt baseline where
    // its platform says so.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv(kMarkerName, MarkerValue().c_str(), 1);
    Redirect(STDOUT_FILENO, "/dev/null");
    Redirect(STDERR_FILENO, "/dev/null");
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    // Reached only when exec fails; _exit skips the exit handlers and stdio buffers copied from
    // the probe.
    _exit(127);
  }
  return pid;
}

void EndProcess(pid_t pid, ProbeClock::duration grace) {
  const auto deadline = ProbeClock::now() + grace;
  while (ProbeClock::now() < deadline) {
    if (!Running(pid)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The pid is still unreaped here, so it cannot have passed to another process.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Whatever the program started and left behind (a session bus daemon, say), however it
// detached.
int ProcessesLeftBehind() {
  const std::string entry = std::string(kMarkerName) + "=" + MarkerValue();
  int count = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return -1;
  while (const dirent* d = readdir(proc)) {
    // Names such as "self" convert to 0 and are skipped.
    if (std::atoi(d->d_name) <= 0) continue;
    std::ifstream in(std::string("/proc/") + d->d_name + "/environ", std::ios::binary);
    std::string var;
    while (std::getline(in, var, '\0')) {
      if (var == entry) {
        ++count;
        break;
      }
    }
  }
  closedir(proc);
  return count;
}

long long StatusField(const std::string& path, const std::string& key) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // The colon rules out longer names that start with key; stoll skips the padding and stops
    // before "kB".
    if (line.rfind(key + ":", 0) == 0) return std::stoll(line.substr(key.size() + 1));
  }
  return -1;
}

double PeakResidentMb(pid_t pid) {
  // 8192 kB gives 8.0; a missing field's -1 stays negative.
  return static_cast<double>(StatusField("/proc/" + std::to_string(pid) + "/status", "VmHWM")) /
         1024.0;
}
