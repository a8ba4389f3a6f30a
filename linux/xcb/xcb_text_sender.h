#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "pixel_buffer.h"

class Session;

// Sends the text's areas of the picture as pixels, painted by the session with the patterns
// under them: through one shared-memory segment that grows to the largest set of areas sent at
// once, or, where the server cannot attach our memory (no MIT-SHM, a server on another machine),
// as plain image requests. Only text goes this way, a few strips of the screen: the rest of the
// picture is fills.
class XcbTextSender {
 public:
  XcbTextSender(xcb_connection_t* connection, xcb_window_t window, std::uint8_t depth,
                xcb_gcontext_t gc);
  ~XcbTextSender();
  XcbTextSender(const XcbTextSender&) = delete;
  XcbTextSender& operator=(const XcbTextSender&) = delete;

  void Send(const std::vector<PixelRect>& areas, const Session& session);
  bool SharedMemory();

 private:
  bool Reserve(std::size_t bytes);
  void Release();
  void WaitUntilRead();
  void SendPlain(const PixelRect& area, const Session& session);

  xcb_connection_t* connection_;
  xcb_window_t window_;
  std::uint8_t depth_;
  xcb_gcontext_t gc_;
  bool shm_usable_ = false;
  bool version_asked_ = false;
  xcb_shm_query_version_cookie_t version_{};
  xcb_shm_seg_t segment_ = 0;
  void* memory_ = nullptr;
  std::size_t bytes_ = 0;
  // A request with a reply sent after the last put: its reply means the server has read it.
  bool pending_ = false;
  xcb_get_input_focus_cookie_t read_mark_{};
  std::vector<std::uint32_t> plain_;
};
