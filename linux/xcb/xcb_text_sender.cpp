/*
 * Has the session paint each text area into memory and puts the pixels into the window. Send makes
 * the shared segment large enough, waits until the server has read the previous batch, paints and
 * queues each area, then sends a marker request whose reply shows that this batch was read. Once
 * shared memory fails, it stays off for the sender's life and the areas go out as plain images.
 * The GC is borrowed and must outlive its use here.
 */
#include "xcb_text_sender.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "session.h"

namespace {
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// A 100 by 20 area takes 8000 bytes. Neither side may be negative, as the casts would turn it into
// a huge size.
std::size_t BytesOf(const PixelRect& r) {
  return static_cast<std::size_t>(r.right - r.left) * static_cast<std::size_t>(r.bottom - r.top) *
         4;
}
}  // namespace

XcbTextSender::XcbTextSender(xcb_connection_t* connection, xcb_window_t window, std::uint8_t depth,
                             xcb_gcontext_t gc)
    : connection_(connection), window_(window), depth_(depth), gc_(gc) {
  // The toolkits' own switch, for where the server cannot see our segments (separate IPC
  // namespaces can even hand it another segment of the same number).
  if (std::getenv("QT_XCB_NO_MITSHM") != nullptr) return;
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_shm_id);
  // shm_usable_ and version_asked_ are both still false here, so SharedMemory answers no without
  // waiting.
  if (extension == nullptr || !extension->present) return;
  // Read when the first text goes out: the answer travels while the window is being mapped.
  version_ = xcb_shm_query_version(connection_);
  version_asked_ = true;
}

bool XcbTextSender::SharedMemory() {
  // Only the first call may wait for the server; later ones return the stored result. A missing
  // reply counts as no shared memory.
  if (version_asked_) {
    version_asked_ = false;
    const std::unique_ptr<xcb_shm_query_version_reply_t, FreeDeleter> version(
        xcb_shm_query_version_reply(connection_, version_, nullptr));
    shm_usable_ = version != nullptr;
  }
  return shm_usable_;
}

XcbTextSender::~XcbTextSender() {
  // Lets XCB drop the version reply if no text was ever sent to claim it.
  if (version_asked_) xcb_discard_reply(connection_, version_.sequence);
  Release();
}

bool XcbTextSender::Reserve(std::size_t bytes) {
  if (bytes <= bytes_) return true;
  // The old segment goes first, so a failure below leaves memory_ null and bytes_ at 0, never a
  // half-replaced segment.
  Release();
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return false;
  void* memory = shmat(id, nullptr, 0);
  // shmat reports failure as -1, not as null.
  if (memory == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return false;
  }
  const xcb_shm_seg_t segment = xcb_generate_id(connection_);
  // Waits for the server's verdict, so that a server unable to attach is found out here and not at
  // the first put. The final 1 attaches the segment read-only, which is enough for puts.
  const std::unique_ptr<xcb_generic_error_t, FreeDeleter> error(
      xcb_request_check(connection_, xcb_shm_attach_checked(connection_, segment, id, 1)));
  // Both sides have mapped it (or the server never will): the segment goes when both unmap, so
  // nothing outlives the program, however it ends.
  shmctl(id, IPC_RMID, nullptr);
  if (error) {
    shmdt(memory);
    return false;
  }
  segment_ = segment;
  memory_ = memory;
  bytes_ = bytes;
  return true;
}

void XcbTextSender::Release() {
  if (memory_ == nullptr) return;
  // Clears the outstanding mark, so pending_ never refers to a segment that is gone.
  WaitUntilRead();
  xcb_shm_detach(connection_, segment_);
  shmdt(memory_);
  memory_ = nullptr;
  bytes_ = 0;
}

void XcbTextSender::WaitUntilRead() {
  if (!pending_) return;
  pending_ = false;
  // The server handles a connection's requests in order, so this reply comes after the puts before
  // it. The focus itself is of no interest, and free accepts the null of a failed connection.
  std::free(xcb_get_input_focus_reply(connection_, read_mark_, nullptr));
}

void XcbTextSender::Send(const std::vector<PixelRect>& areas, const Session& session) {
  if (areas.empty()) return;
  std::size_t total = 0;
  for (const PixelRect& area : areas) total += BytesOf(area);
  // The order matters: once shm_usable_ is false, Reserve is not tried again.
  if (SharedMemory() && !Reserve(total)) shm_usable_ = false;
  if (!shm_usable_) {
    for (const PixelRect& area : areas) SendPlain(area, session);
    return;
  }
  // Reserve may have kept the same segment, and painting over bytes the server has yet to read
  // would put the new picture into the old request.
  WaitUntilRead();
  std::size_t offset = 0;
  for (const PixelRect& area : areas) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const PixelBuffer band{static_cast<std::uint8_t*>(memory_) + offset,
                           static_cast<std::ptrdiff_t>(width) * 4, width, height,
                           ChannelOrder::kBgra};
    session.Render(band, {area.left, area.top});
    xcb_shm_put_image(connection_, window_, gc_, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), 0, 0, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), static_cast<std::int16_t>(area.left),
                      static_cast<std::int16_t>(area.top), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                      segment_, static_cast<std::uint32_t>(offset));
    // The areas lie end to end: after a 100 by 20 area at 0, the next starts at 8000.
    offset += BytesOf(area);
  }
  read_mark_ = xcb_get_input_focus(connection_);
  pending_ = true;
}

// As many rows per request as the server takes.
void XcbTextSender::SendPlain(const PixelRect& area, const Session& session) {
  const int width = area.right - area.left;
  const std::size_t max_bytes = std::size_t{xcb_get_maximum_request_length(connection_)} * 4 - 64;
  // The 64 bytes taken off leave room for the request's header. With 262140 bytes and a width of
  // 1920, 262076 / 7680 gives 34 rows, so 100 rows go out as 34, 34 and 32. The width must not be
  // 0.
  const int rows = std::max(1, static_cast<int>(max_bytes / (static_cast<std::size_t>(width) * 4)));
  for (int top = area.top; top < area.bottom; top += rows) {
    const int height = std::min(rows, area.bottom - top);
    plain_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const PixelBuffer band{reinterpret_cast<std::uint8_t*>(plain_.data()),
                           static_cast<std::ptrdiff_t>(width) * 4, width, height,
                           ChannelOrder::kBgra};
    // The origin moves down with each strip, so the session paints the part of the picture that
    // belongs there.
    session.Render(band, {area.left, top});
    xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_,
                  static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                  static_cast<std::int16_t>(area.left), static_cast<std::int16_t>(top), 0, depth_,
                  static_cast<std::uint32_t>(plain_.size() * 4),
                  reinterpret_cast<const std::uint8_t*>(plain_.data()));
  }
  // The strip is not kept between frames: the memory goes back.
  std::vector<std::uint32_t>().swap(plain_);
}
