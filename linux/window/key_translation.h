#pragma once

#include <QString>

#include "key_commands.h"

class QKeyEvent;

// native_keys: the platform reports X keycodes (X11 and Wayland), so the digit row can be
// recognised whatever the layout and the modifiers, and a key that types a character outside
// Latin-1 (Cyrillic, Greek, Hebrew...) is taken for what it types on a US keyboard.
KeyStroke TranslateKey(const QKeyEvent& event, bool native_keys);

// What the key with this X keycode types on a US keyboard, with or without Shift; nullopt for a
// key that types nothing there, or when no keymap can be compiled.
std::optional<char16_t> UsLayoutCharacter(quint32 x_keycode, bool shift);

// True on platforms whose native scan codes are X keycodes.
bool PlatformHasNativeKeycodes(const QString& platform_name);
