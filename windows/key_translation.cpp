#include "key_translation.h"

#include <string_view>

#include "pattern_table.h"

namespace {
// Scan codes of the main row's digit keys: 1 to 9, then 0.
constexpr int kScanDigit1 = 0x02;
constexpr int kScanDigit0 = 0x0B;
constexpr int kKeyNumpad0 = 0x60;
constexpr int kKeyNumpad9 = 0x69;
constexpr int kKeyF12 = 0x7B;
constexpr wchar_t kLastLatin1 = 0xFF;

// The digit key's code, if a pattern has that digit; 0 otherwise.
std::int16_t PatternDigit(char digit) {
  return PatternOfKey(digit) != 0 ? static_cast<std::int16_t>(digit) : 0;
}

std::int16_t KeyCodeOf(const WindowsKey& key) {
  const int vk = key.virtual_key;
  if ((vk >= kKeyF1 && vk <= kKeyF12) || (vk >= kKeyNumpad0 && vk <= kKeyNumpad9)) {
    return static_cast<std::int16_t>(vk);
  }
  if (!key.extended && key.scan_code >= kScanDigit1 && key.scan_code <= kScanDigit0) {
    return PatternDigit("1234567890"[key.scan_code - kScanDigit1]);
  }
  // A key sent without a scan code is known by its virtual-key code alone.
  if (key.scan_code == 0 && vk >= '0' && vk <= '9') return PatternDigit(static_cast<char>(vk));
  if (vk >= 'A' && vk <= 'Z') return static_cast<std::int16_t>(vk);
  return 0;
}
}  // namespace

std::optional<char> UsLayoutCharacter(int scan_code, bool shift) {
  // The US keyboard by scan code, from 0x02 (the 1 key) to 0x35 (the / key); blanks type
  // nothing.
  static constexpr std::string_view kPlain =
      "1234567890-=  qwertyuiop[]  asdfghjkl;'` \\zxcvbnm,./";
  static constexpr std::string_view kShifted =
      "!@#$%^&*()_+  QWERTYUIOP{}  ASDFGHJKL:\"~ |ZXCVBNM<>?";
  static_assert(kPlain.size() == kShifted.size());
  const int i = scan_code - kScanDigit1;
  if (i < 0 || i >= static_cast<int>(kPlain.size())) return std::nullopt;
  const char c = (shift ? kShifted : kPlain)[static_cast<std::size_t>(i)];
  if (c == ' ') return std::nullopt;
  return c;
}

KeyStroke TranslateKey(const WindowsKey& key, std::int16_t modifiers,
                       std::optional<wchar_t> character) {
  KeyStroke stroke;
  stroke.KeyCode = KeyCodeOf(key);
  stroke.Modifiers = modifiers;
  // Control characters (Enter, Escape, Ctrl+letter) are no command.
  if (character && (*character < 0x20 || *character == 0x7F)) character.reset();
  if (!character) return stroke;
  // Windows reports AltGr as Ctrl+Alt; a key that typed a character with it was typing, as
  // AltGr is on Linux, not a Ctrl gesture.
  constexpr std::int16_t kAltGr = kCtrlMask | kAltMask;
  if ((modifiers & kAltGr) == kAltGr) stroke.Modifiers = modifiers & ~kAltGr;
  wchar_t typed = *character;
  // Shortcuts work this way too: a Russian "q" key types "й" and still quits.
  if (typed > kLastLatin1) {
    if (const auto us = UsLayoutCharacter(key.scan_code, (modifiers & kShiftMask) != 0)) {
      typed = static_cast<wchar_t>(*us);
    }
  }
  stroke.Character = static_cast<std::int16_t>(typed);
  return stroke;
}
