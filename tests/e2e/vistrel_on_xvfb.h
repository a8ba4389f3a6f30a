#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "screen_checks.h"
#include "xvfb_session.h"

namespace e2e {

using namespace std::chrono_literals;

// Generous: the sanitized build on a busy two-core machine starts slowly.
inline constexpr milliseconds kStartTimeout = 30s;
inline constexpr milliseconds kStepTimeout = 10s;

// A screen size to run a case on; its name, "1920x1080", names the case.
struct ScreenSize {
  int width;
  int height;

  std::string Name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// The hint's strip: as wide as the screen, around its middle row.
inline QRect HintBand(int width, int height) { return QRect(0, height / 2 - 80, width, 160); }

// Enough red in the image to be the text, not a stray pixel.
inline bool HintIn(const QImage& image) {
  return CountPixels(image, image.rect(), IsHintRed) >= 100;
}

inline bool HintShown(const QImage& screen) {
  return CountPixels(screen, HintBand(screen.width(), screen.height()), IsHintRed) >= 100;
}

// The whole screen in the one colour: a full-screen fill has reached every pixel.
inline bool AllOneColour(const QImage& screen, QRgb colour) {
  return CountPixels(screen, screen.rect(), [colour](QRgb p) { return p != colour; }) == 0;
}

// The palette's colour 1, the first full-screen colour key 6 shows.
inline constexpr QRgb kColourOne = 0xFF000080;

// No white root left anywhere: the window covers the whole screen.
inline bool WindowCoversScreen(const QImage& screen) {
  return CountPixels(screen, screen.rect(), [](QRgb p) { return p == kWhite; }) == 0;
}

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The hint's visibility over time, as runs of equal samples.
struct Phase {
  bool shown;
  double first;  // seconds from the origin, taken at the middle of each capture
  double last;
};

class HintTimeline {
 public:
  explicit HintTimeline(Clock::time_point origin) : origin_(origin) {}

  // Samples the screen until `until` seconds after the origin.
  void Record(const XvfbSession& x, double until) {
    Record([&] { return HintIn(x.Capture(HintBand(x.Width(), x.Height()))); }, until);
  }

  // Asks `hint_shown` whether the hint is on screen, over and over, until `until` seconds after
  // the origin.
  void Record(const std::function<bool()>& hint_shown, double until) {
    while (Seconds(Clock::now() - origin_) < until) {
      const Clock::time_point before = Clock::now();
      const bool shown = hint_shown();
      const double at = Seconds(before - origin_ + (Clock::now() - before) / 2);
      if (phases_.empty() || phases_.back().shown != shown) {
        phases_.push_back({shown, at, at});
      } else {
        phases_.back().last = at;
      }
    }
  }

  const std::vector<Phase>& Phases() const { return phases_; }
  // Shown or hidden, each change once, after `before`: what a screenshot ahead of the samples
  // showed.
  std::vector<bool> Changes(bool before) const {
    std::vector<bool> order = {before};
    for (const Phase& p : phases_) {
      if (p.shown != order.back()) order.push_back(p.shown);
    }
    return order;
  }
  std::string Describe() const {
    std::ostringstream out;
    for (const Phase& p : phases_) {
      out << (p.shown ? "shown " : "hidden ") << p.first << ".." << p.last << " s; ";
    }
    return out.str();
  }

 private:
  Clock::time_point origin_;
  std::vector<Phase> phases_;
};

// The program under test on a private X server. Members are destroyed in reverse order, so the
// program ends before its server.
class VistrelOnXvfb {
 public:
  explicit VistrelOnXvfb(XvfbOptions options = {}) : x(std::move(options)) {}

  // Starts the program and waits for its first frame: the screen covered, the hint shown.
  // Returns that screenshot (a null image after a failure, which has been reported).
  QImage Start(const std::string& program = VISTREL_BINARY, ProcessOptions options = {}) {
    app = x.Launch(program, std::move(options));
    const auto first = x.CaptureUntil(
        [&](const QImage& s) { return !app->Running() || (WindowCoversScreen(s) && HintShown(s)); },
        kStartTimeout);
    if (!app->Running()) {
      ADD_FAILURE() << "vistrel ended at start-up: " << *app->WaitFor(0ms);
      return {};
    }
    if (!first.met) {
      ADD_FAILURE() << "no first frame within " << kStartTimeout.count()
                    << " ms; last screen: " << SaveScreenshot(first.image, "start-failed");
      return {};
    }
    return first.image;
  }

  XvfbSession x;
  std::unique_ptr<ChildProcess> app;
};

}  // namespace e2e
