#include "xcb_back_end.h"

#include <fcntl.h>
#include <unistd.h>
#include <xcb/bigreq.h>
#include <xcb/randr.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "picture_areas.h"
#include "session.h"
#include "user_texts.h"
#include "window_icon_pixels.h"
#include "x_resources.h"
#include "xcb_monitors.h"

namespace {
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeDeleter>;

constexpr const char* kAtomNames[] = {"WM_PROTOCOLS",        "WM_DELETE_WINDOW",
                                      "UTF8_STRING",         "_NET_WM_NAME",
                                      "_NET_WM_STATE",       "_NET_WM_STATE_FULLSCREEN",
                                      "_NET_SUPPORTED",      "_NET_SUPPORTING_WM_CHECK",
                                      "_NET_ACTIVE_WINDOW",  "_NET_WM_ICON",
                                      "_NET_WM_PID",         "_MOTIF_WM_HINTS",
                                      "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL"};

// What libxcb writes on standard error while it connects (the server's reason for refusing us),
// taken instead, so that the program's one line can carry it.
class StderrCapture {
 public:
  StderrCapture() {
    if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    saved_ = dup(STDERR_FILENO);
    if (saved_ < 0 || dup2(fds_[1], STDERR_FILENO) < 0) Restore();
  }
  ~StderrCapture() {
    Restore();
    if (fds_[0] >= 0) close(fds_[0]);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  std::string Text() {
    Restore();
    std::string text;
    char buffer[512];
    ssize_t n = 0;
    while (fds_[0] >= 0 && (n = read(fds_[0], buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

 private:
  void Restore() {
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
    }
    if (fds_[1] >= 0) {
      close(fds_[1]);
      fds_[1] = -1;
    }
  }

  int fds_[2] = {-1, -1};
  int saved_ = -1;
};

// One line of the server's text: its lines joined, the blank end cut.
std::string OneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) {
    text.pop_back();
  }
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// True colour with 32-bit pixels laid out 0xRRGGBB in this machine's byte order: the layout of
// the pixels the session paints. Its depth, or 0 for any other screen.
std::uint8_t UsableDepth(xcb_connection_t* connection, const xcb_screen_t& screen) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const std::uint16_t probe = 1;
  const bool little_endian = *reinterpret_cast<const std::uint8_t*>(&probe) == 1;
  if (setup->image_byte_order !=
      (little_endian ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST)) {
    return 0;
  }
  std::uint8_t depth = 0;
  for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem && depth == 0;
       xcb_depth_next(&depths)) {
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
         xcb_visualtype_next(&visuals)) {
      const xcb_visualtype_t& v = *visuals.data;
      if (v.visual_id != screen.root_visual) continue;
      if (v._class == XCB_VISUAL_CLASS_TRUE_COLOR && v.red_mask == 0xFF0000 &&
          v.green_mask == 0x00FF00 && v.blue_mask == 0x0000FF &&
          (depths.data->depth == 24 || depths.data->depth == 32)) {
        depth = depths.data->depth;
      }
      break;
    }
  }
  if (depth == 0) return 0;
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
       xcb_format_next(&formats)) {
    if (formats.data->depth == depth) return formats.data->bits_per_pixel == 32 ? depth : 0;
  }
  return 0;
}
}  // namespace

constexpr std::string_view kNoKeyboard = "the X server's keyboard cannot be read (no XKB)";

enum XcbBackEnd::Atom : std::size_t {
  kWmProtocols,
  kWmDeleteWindow,
  kUtf8String,
  kNetWmName,
  kNetWmState,
  kNetWmStateFullscreen,
  kNetSupported,
  kNetSupportingWmCheck,
  kNetActiveWindow,
  kNetWmIcon,
  kNetWmPid,
  kMotifWmHints,
  kNetWmWindowType,
  kNetWmWindowTypeNormal,
};

std::variant<std::unique_ptr<XcbBackEnd>, std::string> XcbBackEnd::Connect(EventLoop& loop) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return std::string(kNoDisplayVariablesReason);
  int screen_number = 0;
  xcb_connection_t* connection = nullptr;
  std::string said;
  {
    StderrCapture capture;
    connection = xcb_connect(nullptr, &screen_number);
    said = OneLine(capture.Text());
  }
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    if (!said.empty()) {
      return "the X server at " + std::string(display) + " refused the connection: " + said;
    }
    return "cannot connect to the X server at " + std::string(display);
  }
  xcb_screen_t* screen = nullptr;
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
       --screen_number, xcb_screen_next(&it)) {
    if (screen_number == 0) screen = it.data;
  }
  if (screen == nullptr) {
    xcb_disconnect(connection);
    return "the X server at " + std::string(display) + " has no such screen";
  }
  return std::unique_ptr<XcbBackEnd>(new XcbBackEnd(loop, connection, screen));
}

