#pragma once

#include <xkbcommon/xkbcommon.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "key_commands.h"
#include "xkb_handles.h"
#include "xkb_key_translation.h"

// The US keymap compiled by libxkbcommon, as an X server or a compositor hands it over, with
// keys pressed by their XKB names through the program's own translation.
class UsKeyboard {
 public:
  UsKeyboard() {
    context_.reset(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    if (context_) {
      keymap_.reset(xkb_keymap_new_from_names(context_.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    }
    if (!keymap_) throw std::runtime_error("no US keymap");
  }

  // Modifiers ("shift", "ctrl", "alt", "super", "numlock") then the key, joined by '+'. The
  // modifiers are the keys that carry them, held down (Num Lock pressed and released, locking).
  KeyStroke Press(const std::string& chord) const {
    std::vector<std::string> parts;
    std::istringstream in(chord);
    for (std::string part; std::getline(in, part, '+');) parts.push_back(part);
    std::vector<std::string> modifiers(parts.begin(), parts.end() - 1);
    return Press(modifiers, Code(parts.back()));
  }

  // Any keycode, mapped or not, with the modifiers held as above.
  KeyStroke Press(const std::vector<std::string>& modifiers, xkb_keycode_t key) const {
    XkbState state(xkb_state_new(keymap_.get()));
    for (const std::string& modifier : modifiers) {
      const xkb_keycode_t code = Code(ModifierKey(modifier));
      xkb_state_update_key(state.get(), code, XKB_KEY_DOWN);
      if (modifier == "numlock") xkb_state_update_key(state.get(), code, XKB_KEY_UP);
    }
    return TranslateXkbKey(state.get(), key);
  }

  xkb_keycode_t Code(const std::string& name) const {
    const xkb_keycode_t code = xkb_keymap_key_by_name(keymap_.get(), name.c_str());
    if (code == XKB_KEYCODE_INVALID) throw std::invalid_argument("unknown key " + name);
    return code;
  }

 private:
  static std::string ModifierKey(const std::string& name) {
    if (name == "shift") return "LFSH";
    if (name == "ctrl") return "LCTL";
    if (name == "alt") return "LALT";
    if (name == "super") return "LWIN";
    if (name == "numlock") return "NMLK";
    throw std::invalid_argument("unknown modifier " + name);
  }

  XkbContext context_;
  XkbKeymap keymap_;
};
