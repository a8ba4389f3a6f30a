// Measures what a compositor is told when a key changes the picture: XDamage on the root
// window of an X server of its own (Xvfb with a white root), after XTest key presses that
// change the whole picture:
//   - key to first change: the first damage report after the key whose area really changed,
//     confirmed by reading a pixel there that must differ from the picture before the key;
//   - key to frame complete: the last damage report of the key's change (none for the quiet
//     period after it), the whole screen then read back and compared pixel for pixel with
//     vistrel-render's picture of the same patterns, so that a half-drawn frame cannot pass;
//   - exec to the full first picture (black with the hint's red text), by polling one point and
//     one row as window_probe does, and peak resident memory.
// Each build named with --vistrel (two for a before-and-after) is started in turn, in
// alternating order, on the same server.
//
// Usage: damage_probe --vistrel PATH [--vistrel PATH] [--label NAME]...
//                     --render PATH --size WxH [--starts N] [--cycles N] [--quiet MS]
//                     [--level raw|non-empty] [--window-manager PROGRAM] [--list-reports]
// Every build's rows carry the program's targets; a baseline (the Qt program of an older build,
// say) is measured the same way, and bench/run.sh judges only the build it measures.
// --level raw asks for every drawing request's rectangle; the default is what compositors ask
// for, one report until the damage is subtracted. --list-reports lists each key's reports.
// Prints one line per figure: size<TAB>measure<TAB>value<TAB>target ("-" when none), the value
// as "median (min–max)"; the samples go to stderr.
#include <X11/keysym.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "probe_process.h"
#include "rendered_picture.h"
#include "root_damage.h"
#include "root_screen.h"
#include "xvfb_server.h"

namespace {
using Clock = ProbeClock;
using std::chrono::milliseconds;

struct Options {
  std::vector<std::string> vistrel;
  std::vector<std::string> labels;
  std::string render;
  std::string window_manager;
  int width = 1920;
  int height = 1080;
  int starts = 5;
  int cycles = 1;
  int quiet_ms = 150;
  bool raw = false;
  bool list_reports = false;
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
      o.vistrel.push_back(next());
    } else if (arg == "--label") {
      o.labels.push_back(next());
    } else if (arg == "--render") {
      o.render = next();
    } else if (arg == "--window-manager") {
      o.window_manager = next();
    } else if (arg == "--size") {
      if (std::sscanf(next().c_str(), "%dx%d", &o.width, &o.height) != 2) {
        throw std::runtime_error("--size wants WxH");
      }
    } else if (arg == "--starts") {
      o.starts = std::stoi(next());
    } else if (arg == "--cycles") {
      o.cycles = std::stoi(next());
    } else if (arg == "--quiet") {
      o.quiet_ms = std::stoi(next());
    } else if (arg == "--list-reports") {
      o.list_reports = true;
    } else if (arg == "--level") {
      const std::string level = next();
      if (level != "raw" && level != "non-empty") {
        throw std::runtime_error("--level wants raw or non-empty");
      }
      o.raw = level == "raw";
    } else {
      throw std::runtime_error("unknown argument " + arg);
    }
  }
  if (o.vistrel.empty() || o.vistrel.size() > 2) {
    throw std::runtime_error("--vistrel PATH is required, once or twice");
  }
  if (o.render.empty()) throw std::runtime_error("--render PATH (vistrel-render) is required");
  if (!o.labels.empty() && o.labels.size() != o.vistrel.size()) {
    throw std::runtime_error("one --label for each --vistrel");
  }
  if (o.starts < 1 || o.cycles < 1 || o.cycles > 15) {
    throw std::runtime_error("--starts wants at least 1, --cycles 1 to 15");
  }
  return o;
}

// One key of the cycle and the patterns it leaves on; "6" shows the next colour each time, so
// the cycle's n-th "6" shows palette entry n.
struct Step {
  KeySym key;
  bool shifted;
  const char* name;
  const char* patterns;
};
constexpr Step kCycle[] = {
    {XK_1, false, "1", "1"},       {XK_4, false, "4", "1,4"},        {XK_5, false, "5", "1,4,5"},
    {XK_6, false, "6", "1,4,5,6"}, {XK_6, true, "shift+6", "1,4,5"}, {XK_5, true, "shift+5", "1,4"},
    {XK_4, true, "shift+4", "1"},  {XK_1, true, "shift+1", "none"},
};

class Pictures {
 public:
  Pictures(std::string render, int width, int height)
      : render_(std::move(render)), width_(width), height_(height) {}
  const RenderedPicture& Get(const std::string& patterns, int color) {
    const std::string key = patterns + "/" + std::to_string(color);
    auto found = cache_.find(key);
    if (found == cache_.end()) {
      found = cache_
                  .emplace(key, std::make_unique<RenderedPicture>(render_, width_, height_,
                                                                  patterns, color))
                  .first;
    }
    return *found->second;
  }

