#pragma once

class QWindow;

// On X11, gives the window a black background, so that the server paints it black the moment
// it is mapped, before the program has drawn or sent a single pixel, and paints newly exposed
// parts black until the program's own picture arrives. Creates the native window if it does not
// exist yet. False where this is not possible (another platform): nothing is changed then.
bool SetBlackWindowBackground(QWindow& window);
