// Measures the real window the way a user meets it, on an X server of its own (Xvfb with a
// white root, so the first black frame stands out):
//   - exec to first frame: from starting the program to its first pixels on the screen, and
//     to the first full picture, the hint's red text included;
//   - key to pixels: from an XTest key press to the first changed pixel on the screen, for
//     full-screen changes (6, 5) and a line change ("+" with the grid on);
//   - peak resident memory, and CPU time and thread wake-ups over an idle spell.
// Pixels are read back with XGetImage on one point, polled with a short sleep so that the
// probe leaves the program and the server most of the two cores.
//
// Usage: window_probe --vistrel PATH --size WxH [--starts N] [--presses N] [--idle SECONDS]
// With --presses 0 only the start-up is measured, so any program that quits on "q" will do (the
// Qt program of older builds too, for a baseline).
// Prints one line per figure: size<TAB>measure<TAB>value<TAB>target ("-" when none); the
// samples go to stderr. The targets are the program's; the key figures have none here, since
// the first changed pixel is not the whole picture (damage_probe judges that).
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "probe_process.h"
#include "root_screen.h"
#include "xvfb_server.h"

namespace {
using Clock = ProbeClock;
using std::chrono::milliseconds;

struct Options {
  std::string vistrel;
  int width = 1920;
  int height = 1080;
  int starts = 7;
  int presses = 20;
  int idle_s = 5;
};

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error("missing value after " + arg);
      return argv[++i];
    };
    if (arg == "--vistrel") {
      o.vistrel = next();
    } else if (arg == "--size") {
      if (std::sscanf(next().c_str(), "%dx%d", &o.width, &o.height) != 2) {
        throw std::runtime_error("--size wants WxH");
      }
    } else if (arg == "--starts") {
      o.starts = std::stoi(next());
    } else if (arg == "--presses") {
      o.presses = std::stoi(next());
    } else if (arg == "--idle") {
      o.idle_s = std::stoi(next());
    } else {
      throw std::runtime_error("unknown argument " + arg);
    }
  }
  if (o.vistrel.empty()) throw std::runtime_error("--vistrel PATH is required");
  return o;
}

// utime + stime of every thread of the process, in clock ticks.
long long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close_paren = text.rfind(')');
  if (close_paren == std::string::npos) return -1;
  std::istringstream fields(text.substr(close_paren + 2));
  std::string field;
  long long utime = 0, stime = 0;
  // Fields after the name start at 3 (state); utime and stime are 14 and 15.
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) utime = std::stoll(field);
    if (n == 15) stime = std::stoll(field);
  }
  return utime + stime;
}

// Context switches of all threads together: every wake-up of any thread counts.
long long ContextSwitches(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  long long total = 0;
  if (DIR* dir = opendir(tasks.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      const std::string status = tasks + "/" + entry->d_name + "/status";
      total += std::max(0LL, StatusField(status, "voluntary_ctxt_switches"));
      total += std::max(0LL, StatusField(status, "nonvoluntary_ctxt_switches"));
    }
    closedir(dir);
  }
  return total;
}

// Time on a CPU of all the process's threads so far (schedstat, nanoseconds): unlike the wall
// clock, hardly moved by other work on the machine.
double CpuMsOnTheClock(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  long long ns = 0;
  if (DIR* dir = opendir(tasks.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
      long long run = 0;
      if (in >> run) ns += run;
    }
    closedir(dir);
  }
  return static_cast<double>(ns) / 1e6;
}

struct Idle {
  double cpu_ms;
  long long switches;
};

Idle MeasureIdle(pid_t pid, int seconds) {
  const long long ticks = CpuTicks(pid);
  const long long switches = ContextSwitches(pid);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double ms_per_tick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  return {static_cast<double>(CpuTicks(pid) - ticks) * ms_per_tick,
          ContextSwitches(pid) - switches};
}

