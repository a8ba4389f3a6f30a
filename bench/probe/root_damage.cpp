/*
 * Collects XDamage events on a background thread into a list that callers wait on and read. The
 * constructor subscribes to the root window and starts the reader; the destructor wakes it through
 * a pipe. The mutex guards the list, and the condition variable signals each addition. Indexes
 * count from the last Clear, so call Clear before the action whose damage is to be measured.
 */
#include "root_damage.h"

#include <poll.h>
#include <unistd.h>

#include <stdexcept>

RootDamage::RootDamage(const std::string& display, bool raw)
    : dpy_(XOpenDisplay(display.c_str())), raw_(raw) {
  if (!dpy_) throw std::runtime_error("cannot open display " + display);
  int error_base = 0;
  if (!XDamageQueryExtension(dpy_, &event_base_, &error_base)) {
    XCloseDisplay(dpy_);
    throw std::runtime_error("no DAMAGE extension on " + display);
  }
  damage_ = XDamageCreate(dpy_, DefaultRootWindow(dpy_),
                          raw ? XDamageReportRawRectangles : XDamageReportNonEmpty);
  // Waits until the server has handled the subscription, so drawing done after the constructor
  // returns is reported.
  XSync(dpy_, False);
  if (pipe(stop_) != 0) {
    XCloseDisplay(dpy_);
    throw std::runtime_error("pipe failed");
  }
  reader_ = std::thread([this] { Read(); });
}

RootDamage::~RootDamage() {
  const char byte = 0;
  if (write(stop_[1], &byte, 1) != 1) reader_.detach();
  if (reader_.joinable()) reader_.join();
  close(stop_[0]);
  close(stop_[1]);
  XCloseDisplay(dpy_);
}

// Only this thread uses the connection after the constructor, so Xlib needs no locking.
void RootDamage::Read() {
  pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {stop_[0], POLLIN, 0}};
  for (;;) {
    // Xlib may already have moved events from the socket into its own queue, where poll cannot see
    // them. Sleeping is therefore allowed only when that queue is empty.
    if (XPending(dpy_) == 0) {
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) return;
    }
    while (XPending(dpy_) > 0) {
      XEvent event;
      XNextEvent(dpy_, &event);
      // Stamped before taking the mutex, so waiting for a caller to release it does not shift the
      // time.
      const auto read = ProbeClock::now();
      if (event.type != event_base_ + XDamageNotify) continue;
      const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
      if (!raw_) {
        // At the NonEmpty level the server reports only when the damage goes from empty to
        // non-empty. Without emptying it here, and flushing the request at once, no further report
        // would come.
        XDamageSubtract(dpy_, damage_, None, None);
        XFlush(dpy_);
      }
      const std::lock_guard lock(mutex_);
      reports_.push_back(
          {read, notify.area.x, notify.area.y, notify.area.width, notify.area.height});
      arrived_.notify_all();
    }
  }
}

void RootDamage::Clear() {
  const std::lock_guard lock(mutex_);
  reports_.clear();
}

bool RootDamage::WaitFor(std::size_t index, ProbeClock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return arrived_.wait_until(lock, deadline, [&] { return reports_.size() > index; });
}

DamageReport RootDamage::At(std::size_t index) {
  const std::lock_guard lock(mutex_);
  // Returned by value, because the reader may reallocate the list once the lock is released. An
  // index not yet reached throws std::out_of_range.
  return reports_.at(index);
}

std::vector<DamageReport> RootDamage::WaitQuiet(ProbeClock::duration quiet,
                                                ProbeClock::duration limit) {
  const auto give_up = ProbeClock::now() + limit;
  std::unique_lock lock(mutex_);
  for (;;) {
    const std::size_t seen = reports_.size();
    // Quiet is measured from the last report, even one read before this call. With quiet at 50 ms
    // and reports at 0 and 30 ms, the wait ends at about 80 ms; with no reports it starts from
    // now.
    const auto since = seen ? reports_.back().read : ProbeClock::now();
    const auto until = std::min(since + quiet, give_up);
    arrived_.wait_until(lock, until, [&] { return reports_.size() > seen; });
    // A changed count means a report came in or Clear ran, so the quiet spell is worked out
    // afresh.
    if (reports_.size() == seen &&
        (ProbeClock::now() >= since + quiet || ProbeClock::now() >= give_up)) {
      return reports_;
    }
  }
}
