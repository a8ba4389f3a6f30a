/*
 * Keeps an xkbcommon keymap and state in step with the X server's core keyboard and turns keycodes
 * into key strokes. The extension is asked for, put to use and its answer read in three separate
 * calls, so a caller can do other work while replies travel. Create then sets the extension up for
 * xkbcommon, selects the events and loads the keymap and state. From there the caller passes X
 * events to Handle, which reloads both or updates the modifiers, and Translate reads whatever they
 * hold at that moment.
 */
#include "xcb_keyboard.h"

// xkb.h names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>
#include <memory>

#include "xkb_key_translation.h"

namespace {
// XKB sends all its events under one code; the second byte says which.
union XkbEvent {
  // The fields these events share at their start, enough to learn the kind and the device before a
  // specific member is read.
  struct {
    std::uint8_t response_type;
    std::uint8_t xkb_type;
    std::uint16_t sequence;
    xcb_timestamp_t time;
    std::uint8_t device_id;
  } any;
  xcb_xkb_new_keyboard_notify_event_t new_keyboard_notify;
  xcb_xkb_map_notify_event_t map_notify;
  xcb_xkb_state_notify_event_t state_notify;
};

// Waits for the server's verdict, so a refusal shows up here as false and not later as a stray
// error in the event queue.
bool SelectEvents(xcb_connection_t* connection, std::int32_t device) {
  constexpr std::uint16_t kEvents = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY |
                                    XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
  constexpr std::uint16_t kNewKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
  constexpr std::uint16_t kMapParts =
      XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
      XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
      XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
  constexpr std::uint16_t kStateDetails =
      XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH |
      XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_BASE |
      XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
  xcb_xkb_select_events_details_t details{};
  // The affect mask names the bits to change and the details mask gives their new values; equal
  // masks switch all of them on.
  details.affectNewKeyboard = kNewKeyboardDetails;
  details.newKeyboardDetails = kNewKeyboardDetails;
  details.affectState = kStateDetails;
  details.stateDetails = kStateDetails;
  xcb_generic_error_t* error = xcb_request_check(
      connection, xcb_xkb_select_events_aux_checked(connection, static_cast<std::uint16_t>(device),
                                                    kEvents, 0, 0, kMapParts, kMapParts, &details));
  const bool ok = error == nullptr;
  std::free(error);
  return ok;
}
}  // namespace

void XcbKeyboard::AskForExtension(xcb_connection_t* connection) {
  xcb_prefetch_extension_data(connection, &xcb_xkb_id);
}

unsigned int XcbKeyboard::UseExtension(xcb_connection_t* connection) {
  // The connection owns this cached reply, so it must not be freed here.
  const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
  if (xkb == nullptr || !xkb->present) return 0;
  return xcb_xkb_use_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                               XKB_X11_MIN_MINOR_XKB_VERSION)
      .sequence;
}

bool XcbKeyboard::ExtensionUsable(xcb_connection_t* connection, unsigned int use_extension) {
  if (use_extension == 0) return false;
  // The cookie is no more than the sequence number, so it can be rebuilt from it. The reply can be
  // collected once.
  const std::unique_ptr<xcb_xkb_use_extension_reply_t, decltype(&std::free)> reply(
      xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension_cookie_t{use_extension},
                                  nullptr),
      &std::free);
  return reply != nullptr && reply->supported != 0;
}

std::unique_ptr<XcbKeyboard> XcbKeyboard::Create(xcb_connection_t* connection) {
  std::uint8_t first_event = 0;
  if (!xkb_x11_setup_xkb_extension(
          connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
          XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &first_event, nullptr)) {
    return nullptr;
  }
  const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
  if (device < 0) return nullptr;
  XkbContext context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  // Events are selected before the keymap is read, so a change made in between arrives as an event
  // and leads to a reload.
  if (!context || !SelectEvents(connection, device)) return nullptr;
  std::unique_ptr<XcbKeyboard> keyboard(
      new XcbKeyboard(connection, device, first_event, std::move(context)));
  if (!keyboard->Reload()) return nullptr;
  return keyboard;
}

XcbKeyboard::XcbKeyboard(xcb_connection_t* connection, std::int32_t device,
                         std::uint8_t first_event, XkbContext context)
    : connection_(connection),
      device_(device),
      first_event_(first_event),
      context_(std::move(context)) {}

// Builds the new pair completely before replacing the old one; on failure the previous keymap and
// state stay in use.
bool XcbKeyboard::Reload() {
  XkbKeymap keymap(xkb_x11_keymap_new_from_device(context_.get(), connection_, device_,
                                                  XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) return false;
  XkbState state(xkb_x11_state_new_from_device(keymap.get(), connection_, device_));
  if (!state) return false;
  keymap_ = std::move(keymap);
  state_ = std::move(state);
  return true;
}

bool XcbKeyboard::Handle(const xcb_generic_event_t& event) {
  // The top bit marks events sent by another client through SendEvent; the rest is the event code.
  if ((event.response_type & 0x7F) != first_event_) return false;
  const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
  // Another device's event is still an XKB event, so it counts as taken but changes nothing.
  if (xkb.any.device_id != device_) return true;
  switch (xkb.any.xkb_type) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
      if ((xkb.new_keyboard_notify.changed & XCB_XKB_NKN_DETAIL_KEYCODES) != 0) Reload();
      break;
    case XCB_XKB_MAP_NOTIFY:
      Reload();
      break;
    case XCB_XKB_STATE_NOTIFY: {
      const xcb_xkb_state_notify_event_t& s = xkb.state_notify;
      // The server sends complete masks, which replace the state's modifiers and layouts, so no
      // key presses need to be counted here.
      xkb_state_update_mask(state_.get(), s.baseMods, s.latchedMods, s.lockedMods,
                            static_cast<xkb_layout_index_t>(s.baseGroup),
                            static_cast<xkb_layout_index_t>(s.latchedGroup),
                            static_cast<xkb_layout_index_t>(s.lockedGroup));
      break;
    }
    default:
      break;
  }
  return true;
}

KeyStroke XcbKeyboard::Translate(xcb_keycode_t key) const {
  return TranslateXkbKey(state_.get(), key);
}

KeyStroke XcbKeyboard::Translate(xcb_keycode_t key, std::uint16_t event_state) const {
  // With event_state 0x2101, the low byte gives modifiers 0x01 (Shift), bit 8 (a held pointer
  // button) is dropped, and bits 13 and 14 give layout 1, the second. The followed state is
  // neither read nor changed.
  return TranslateXkbKey(keymap_.get(), key, event_state & 0xFFU, (event_state >> 13) & 3U);
}
