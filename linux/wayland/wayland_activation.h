#pragma once

class QWindow;

// Asks the compositor for the keyboard for the window, as a launcher would for a program it
// starts (xdg-activation), so that keys work at once without a click, also on an output other
// than the focused one. Whether it is granted is the compositor's choice; nothing happens where
// the window is not a shown Wayland window or the compositor lacks the protocol.
void ActivateWaylandWindow(QWindow& window);
