/*
 * Turns the server's RandR answers into a list of monitors and finds the one that holds the
 * pointer. The requests go out first and their replies are collected later, so a caller may send
 * other questions in between; the short overload does both steps at once. The list is never empty:
 * without a usable answer it holds the whole screen as one entry. The pointer lookup gives an
 * index into the list it was passed, so it is of no use with a list read at another time.
 */
#include "xcb_monitors.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {
// XCB replies are malloc'd blocks that the caller releases with free, so unique_ptr's default
// delete would be wrong for them.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeDeleter>;
}  // namespace

MonitorsQuestion AskMonitors(xcb_connection_t* connection, const xcb_screen_t& screen) {
  MonitorsQuestion question;
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
  // Here asked stays false, which keeps ReadMonitors from waiting on cookies of requests that were
  // never sent.
  if (randr == nullptr || !randr->present) return question;
  question.asked = true;
  question.version = xcb_randr_query_version(connection, 1, 5);
  // Asked before the version is known: a server older than 1.5 answers it with an error, which
  // reads as no monitors.
  question.monitors = xcb_randr_get_monitors(connection, screen.root, 1);
  return question;
}

std::vector<Monitor> ReadMonitors(xcb_connection_t* connection, const xcb_screen_t& screen,
                                  double scale) {
  return ReadMonitors(connection, screen, AskMonitors(connection, screen), scale);
}

std::vector<Monitor> ReadMonitors(xcb_connection_t* connection, const xcb_screen_t& screen,
                                  const MonitorsQuestion& question, double scale) {
  std::vector<Monitor> monitors;
  if (question.asked) {
    const ReplyPtr<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(connection, question.version, nullptr));
    const bool has_monitors =
        version && (version->major_version > 1 ||
                    (version->major_version == 1 && version->minor_version >= 5));
    // Collected even when the version is too old, since an unclaimed reply would stay queued in
    // the connection.
    const ReplyPtr<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(connection, question.monitors, nullptr));
    if (has_monitors && reply) {
      std::vector<xcb_get_atom_name_cookie_t> names;
      std::vector<std::pair<Monitor, bool>> found;
      for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
           xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& m = *it.data;
        // The name requests all go out before the first name is awaited, which costs about one
        // round trip instead of one per monitor. names[i] belongs to found[i].
        names.push_back(xcb_get_atom_name(connection, m.name));
        found.push_back({Monitor{{}, {m.width, m.height}, {m.x, m.y}, scale}, m.primary != 0});
      }
      for (std::size_t i = 0; i < found.size(); ++i) {
        const ReplyPtr<xcb_get_atom_name_reply_t> name(
            xcb_get_atom_name_reply(connection, names[i], nullptr));
        // A monitor whose name cannot be had stays in the list with an empty one. The name's bytes
        // carry no terminator, hence the explicit length.
        if (name) {
          found[i].first.name.assign(
              xcb_get_atom_name_name(name.get()),
              static_cast<std::size_t>(xcb_get_atom_name_name_length(name.get())));
        }
      }
      // The primary monitor leads the listing, as the desktop's own first screen.
      for (const bool primary : {true, false}) {
        // Two passes keep the server's order within each group: A, B (primary), C becomes B, A, C.
        for (const auto& [monitor, is_primary] : found) {
          if (is_primary == primary) monitors.push_back(monitor);
        }
      }
    }
  }
  if (monitors.empty()) {
    monitors.push_back(
        Monitor{"screen", {screen.width_in_pixels, screen.height_in_pixels}, {0, 0}, scale});
  }
  return monitors;
}

std::optional<std::size_t> PointerMonitor(xcb_connection_t* connection,
                                          xcb_query_pointer_cookie_t question,
                                          const std::vector<Monitor>& monitors) {
  const ReplyPtr<xcb_query_pointer_reply_t> pointer(
      xcb_query_pointer_reply(connection, question, nullptr));
  // On another X screen the pointer's coordinates refer to that screen's root, so they cannot be
  // compared with these monitors.
  if (!pointer || !pointer->same_screen) return std::nullopt;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const Monitor& m = monitors[i];
    // The right and bottom edges are excluded: with two 1920-wide monitors at x 0 and 1920, a
    // pointer at x 1920 is on the second. Where monitors overlap, the first in the list wins.
    if (pointer->root_x >= m.position.x && pointer->root_x < m.position.x + m.pixels.width &&
        pointer->root_y >= m.position.y && pointer->root_y < m.position.y + m.pixels.height) {
      return i;
    }
  }
  return std::nullopt;
}
