#pragma once

// Damage on the root window as a compositor is told of it: XDamage reports on a connection of
// their own, read by a thread of their own, each stamped with the time it was read.

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "probe_process.h"

struct DamageReport {
  ProbeClock::time_point read;
  int x, y, width, height;  // the event's area, empty when the level reports none
};

class RootDamage {
 public:
  // raw: XDamageReportRawRectangles, every drawing request one report; otherwise
  // XDamageReportNonEmpty, as compositors ask for it, the damage subtracted after each report.
  RootDamage(const std::string& display, bool raw);
  ~RootDamage();
  RootDamage(const RootDamage&) = delete;
  RootDamage& operator=(const RootDamage&) = delete;

  // Forgets the reports so far; the next ones are counted from index 0.
  void Clear();
  // Waits until report `index` has been read or the deadline passes; false at the deadline.
  bool WaitFor(std::size_t index, ProbeClock::time_point deadline);
  // Waits until no report has come for `quiet` (or `limit` has passed since the call); the
  // reports read so far.
  std::vector<DamageReport> WaitQuiet(ProbeClock::duration quiet, ProbeClock::duration limit);
  DamageReport At(std::size_t index);

 private:
  void Read();

  Display* dpy_;
  Damage damage_ = 0;
  int event_base_ = 0;
  bool raw_;
  int stop_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<DamageReport> reports_;
  std::thread reader_;
};