 private:
  std::string render_;
  int width_, height_;
  std::map<std::string, std::unique_ptr<RenderedPicture>> cache_;
};

struct Figures {
  std::vector<double> first_picture;
  std::vector<double> first_change;
  std::vector<double> frame_complete;
  std::vector<double> reports;
  std::vector<double> peak_mb;
  int unconfirmed = 0;  // presses whose first report showed no change yet
};

// The first pixel of the area (clipped to the screen) that the key must change; nothing when
// the key changes nothing there.
std::optional<std::pair<int, int>> PixelToChange(const DamageReport& r, const RenderedPicture& from,
                                                 const RenderedPicture& to, int width, int height) {
  int x0 = 0, y0 = 0, x1 = width, y1 = height;
  if (r.width > 0 && r.height > 0) {
    x0 = std::max(0, r.x);
    y0 = std::max(0, r.y);
    x1 = std::min(width, r.x + r.width);
    y1 = std::min(height, r.y + r.height);
  }
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (from.At(x, y) != to.At(x, y)) return std::make_pair(x, y);
    }
  }
  return std::nullopt;
}

class Session {
 public:
  Session(const Options& o, RootScreen& screen, RootDamage& damage, Pictures& pictures,
          const std::string& display)
      : o_(o), screen_(screen), damage_(damage), pictures_(pictures), display_(display) {}

  void Run(const std::string& program, Figures& f) {
    constexpr unsigned long kWhite = 0xFFFFFF;
    // Off the hint strip, as window_probe watches it.
    const int px = o_.width / 4 + o_.width / 32;
    const int py = o_.height / 4;
    if (!screen_.WaitFor(px, py, kWhite, std::chrono::seconds(5))) {
      throw std::runtime_error("the root window did not come back white");
    }
    const auto t0 = Clock::now();
    const pid_t pid = Spawn(program, display_);
    struct Ender {
      pid_t pid;
      ~Ender() {
        if (pid > 0) {
          kill(pid, SIGKILL);
          EndProcess(pid, std::chrono::seconds(1));
        }
      }
    } ender{pid};
    if (!screen_.WaitChange(px, py, kWhite, std::chrono::seconds(10))) {
      throw std::runtime_error(program + ": no first frame within 10 s");
    }
    const auto hint = screen_.WaitRed(o_.height / 2, o_.width, std::chrono::seconds(10));
    if (!hint) throw std::runtime_error(program + ": no hint within 10 s");
    f.first_picture.push_back(MsBetween(t0, *hint));

    // The hint blinks for 2.4 s; then the picture is black and nothing more is drawn.
    std::this_thread::sleep_for(milliseconds(2800));
    const RenderedPicture* before = &pictures_.Get("none", 0);
    Check(*before, "the start once the hint has gone");

    const KeyCode shift = screen_.Code(XK_Shift_L);
    for (int cycle = 0; cycle < o_.cycles; ++cycle) {
      for (const Step& step : kCycle) {
        const int color = std::string(step.patterns).find('6') != std::string::npos ? cycle + 1 : 0;
        const RenderedPicture& after = pictures_.Get(step.patterns, color);
        Press(shift, step, *before, after, f);
        before = &after;
      }
    }
    f.peak_mb.push_back(PeakResidentMb(pid));
    screen_.Tap(XK_q);
    EndProcess(pid, std::chrono::seconds(5));
    ender.pid = -1;
  }

 private:
  void Check(const RenderedPicture& expected, const std::string& what) {
    const long long wrong = expected.CountDifferences(screen_.Area(0, 0, o_.width, o_.height));
    if (wrong != 0) {
      throw std::runtime_error(what + ": " + std::to_string(wrong) +
                               " pixels differ from vistrel-render's picture");
    }
  }

  void Press(KeyCode shift, const Step& step, const RenderedPicture& before,
             const RenderedPicture& after, Figures& f) {
    const Clock::duration quiet = milliseconds(o_.quiet_ms);
    damage_.WaitQuiet(quiet, std::chrono::seconds(2));
    damage_.Clear();
    const KeyCode code = screen_.Code(step.key);
    if (step.shifted) screen_.Key(shift, true);
    const auto t = Clock::now();
    screen_.Key(code, true);

    std::optional<Clock::time_point> first;
    const auto deadline = t + std::chrono::seconds(2);
    for (std::size_t i = 0; !first && damage_.WaitFor(i, deadline); ++i) {
      const DamageReport report = damage_.At(i);
      const auto pixel = PixelToChange(report, before, after, o_.width, o_.height);
      if (pixel &&
          screen_.Pixel(pixel->first, pixel->second) != before.At(pixel->first, pixel->second)) {
        first = report.read;
      } else if (i == 0) {
        ++f.unconfirmed;
      }
    }
    const std::vector<DamageReport> reports = damage_.WaitQuiet(quiet, std::chrono::seconds(5));
    if (o_.list_reports) {
      for (const DamageReport& r : reports) {
        std::fprintf(stderr, "key %s: %.2f ms, %dx%d at %d,%d\n", step.name, MsBetween(t, r.read),
                     r.width, r.height, r.x, r.y);
      }
    }
    screen_.Key(code, false);
    if (step.shifted) screen_.Key(shift, false);
    if (!first) {
      throw std::runtime_error(std::string("key ") + step.name +
                               ": no damage report with a changed pixel within 2 s");
    }
    Check(after, std::string("key ") + step.name + " (patterns " + step.patterns + ")");
    f.first_change.push_back(MsBetween(t, *first));
    f.frame_complete.push_back(MsBetween(t, reports.back().read));
    f.reports.push_back(static_cast<double>(reports.size()));
  }

