#include "key_meaning.h"

#include <xkbcommon/xkbcommon.h>

#include "pattern_table.h"
#include "xkb_handles.h"

namespace {
// X keycodes (evdev + 8) of the main row's digit keys: 1 to 9, then 0.
constexpr std::uint32_t kDigit1 = 10;
constexpr std::uint32_t kDigit0 = 19;

constexpr char16_t kLastLatin1 = 0xFF;

// The US keymap, compiled from the system's keyboard data on first use (a few milliseconds),
// then kept for the run; null when that data is missing.
struct UsKeymap {
  UsKeymap() {
    // Only the names given here count, not XKB_DEFAULT_LAYOUT and its kind.
    context.reset(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (!context) return;
    const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    keymap.reset(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return;
    plain.reset(xkb_state_new(keymap.get()));
    shifted.reset(xkb_state_new(keymap.get()));
    const xkb_mod_index_t shift = xkb_keymap_mod_get_index(keymap.get(), XKB_MOD_NAME_SHIFT);
    if (!plain || !shifted || shift == XKB_MOD_INVALID) {
      plain.reset();
      return;
    }
    xkb_state_update_mask(shifted.get(), xkb_mod_mask_t{1} << shift, 0, 0, 0, 0, 0);
  }

  XkbContext context;
  XkbKeymap keymap;
  XkbState plain;
  XkbState shifted;
};
}  // namespace

std::int16_t DigitRowKeyCode(std::uint32_t x_keycode) {
  if (x_keycode < kDigit1 || x_keycode > kDigit0) return 0;
  const char digit = "1234567890"[x_keycode - kDigit1];
  return PatternOfKey(digit) != 0 ? static_cast<std::int16_t>(digit) : 0;
}

std::optional<char16_t> UsLayoutCharacter(std::uint32_t x_keycode, bool shift) {
  static const UsKeymap us;
  if (!us.plain) return std::nullopt;
  const std::uint32_t character =
      xkb_state_key_get_utf32(shift ? us.shifted.get() : us.plain.get(), x_keycode);
  if (character == 0 || character > kLastLatin1) return std::nullopt;
  return static_cast<char16_t>(character);
}

char16_t CommandCharacter(char16_t typed, std::uint32_t x_keycode, bool shift) {
  if (typed <= kLastLatin1 || x_keycode == 0) return typed;
  return UsLayoutCharacter(x_keycode, shift).value_or(typed);
}
