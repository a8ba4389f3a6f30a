#pragma once

#include <QString>

#include "key_commands.h"

class QKeyEvent;

// native_keys: the platform reports X keycodes (X11 and Wayland), so the digit row can be
// recognised whatever the layout and the modifiers.
KeyStroke TranslateKey(const QKeyEvent& event, bool native_keys);

// True on platforms whose native scan codes are X keycodes.
bool PlatformHasNativeKeycodes(const QString& platform_name);