XcbBackEnd::XcbBackEnd(EventLoop& loop, xcb_connection_t* connection, xcb_screen_t* screen)
    : loop_(loop), connection_(connection), screen_(screen) {
  // Every question the window needs answered before it is mapped goes out as soon as what it
  // depends on is known: the start waits on the server three times, not once for each answer.
  xcb_prefetch_extension_data(connection_, &xcb_randr_id);
  xcb_prefetch_extension_data(connection_, &xcb_shm_id);
  xcb_prefetch_extension_data(connection_, &xcb_big_requests_id);
  XcbKeyboard::AskForExtension(connection_);
  const xcb_get_property_cookie_t resources = AskDensity();
  pointer_ = xcb_query_pointer(connection_, screen_->root);
  pointer_asked_ = true;
  depth_ = UsableDepth(connection_, *screen_);
  InternAtoms();

  const xcb_get_property_cookie_t wm_check = xcb_get_property(
      connection_, 0, screen_->root, atoms_[kNetSupportingWmCheck], XCB_ATOM_WINDOW, 0, 1);
  const xcb_get_property_cookie_t supported = xcb_get_property(
      connection_, 0, screen_->root, atoms_[kNetSupported], XCB_ATOM_ATOM, 0, 4096);
  const MonitorsQuestion monitors = AskMonitors(connection_, *screen_);
  xkb_use_ = XcbKeyboard::UseExtension(connection_);
  // The fills' and the text's request sizes: BIG-REQUESTS switched on now, not on first use.
  xcb_prefetch_maximum_request_length(connection_);
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection_, &xcb_randr_id);
  has_randr_ = randr != nullptr && randr->present;
  if (has_randr_) randr_event_ = randr->first_event;
  density_ = ReadDensity(resources).value_or(1.0);

  // A window manager that speaks EWMH says so on a window of its own, which names it back.
  const std::optional<xcb_window_t> wm = WindowIn(wm_check);
  xcb_get_property_cookie_t self{};
  if (wm) {
    self =
        xcb_get_property(connection_, 0, *wm, atoms_[kNetSupportingWmCheck], XCB_ATOM_WINDOW, 0, 1);
  }
  monitors_ = ReadMonitors(connection_, *screen_, monitors, density_);
  if (wm && WindowIn(self) == wm) {
    const ReplyPtr<xcb_get_property_reply_t> list(
        xcb_get_property_reply(connection_, supported, nullptr));
    if (list) {
      const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(list.get()));
      supported_.assign(atoms, atoms + xcb_get_property_value_length(list.get()) / 4);
    }
  } else {
    xcb_discard_reply(connection_, supported.sequence);
  }
}

XcbBackEnd::~XcbBackEnd() {
  text_.reset();
  filler_.reset();
  if (window_ != 0) xcb_destroy_window(connection_, window_);
  xcb_flush(connection_);
  loop_.Unwatch(xcb_get_file_descriptor(connection_));
  xcb_disconnect(connection_);
}

void XcbBackEnd::InternAtoms() {
  std::vector<xcb_intern_atom_cookie_t> cookies;
  for (const char* name : kAtomNames) {
    cookies.push_back(
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
  }
  for (const xcb_intern_atom_cookie_t& cookie : cookies) {
    const ReplyPtr<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection_, cookie, nullptr));
    atoms_.push_back(reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE});
  }
}

std::optional<xcb_window_t> XcbBackEnd::WindowIn(xcb_get_property_cookie_t property) {
  const ReplyPtr<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(connection_, property, nullptr));
  if (!reply || xcb_get_property_value_length(reply.get()) != 4) return std::nullopt;
  return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

bool XcbBackEnd::WindowManagerSupports(xcb_atom_t atom) const {
  return atom != XCB_ATOM_NONE &&
         std::find(supported_.begin(), supported_.end(), atom) != supported_.end();
}

xcb_get_property_cookie_t XcbBackEnd::AskDensity() {
  return xcb_get_property(connection_, 0, screen_->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING,
                          0, 1 << 20);
}

