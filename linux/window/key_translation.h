#pragma once

#include <QString>

#include "key_commands.h"
#include "key_meaning.h"

class QKeyEvent;

// native_keys: the platform reports X keycodes (X11 and Wayland), so the digit row can be
// recognised whatever the layout and the modifiers, and a key that types a character outside
// Latin-1 (Cyrillic, Greek, Hebrew...) is taken for what it types on a US keyboard.
KeyStroke TranslateKey(const QKeyEvent& event, bool native_keys);

// True on platforms whose native scan codes are X keycodes.
bool PlatformHasNativeKeycodes(const QString& platform_name);
