#pragma once

// Key events as Qt's xcb and wayland platforms make them, from a real keymap compiled by
// libxkbcommon from a layout name (no display needed): the X keycode as the native scan code,
// the keysym as the native virtual key, the text the keymap types in the current modifier state.

#include <xkbcommon/xkbcommon.h>

#include <QChar>
#include <QKeyEvent>
#include <QString>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "xkb_handles.h"

class XkbKeyboard {
 public:
  XkbKeyboard(const std::string& layout, const std::string& variant) {
    context_.reset(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    const xkb_rule_names names = {"evdev", "pc105", layout.c_str(), variant.c_str(), ""};
    if (context_) {
      keymap_.reset(xkb_keymap_new_from_names(context_.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    }
    if (!keymap_) throw std::runtime_error("no keymap for layout " + layout + "(" + variant + ")");
  }

  // One key press: modifier names ("shift", "ctrl", "alt", "altgr") and a key by its XKB name
  // ("AE01" is the main keyboard's 1 key, "AD01" the US q key, "FK01" F1), joined by '+'. The
  // modifiers are pressed as the keys that carry them (left Shift, left Ctrl, left Alt, right
  // Alt), so the layout decides what they do.
  QKeyEvent Press(const std::string& chord) const {
    std::vector<std::string> parts;
    std::istringstream in(chord);
    for (std::string part; std::getline(in, part, '+');) parts.push_back(part);
    XkbState state(xkb_state_new(keymap_.get()));
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      xkb_state_update_key(state.get(), Code(ModifierKey(parts[i])), XKB_KEY_DOWN);
    }
    const xkb_keycode_t code = Code(parts.back());
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state.get(), code);
    char utf8[64] = {};
    xkb_state_key_get_utf8(state.get(), code, utf8, sizeof utf8);
    const QString text = QString::fromUtf8(utf8);

    Qt::KeyboardModifiers mods;
    const auto active = [&](const char* name) {
      return xkb_state_mod_name_is_active(state.get(), name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    if (active(XKB_MOD_NAME_SHIFT)) mods |= Qt::ShiftModifier;
    if (active(XKB_MOD_NAME_CTRL)) mods |= Qt::ControlModifier;
    if (active(XKB_MOD_NAME_ALT)) mods |= Qt::AltModifier;
    if (active("Mod5")) mods |= Qt::GroupSwitchModifier;  // the level-3 shift, AltGr
    const bool keypad = sym >= XKB_KEY_KP_Space && sym <= XKB_KEY_KP_9;
    if (keypad) mods |= Qt::KeypadModifier;

    int key = 0;
    if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F35) {
      key = Qt::Key_F1 + static_cast<int>(sym - XKB_KEY_F1);
    } else if (!text.isEmpty() && text.at(0).isPrint()) {
      key = QChar(text.at(0)).toUpper().unicode();
    }
    const auto native_mods =
        static_cast<quint32>(xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_EFFECTIVE));
    return QKeyEvent(QEvent::KeyPress, key, mods, code, sym, native_mods, text);
  }

 private:
  static std::string ModifierKey(const std::string& name) {
    if (name == "shift") return "LFSH";
    if (name == "ctrl") return "LCTL";
    if (name == "alt") return "LALT";
    if (name == "altgr") return "RALT";
    throw std::invalid_argument("unknown modifier " + name);
  }

  xkb_keycode_t Code(const std::string& key_name) const {
    const xkb_keycode_t code = xkb_keymap_key_by_name(keymap_.get(), key_name.c_str());
    if (code == XKB_KEYCODE_INVALID) throw std::invalid_argument("unknown key " + key_name);
    return code;
  }

  XkbContext context_;
  XkbKeymap keymap_;
};