std::optional<double> XcbBackEnd::ReadDensity(xcb_get_property_cookie_t resources) {
  const ReplyPtr<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(connection_, resources, nullptr));
  if (!reply) return std::nullopt;
  return XftDensity(
      std::string_view(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))));
}

std::optional<std::size_t> XcbBackEnd::DefaultMonitor() {
  const xcb_query_pointer_cookie_t pointer =
      pointer_asked_ ? pointer_ : xcb_query_pointer(connection_, screen_->root);
  pointer_asked_ = false;
  return PointerMonitor(connection_, pointer, monitors_);
}

bool XcbBackEnd::Open(std::optional<std::size_t> monitor, WindowEvents& events) {
  if (depth_ == 0) {
    open_failure_ =
        "vistrel: the X screen is not 24-bit true colour, on which alone the picture is exact";
    return false;
  }
  if (!XcbKeyboard::ExtensionUsable(connection_, xkb_use_)) {
    open_failure_ = "vistrel: " + std::string(kNoKeyboard);
    return false;
  }
  events_ = &events;
  const Monitor& m = monitors_.at(monitor.value_or(0));
  monitor_name_ = m.name;
  ewmh_full_screen_ = WindowManagerSupports(atoms_[kNetWmStateFullscreen]);

  window_ = xcb_generate_id(connection_);
  // Black from the moment it is mapped, before a single pixel of ours has been sent. Without a
  // full-screen state to ask for, the window manager is kept out altogether: one that frames
  // windows whatever Motif's hints say (twm) would shift the picture off the screen's pixels.
  const std::uint32_t values[] = {screen_->black_pixel, ewmh_full_screen_ ? 0U : 1U,
                                  XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS |
                                      XCB_EVENT_MASK_BUTTON_PRESS |
                                      XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(
      connection_, depth_, window_, screen_->root, static_cast<std::int16_t>(m.position.x),
      static_cast<std::int16_t>(m.position.y), static_cast<std::uint16_t>(m.pixels.width),
      static_cast<std::uint16_t>(m.pixels.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
      screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
      values);
  SetProperties(std::string(kApplicationTitle));
  // The root tells of a new density; RandR of new resolutions and monitors.
  const std::uint32_t root_events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(connection_, screen_->root, XCB_CW_EVENT_MASK, &root_events);
  if (has_randr_) {
    xcb_randr_select_input(connection_, screen_->root,
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
  }
  filler_ = std::make_unique<XcbRectangleFiller>(connection_, window_, depth_);
  text_ = std::make_unique<XcbTextSender>(connection_, window_, depth_, filler_->Gc());

  size_ = m.pixels;
  xcb_map_window(connection_, window_);
  xcb_flush(connection_);
  // A window manager takes a while to put the window on screen: the picture is laid out (the
  // hint's text rasterised) meanwhile.
  TellPicture();
  loop_.Watch(xcb_get_file_descriptor(connection_), [this] { ReadEvents(); });
  loop_.AddIdle([this] { return DispatchQueued(); });
  return true;
}

void XcbBackEnd::SetProperties(const std::string& title) {
  const auto set = [this](xcb_atom_t property, xcb_atom_t type, std::uint8_t format,
                          std::size_t count, const void* data) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, property, type, format,
                        static_cast<std::uint32_t>(count), data);
  };
  set(XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, title.size(), title.data());
  set(atoms_[kNetWmName], atoms_[kUtf8String], 8, title.size(), title.data());
  // Lets a desktop match the window to vistrel.desktop and its icon.
  constexpr char kClass[] = "vistrel\0Vistrel";
  set(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof kClass, kClass);
  const xcb_atom_t protocols[] = {atoms_[kWmDeleteWindow]};
  set(atoms_[kWmProtocols], XCB_ATOM_ATOM, 32, 1, protocols);
  const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
  set(atoms_[kNetWmPid], XCB_ATOM_CARDINAL, 32, 1, &pid);
  const std::span<const std::uint32_t> icon = WindowIconPixels();
  set(atoms_[kNetWmIcon], XCB_ATOM_CARDINAL, 32, icon.size(), icon.data());
  const xcb_atom_t type[] = {atoms_[kNetWmWindowTypeNormal]};
  set(atoms_[kNetWmWindowType], XCB_ATOM_ATOM, 32, 1, type);
  // ICCCM: the keyboard is wanted (input hint), the window opens normal, not iconic.
  const std::uint32_t wm_hints[9] = {1U | 2U, 1, 1, 0, 0, 0, 0, 0, 0};
  set(XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, wm_hints);
  // Placed and sized by us, over the monitor, wherever the window manager would put it.
  std::uint32_t normal_hints[18] = {};
  normal_hints[0] = 1U | 2U;  // USPosition, USSize
  set(XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, normal_hints);
  // No title bar or frame: Motif's hints, which window managers without EWMH also follow.
  const std::uint32_t motif[5] = {2, 0, 0, 0, 0};  // flags: decorations; decorations: none
  set(atoms_[kMotifWmHints], atoms_[kMotifWmHints], 32, 5, motif);
  if (ewmh_full_screen_) {
    const xcb_atom_t state[] = {atoms_[kNetWmStateFullscreen]};
    set(atoms_[kNetWmState], XCB_ATOM_ATOM, 32, 1, state);
  }
}

void XcbBackEnd::TellPicture() {
  if (events_ != nullptr && size_.width > 0 && size_.height > 0) {
    events_->PictureChanged(size_, density_);
  }
}

void XcbBackEnd::ReadEvents() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    Dispatch(*event);
    std::free(event);
  }
  if (xcb_connection_has_error(connection_) != 0 && !lost_) {
    lost_ = true;
    loop_.Unwatch(xcb_get_file_descriptor(connection_));
    events_->WindowSystemFailed("the connection to the X server is lost");
  }
}