std::string Fmt(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

void Samples(const char* what, const std::vector<double>& v) {
  std::fprintf(stderr, "%s:", what);
  for (double x : v) std::fprintf(stderr, " %.2f", x);
  std::fprintf(stderr, "\n");
}

template <typename Row>
void StartRows(const Row& row, const std::vector<double>& starts, const std::vector<double>& hints,
               const std::vector<double>& hint_cpu, const char* hint_target) {
  row("exec to first frame, median of " + std::to_string(starts.size()) + " (ms)",
      Fmt(Median(starts), 1), "-");
  row("exec to the full first picture (with the hint), median of " + std::to_string(hints.size()) +
          " (ms)",
      Fmt(Median(hints), 1), hint_target);
  row("program CPU time to the full first picture, median of " + std::to_string(hint_cpu.size()) +
          " (ms)",
      Fmt(Median(hint_cpu), 1), "-");
}

int Run(const Options& o) {
  const bool full_hd = o.width <= 1920;
  const char* hint_target = full_hd ? "25" : "35";
  const char* peak_target = "8";
  const std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
  const auto row = [&](const std::string& what, const std::string& value,
                       const std::string& target) {
    std::printf("%s\t%s\t%s\t%s\n", size.c_str(), what.c_str(), value.c_str(), target.c_str());
    std::fflush(stdout);
  };

  const XvfbServer server(XvfbOptions::Screen(o.width, o.height));
  RootScreen screen(server.Display());
  constexpr unsigned long kWhite = 0xFFFFFF;
  // Off the hint strip in the middle, and inside the fifth colour bar (dark red).
  const int px = o.width / 4 + o.width / 32;
  const int py = o.height / 4;

  std::vector<double> starts;
  std::vector<double> hints;
  std::vector<double> hint_cpu;
  for (int run = 0; run < o.starts; ++run) {
    if (!screen.WaitFor(px, py, kWhite, std::chrono::seconds(5))) {
      throw std::runtime_error("the root window did not come back white");
    }
    const auto t0 = Clock::now();
    const pid_t pid = Spawn(o.vistrel, server.Display());
    const auto first = screen.WaitChange(px, py, kWhite, std::chrono::seconds(10));
    if (!first) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      throw std::runtime_error("no first frame within 10 s");
    }
    starts.push_back(MsBetween(t0, *first));
    if (const auto hint = screen.WaitRed(o.height / 2, o.width, std::chrono::seconds(10))) {
      hints.push_back(MsBetween(t0, *hint));
      hint_cpu.push_back(CpuMsOnTheClock(pid));
    }
    const bool last = run + 1 == o.starts;
    if (!last || o.presses == 0) {
      screen.Tap(XK_q);
      EndProcess(pid, std::chrono::seconds(5));
      continue;
    }

    // The hint blinks for 2.4 s and then the timer stops: from then on nothing may run.
    std::this_thread::sleep_for(milliseconds(3000));
    const Idle after_hint = MeasureIdle(pid, o.idle_s);

    const KeyCode shift = screen.Code(XK_Shift_L);
    std::vector<double> colour_step;
    std::vector<double> bars_toggle;
    const auto press = [&](KeySym sym, bool shifted, std::vector<double>& into) {
      const unsigned long before = screen.Pixel(px, py);
      if (shifted) screen.Key(shift, true);
      const KeyCode code = screen.Code(sym);
      const auto t = Clock::now();
      screen.Key(code, true);
      const auto changed = screen.WaitChange(px, py, before, std::chrono::seconds(2));
      screen.Key(code, false);
      if (shifted) screen.Key(shift, false);
      if (!changed) throw std::runtime_error("a key press changed nothing within 2 s");
      into.push_back(MsBetween(t, *changed));
      // Let the release and any late work settle before the next press.
      std::this_thread::sleep_for(milliseconds(30));
    };
    for (int i = 0; i < o.presses; ++i) press(XK_6, false, colour_step);
    press(XK_6, true, colour_step);  // full-screen colour off: black again
    colour_step.pop_back();
    for (int i = 0; i < o.presses; ++i) {
      press(XK_5, false, bars_toggle);
      press(XK_5, true, bars_toggle);
    }
    // A line change: the grid on, then "+" widens every line by a pixel. Watched over a stretch
    // of one row around a vertical line, between two horizontal ones.
    std::vector<double> pen_step;
    const int ly = o.height / 2 + o.height / 40;
    const std::vector<unsigned long> black_row = screen.Row(0, ly, o.width);
    screen.Tap(XK_1);
    if (!screen.WaitRowChange(0, ly, black_row, std::chrono::seconds(2))) {
      throw std::runtime_error("the grid did not show");
    }
    std::this_thread::sleep_for(milliseconds(100));
    const std::vector<unsigned long> grid_row = screen.Row(0, ly, o.width / 2);
    int line_x = -1;
    for (std::size_t i = 8; i < grid_row.size(); ++i) {
      if (grid_row[i] != 0 && grid_row[i - 1] == 0) {
        line_x = static_cast<int>(i);
        break;
      }
    }
    if (line_x < 0) throw std::runtime_error("no vertical grid line found");
    const int span_x = std::max(0, line_x - 16);
    for (int i = 0; i < o.presses; ++i) {
      const std::vector<unsigned long> before = screen.Row(span_x, ly, 40);
      const KeyCode code = screen.Code(XK_plus);
      const bool needs_shift = screen.NeedsShift(XK_plus);
      if (needs_shift) screen.Key(shift, true);
      const auto t = Clock::now();
      screen.Key(code, true);
      const auto changed = screen.WaitRowChange(span_x, ly, before, std::chrono::seconds(2));
      screen.Key(code, false);
      if (needs_shift) screen.Key(shift, false);
      if (!changed) throw std::runtime_error("\"+\" changed nothing within 2 s");
      pen_step.push_back(MsBetween(t, *changed));
      std::this_thread::sleep_for(milliseconds(30));
    }

    std::this_thread::sleep_for(milliseconds(200));
    const Idle after_keys = MeasureIdle(pid, o.idle_s);
    const long long hwm_kb = StatusField("/proc/" + std::to_string(pid) + "/status", "VmHWM");

    screen.Tap(XK_q);
    EndProcess(pid, std::chrono::seconds(5));
    std::this_thread::sleep_for(milliseconds(500));
    const int left_behind = ProcessesLeftBehind();

    Samples("exec to first frame ms", starts);
    Samples("exec to the hint ms", hints);
    Samples("program CPU to the hint ms", hint_cpu);
    Samples("key 6 (next colour) ms", colour_step);
    Samples("key 5 / shift+5 (bars on/off) ms", bars_toggle);
    Samples("key + with the grid on ms", pen_step);
    StartRows(row, starts, hints, hint_cpu, hint_target);
    row("key 6 to pixels, median of " + std::to_string(colour_step.size()) + " (ms)",
        Fmt(Median(colour_step), 2), "-");
    row("key 5 / shift+5 to pixels, median of " + std::to_string(bars_toggle.size()) + " (ms)",
        Fmt(Median(bars_toggle), 2), "-");
    row("key + (grid on) to pixels, median of " + std::to_string(pen_step.size()) + " (ms)",
        Fmt(Median(pen_step), 2), "-");
    row("peak resident memory VmHWM (MB)", Fmt(static_cast<double>(hwm_kb) / 1024.0, 1),
        peak_target);
    const std::string idle = std::to_string(o.idle_s) + " s idle";
    row("CPU in " + idle + ", hint timed out (ms)", Fmt(after_hint.cpu_ms, 0), "0");
    row("wake-ups in " + idle + ", hint timed out", std::to_string(after_hint.switches), "0");
    row("CPU in " + idle + " after the keys (ms)", Fmt(after_keys.cpu_ms, 0), "0");
    row("wake-ups in " + idle + " after the keys", std::to_string(after_keys.switches), "0");
    row("processes left running after q", std::to_string(left_behind), "0");
  }
  if (o.presses == 0) {
    Samples("exec to first frame ms", starts);
    Samples("exec to the hint ms", hints);
    Samples("program CPU to the hint ms", hint_cpu);
    StartRows(row, starts, hints, hint_cpu, hint_target);
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(Parse(argc, argv));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "window_probe: %s\n", e.what());
    return 1;
  }
}
