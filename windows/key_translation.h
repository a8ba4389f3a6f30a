#pragma once

#include <cstdint>
#include <optional>

#include "key_commands.h"

// A key-down message's key: its virtual-key code, and the scan code and extended flag from its
// lParam.
struct WindowsKey {
  int virtual_key = 0;
  int scan_code = 0;
  bool extended = false;
};

// One press as the core sees it, from the key-down message, the modifiers held (kShiftMask...)
// and the character the key typed (its WM_CHAR), if any. The digit row goes by the key's place,
// so that AZERTY's "&" key is still the 1 key; a character outside Latin-1 is taken as the US
// keyboard's in the same place, as on Linux.
KeyStroke TranslateKey(const WindowsKey& key, std::int16_t modifiers,
                       std::optional<wchar_t> character);

// What the key with this scan code types on a US keyboard; nullopt where it types nothing.
std::optional<char> UsLayoutCharacter(int scan_code, bool shift);