// Events that a reply's wait read into libxcb's queue wake no poll: they are taken here, and
// what the loop has sent goes out before it waits.
bool XcbBackEnd::DispatchQueued() {
  bool any = false;
  while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_)) {
    Dispatch(*event);
    std::free(event);
    any = true;
  }
  xcb_flush(connection_);
  return any;
}

void XcbBackEnd::Dispatch(const xcb_generic_event_t& event) {
  if (keyboard_ && keyboard_->Handle(event)) return;
  const std::uint8_t kind = event.response_type & 0x7F;
  // Until the keymap is there, presses wait for it, and clicks behind them keep their place.
  if (!keyboard_ && (kind == XCB_KEY_PRESS || (kind == XCB_BUTTON_PRESS && !held_.empty()))) {
    held_.push_back(event);
    return;
  }
  const std::uint8_t type = event.response_type & 0x7F;
  if (has_randr_ && (type == randr_event_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                     type == randr_event_ + XCB_RANDR_NOTIFY)) {
    FollowMonitors();
    return;
  }
  switch (type) {
    case XCB_EXPOSE:
      OnExpose(reinterpret_cast<const xcb_expose_event_t&>(event));
      break;
    case XCB_CONFIGURE_NOTIFY:
      OnConfigure(reinterpret_cast<const xcb_configure_notify_event_t&>(event));
      break;
    case XCB_MAP_NOTIFY:
      if (reinterpret_cast<const xcb_map_notify_event_t&>(event).window == window_) TakeFocus();
      break;
    case XCB_KEY_PRESS:
      events_->Key(
          keyboard_->Translate(reinterpret_cast<const xcb_key_press_event_t&>(event).detail));
      break;
    case XCB_BUTTON_PRESS:
      OnButton(reinterpret_cast<const xcb_button_press_event_t&>(event));
      break;
    case XCB_PROPERTY_NOTIFY: {
      const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
      if (property.window == screen_->root && property.atom == XCB_ATOM_RESOURCE_MANAGER) {
        const double density = ReadDensity(AskDensity()).value_or(1.0);
        if (density != density_) {
          density_ = density;
          for (Monitor& m : monitors_) m.scale = density_;
          TellPicture();
        }
      }
      break;
    }
    case XCB_CLIENT_MESSAGE: {
      const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
      if (message.type == atoms_[kWmProtocols] && message.format == 32 &&
          message.data.data32[0] == atoms_[kWmDeleteWindow]) {
        events_->CloseRequested();
      }
      break;
    }
    default:
      break;
  }
}

// Buttons 4 to 7 are the wheel's turns, not clicks.
void XcbBackEnd::OnButton(const xcb_button_press_event_t& press) {
  if (press.detail < 4 || press.detail > 7) events_->Click({press.event_x, press.event_y});
}