  const Options& o_;
  RootScreen& screen_;
  RootDamage& damage_;
  Pictures& pictures_;
  std::string display_;
};

std::string Spread(const std::vector<double>& v, int decimals) {
  char buf[96];
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  std::snprintf(buf, sizeof buf, "%.*f (%.*f–%.*f)", decimals, Median(v), decimals, *lo, decimals,
                *hi);
  return buf;
}

void Samples(const std::string& what, const std::vector<double>& v) {
  std::fprintf(stderr, "%s:", what.c_str());
  for (double x : v) std::fprintf(stderr, " %.2f", x);
  std::fprintf(stderr, "\n");
}

int Run(const Options& o) {
  const bool full_hd = o.width <= 1920;
  const std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
  const XvfbServer server(XvfbOptions::Screen(o.width, o.height));
  pid_t window_manager = -1;
  if (!o.window_manager.empty()) {
    window_manager = Spawn(o.window_manager, server.Display());
    std::this_thread::sleep_for(milliseconds(1000));
  }
  try {
    RootScreen screen(server.Display());
    RootDamage damage(server.Display(), o.raw);
    Pictures pictures(o.render, o.width, o.height);
    Session session(o, screen, damage, pictures, server.Display());
    std::vector<Figures> figures(o.vistrel.size());
    for (int start = 0; start < o.starts; ++start) {
      for (std::size_t n = 0; n < o.vistrel.size(); ++n) {
        // Alternate which build goes first, so that neither always follows the other.
        const std::size_t b = start % 2 ? o.vistrel.size() - 1 - n : n;
        session.Run(o.vistrel[b], figures[b]);
      }
    }
    for (std::size_t b = 0; b < o.vistrel.size(); ++b) {
      const Figures& f = figures[b];
      const std::string label =
          o.labels.empty() ? (o.vistrel.size() > 1 ? o.vistrel[b] + ": " : "") : o.labels[b] + ": ";
      const auto row = [&](const std::string& what, const std::string& value,
                           const std::string& target) {
        std::printf("%s\t%s%s\t%s\t%s\n", size.c_str(), label.c_str(), what.c_str(), value.c_str(),
                    target.c_str());
        std::fflush(stdout);
      };
      Samples(size + " " + label + "exec to the hint ms", f.first_picture);
      Samples(size + " " + label + "key to first damage with a change ms", f.first_change);
      Samples(size + " " + label + "key to last damage ms", f.frame_complete);
      Samples(size + " " + label + "damage reports per key", f.reports);
      Samples(size + " " + label + "peak resident MB", f.peak_mb);
      std::fprintf(stderr, "%s %sfirst report after the key with no change yet: %d of %zu\n",
                   size.c_str(), label.c_str(), f.unconfirmed, f.first_change.size());
      const std::string presses = std::to_string(f.first_change.size());
      const std::string starts = std::to_string(f.first_picture.size());
      // The start and the peak of a program on the window system's own libraries, and a key's
      // whole picture no slower than the Qt program's was (1.2 and 2.2 ms when they were set).
      row("exec to the full first picture (with the hint, Damage run), median of " + starts +
              " (ms)",
          Spread(f.first_picture, 1), full_hd ? "25" : "35");
      row("key to first change (Damage), median of " + presses + " (ms)", Spread(f.first_change, 2),
          "-");
      row("key to frame complete (Damage), median of " + presses + " (ms)",
          Spread(f.frame_complete, 2), full_hd ? "1.2" : "2.2");
      char ratio[32];
      std::snprintf(ratio, sizeof ratio, "%.2f", Median(f.frame_complete) / Median(f.first_change));
      row("frame complete / first change (Damage), of the medians", ratio, "-");
      row("peak resident memory VmHWM (Damage run), median of " + starts + " starts (MB)",
          Spread(f.peak_mb, 1), "8");
    }
  } catch (...) {
    if (window_manager > 0) {
      kill(window_manager, SIGTERM);
      EndProcess(window_manager, std::chrono::seconds(2));
    }
    throw;
  }
  if (window_manager > 0) {
    kill(window_manager, SIGTERM);
    EndProcess(window_manager, std::chrono::seconds(2));
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(Parse(argc, argv));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "damage_probe: %s\n", e.what());
    return 1;
  }
}
