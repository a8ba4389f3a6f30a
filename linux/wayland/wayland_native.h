#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

class QWindow;
struct wl_display;
struct wl_event_queue;
struct wl_interface;
struct wl_registry;
struct wl_surface;

// The Wayland objects behind a Qt window. Qt offers them only through its private native
// interface: nothing unless the running Qt is the very version this was built against, the
// platform is Wayland and the window's surface exists.
struct WaylandWindowObjects {
  wl_display* display = nullptr;
  wl_surface* surface = nullptr;
};
std::optional<WaylandWindowObjects> WaylandObjectsOf(QWindow& window);

// The compositor's globals bound on an event queue of our own on Qt's connection: Qt's thread
// reads the socket, but our listeners run only when we dispatch our queue, on our thread.
// Proxies made from these globals share the queue; destroy them before this.
class OwnWaylandQueue {
 public:
  explicit OwnWaylandQueue(wl_display* display);
  ~OwnWaylandQueue();
  OwnWaylandQueue(const OwnWaylandQueue&) = delete;
  OwnWaylandQueue& operator=(const OwnWaylandQueue&) = delete;

  // A global to bind at `version` into `*proxy`, if the compositor offers it at that version.
  struct Wanted {
    const wl_interface* interface;
    std::uint32_t version;
    void** proxy;
  };
  // False when the connection failed; a global not offered leaves its proxy null.
  bool Bind(std::initializer_list<Wanted> wanted);
  // Runs our listeners for what has arrived; false when the connection failed.
  bool DispatchPending();
  // Waits until the compositor has answered everything sent so far.
  bool Roundtrip();
  // Blocks for at least one event of ours.
  bool Dispatch();
  void Flush();
  wl_display* Display() const { return display_; }

 private:
  wl_display* display_;
  wl_event_queue* queue_ = nullptr;
  wl_display* wrapper_ = nullptr;
  wl_registry* registry_ = nullptr;
};
