#pragma once

// Helpers for the reliability tests that drive the real program on Xvfb.

#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "expected_picture.h"
#include "image_difference.h"
#include "pattern_model.h"
#include "vistrel_on_xvfb.h"

namespace reliability {

using namespace std::chrono_literals;
using e2e::Clock;

// One xdotool key name and what the program must see for it on a US keyboard under X: the key
// code and modifier state of the key-down event, and the character (-1: none).
struct XKey {
  std::string name;
  std::int16_t code;
  std::int16_t shift;
  int ch;
};

inline void Apply(PatternModel& model, const XKey& key) {
  const std::optional<int> ch = key.ch >= 0 ? std::optional<int>(key.ch) : std::nullopt;
  model.KeyDown(key.code, key.shift, true, ch);
  if (ch) model.KeyPress(*ch, key.shift);
}

// A seed from the environment variable, or a fresh one; printed either way.
inline std::uint64_t SeedFrom(const char* variable) {
  const char* value = std::getenv(variable);
  const std::uint64_t seed = value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10)
                                                                : std::random_device{}();
  std::cout << variable << "=" << seed << std::endl;
  return seed;
}

// Resident memory of a process in kB, from /proc; -1 if it cannot be read.
inline long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A few thin strips across the screen, enough to tell the pictures of nearby states apart,
// and cheap to read from the server while polling.
inline std::vector<QRect> Strips(QSize screen) {
  std::vector<QRect> strips;
  for (int i = 1; i <= 5; i += 2) {
    strips.emplace_back(screen.width() * i / 7 + 1, 0, 1, screen.height());
    strips.emplace_back(0, screen.height() * i / 7 + 1, screen.width(), 1);
  }
  return strips;
}

inline bool StripsMatch(const e2e::XvfbSession& x, const QImage& expected) {
  for (const QRect& r : Strips(expected.size())) {
    if (!FirstDifference(x.Capture(r), expected.copy(r)).empty()) return false;
  }
  return true;
}

// Polls the strips until they show `expected`, then checks the whole screen once. Returns the
// time from `since` to the first matching strips, or nullopt (with a failure added) if the screen
// never showed the picture.
inline std::optional<Clock::duration> WaitForPicture(const e2e::XvfbSession& x,
                                                     const QImage& expected,
                                                     Clock::time_point since,
                                                     std::chrono::milliseconds timeout,
                                                     const std::string& what) {
  std::optional<Clock::duration> latency;
  e2e::PollUntil(
      [&] {
        if (!StripsMatch(x, expected)) return false;
        latency = Clock::now() - since;
        return true;
      },
      timeout, 2ms);
  const QImage screen = x.Capture();
  const std::string difference = FirstDifference(screen, expected);
  if (!latency || !difference.empty()) {
    ADD_FAILURE() << what << ": the screen does not show the expected picture: " << difference
                  << "; saved " << e2e::SaveScreenshot(screen, "reliability-" + what);
    return std::nullopt;
  }
  return latency;
}

// Starts the program and waits until its window covers the strips of the screen. Unlike waiting
// for the first frame with its hint, this needs no full-screen captures, which at 4K in a
// sanitized build can take longer than the hint's blink.
inline std::unique_ptr<e2e::ChildProcess> LaunchCovering(const e2e::XvfbSession& x) {
  auto app = x.Launch(VISTREL_BINARY);
  const bool covered = e2e::PollUntil(
      [&] {
        if (!app->Running()) return true;
        for (const QRect& r : Strips(QSize(x.Width(), x.Height()))) {
          if (e2e::CountPixels(x.Capture(r), QRect(QPoint(0, 0), r.size()),
                               [](QRgb p) { return p == e2e::kWhite; }) != 0) {
            return false;
          }
        }
        return true;
      },
      e2e::kStartTimeout);
  EXPECT_TRUE(app->Running()) << "vistrel ended at start-up: " << *app->WaitFor(0ms);
  EXPECT_TRUE(covered) << "the window did not cover the screen";
  return app;
}

}  // namespace reliability
