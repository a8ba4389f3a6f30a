#include "wayland_keyboard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <utility>

#include "xkb_key_translation.h"

namespace {
// The compositor's key codes are evdev's; XKB's are 8 more.
constexpr std::uint32_t kXkbKeycodeOffset = 8;

WaylandKeyboard* Of(void* data) { return static_cast<WaylandKeyboard*>(data); }
}  // namespace

const wl_keyboard_listener WaylandKeyboard::kListener = {
    [](void* data, wl_keyboard* /*keyboard*/, uint32_t format, int32_t fd, uint32_t size) {
      Of(data)->TakeKeymap(format, fd, size);
    },
    [](void* /*data*/, wl_keyboard* /*keyboard*/, uint32_t /*serial*/, wl_surface* /*surface*/,
       wl_array* /*keys*/) {},
    // A key held while the focus goes stops repeating there.
    [](void* data, wl_keyboard* /*keyboard*/, uint32_t /*serial*/, wl_surface* /*surface*/) {
      Of(data)->repeat_.Stop();
    },
    [](void* data, wl_keyboard* /*keyboard*/, uint32_t /*serial*/, uint32_t /*time*/, uint32_t key,
       uint32_t state) { Of(data)->Key(key, state); },
    [](void* data, wl_keyboard* /*keyboard*/, uint32_t /*serial*/, uint32_t depressed,
       uint32_t latched, uint32_t locked,
       uint32_t group) { Of(data)->Modifiers(depressed, latched, locked, group); },
    [](void* data, wl_keyboard* /*keyboard*/, int32_t rate, int32_t delay) {
      Of(data)->repeat_.SetInfo(rate, delay);
    }};

WaylandKeyboard::WaylandKeyboard(EventLoop& loop, wl_keyboard* keyboard,
                                 std::function<void(const KeyStroke&)> on_key)
    : keyboard_(keyboard),
      on_key_(std::move(on_key)),
      repeat_(loop, [this](std::uint32_t key) { Type(key); }),
      context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {
  wl_keyboard_add_listener(keyboard_, &kListener, this);
}

WaylandKeyboard::~WaylandKeyboard() {
  if (wl_keyboard_get_version(keyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
    wl_keyboard_release(keyboard_);
  } else {
    wl_keyboard_destroy(keyboard_);
  }
}

void WaylandKeyboard::TakeKeymap(std::uint32_t format, int fd, std::uint32_t size) {
  repeat_.Stop();
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0 || !context_) {
    close(fd);
    return;
  }
  // Since version 7 the file may be mapped only privately.
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED) return;
  // The text ends in a NUL, which the buffer's length leaves out.
  XkbKeymap keymap(xkb_keymap_new_from_buffer(context_.get(), static_cast<const char*>(text),
                                              size - 1, XKB_KEYMAP_FORMAT_TEXT_V1,
                                              XKB_KEYMAP_COMPILE_NO_FLAGS));
  munmap(text, size);
  if (!keymap) return;
  XkbState state(xkb_state_new(keymap.get()));
  if (!state) return;
  keymap_ = std::move(keymap);
  state_ = std::move(state);
}

void WaylandKeyboard::Key(std::uint32_t key, std::uint32_t state) {
  if (!state_) return;
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED) {
    repeat_.Released(key);
    return;
  }
  Type(key);
  // Modifiers and the like do not repeat, as the keymap says.
  if (keymap_ && xkb_keymap_key_repeats(keymap_.get(), key + kXkbKeycodeOffset) != 0) {
    repeat_.Pressed(key);
  }
}

void WaylandKeyboard::Modifiers(std::uint32_t depressed, std::uint32_t latched,
                                std::uint32_t locked, std::uint32_t group) {
  if (state_) xkb_state_update_mask(state_.get(), depressed, latched, locked, 0, 0, group);
}

// The compositor's modifiers event comes before a key's press and after its release, so the
// state is the one before the key, as the translation wants it.
void WaylandKeyboard::Type(std::uint32_t key) {
  if (!state_) return;
  on_key_(TranslateXkbKey(state_.get(), key + kXkbKeycodeOffset));
}