void XcbBackEnd::OnExpose(const xcb_expose_event_t& event) {
  if (event.window != window_) return;
  if (!shown_) {
    // The first exposure is the map: the window system shows it black, and the front end sends
    // what the start picture needs.
    shown_ = true;
    skipping_first_exposes_ = true;
    events_->Shown();
    // The keymap (several round trips and a compile) once the first frame has gone out: a timer
    // due at once runs after the loop's idle work, which presents it.
    loop_.StartTimer(std::chrono::milliseconds(0), false, [this] { ReadKeyboard(); });
  }
  if (skipping_first_exposes_) {
    skipping_first_exposes_ = event.count != 0;
    return;
  }
  events_->Exposed({event.x, event.y, event.x + event.width, event.y + event.height});
}

void XcbBackEnd::OnConfigure(const xcb_configure_notify_event_t& event) {
  if (event.window != window_) return;
  const PixelSize size{event.width, event.height};
  if (size == size_) return;
  size_ = size;
  TellPicture();
}

void XcbBackEnd::ReadKeyboard() {
  if (lost_) return;
  keyboard_ = XcbKeyboard::Create(connection_);
  if (!keyboard_) {
    lost_ = true;
    loop_.Unwatch(xcb_get_file_descriptor(connection_));
    events_->WindowSystemFailed(std::string(kNoKeyboard));
    return;
  }
  // The presses held for the keymap, and those that reading it brought in (sent before the state
  // it read, which they must not be translated in), in their order, each in the state its event
  // reports.
  std::vector<xcb_generic_event_t> early;
  early.swap(held_);
  while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_)) {
    early.push_back(*event);
    std::free(event);
  }
  for (const xcb_generic_event_t& event : early) {
    const std::uint8_t kind = event.response_type & 0x7F;
    if (kind == XCB_KEY_PRESS) {
      const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(event);
      events_->Key(keyboard_->Translate(press.detail, press.state));
    } else if (kind == XCB_BUTTON_PRESS) {
      OnButton(reinterpret_cast<const xcb_button_press_event_t&>(event));
    } else {
      Dispatch(event);
    }
  }
}

// Without a window manager, or kept out of its hands, nobody gives the window the keyboard; a
// window manager that holds it full screen is asked to.
void XcbBackEnd::TakeFocus() {
  if (ewmh_full_screen_ && WindowManagerSupports(atoms_[kNetActiveWindow])) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window_;
    message.type = atoms_[kNetActiveWindow];
    message.data.data32[0] = 1;  // from an application
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection_, 0, screen_->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
  } else {
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
  }
}

// A new resolution, or monitors moved: the window covers its monitor again. A window manager
// that keeps it full screen does that itself.
void XcbBackEnd::FollowMonitors() {
  monitors_ = ReadMonitors(connection_, *screen_, density_);
  if (window_ == 0 || ewmh_full_screen_) return;
  const auto it = std::find_if(monitors_.begin(), monitors_.end(),
                               [this](const Monitor& m) { return m.name == monitor_name_; });
  const Monitor& m = it != monitors_.end() ? *it : monitors_.front();
  const std::uint32_t geometry[] = {
      static_cast<std::uint32_t>(m.position.x), static_cast<std::uint32_t>(m.position.y),
      static_cast<std::uint32_t>(m.pixels.width), static_cast<std::uint32_t>(m.pixels.height)};
  xcb_configure_window(connection_, window_,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT,
                       geometry);
}

void XcbBackEnd::Present(const std::vector<PixelRect>& areas, const Session& session) {
  if (!filler_ || lost_) return;
  const PixelRect picture{0, 0, size_.width, size_.height};
  std::vector<PixelRect> text;
  for (const PixelRect& area : session.TextAreas()) {
    if (const auto clipped = Overlap(area, picture)) text.push_back(*clipped);
  }
  std::vector<PixelRect> pixels;
  for (const PixelRect& dirty : areas) {
    const std::optional<PixelRect> area = Overlap(dirty, picture);
    if (!area) continue;
    // The patterns as fills; the text, with the patterns under it, as pixels.
    for (const PixelRect& r : AreasOutside(*area, text)) session.RenderPatterns(*filler_, r);
    for (const PixelRect& t : text) {
      const std::optional<PixelRect> part = Overlap(*area, t);
      if (part && std::find(pixels.begin(), pixels.end(), *part) == pixels.end()) {
        pixels.push_back(*part);
      }
    }
  }
  filler_->Flush();
  text_->Send(pixels, session);
  xcb_flush(connection_);
}
