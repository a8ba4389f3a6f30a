#pragma once

#include <QSize>
#include <memory>

#include "picture_presenter.h"

class QWindow;

// The picture in a buffer of our own at the output's mode size, shown in a sub-surface of the
// window's Wayland surface and mapped by the compositor onto the window's logical size: one
// buffer pixel per output pixel at a fractional scale, which Qt 6.4 draws at the next whole scale
// and the compositor then shrinks. Null when the window is not a Wayland window whose native
// surface exists, when the running Qt is not the one this was built against (the window's Wayland
// objects come through Qt's private API), or when the compositor lacks a protocol it needs.
std::unique_ptr<PicturePresenter> MakeWaylandSubsurfacePresenter(QWindow& window, QSize mode);

// The presenter above where the toolkit's own pixels are not the output's (Qt 6.4 on Wayland at a
// fractional scale) or would cost a buffer per held frame (a whole scale above 1), and the
// compositor can map a buffer at the output's mode size onto them one to one; null otherwise, and
// wherever that presenter cannot be made.
std::unique_ptr<PicturePresenter> MakeOutputModePresenter(QWindow& window);
