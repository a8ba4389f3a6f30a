/*
 * Chooses how a window's picture reaches the screen: the makers are tried in order, and a null
 * answer passes the choice to the next.
 */
#include "picture_presenter.h"

#include <QWindow>

#include "backing_store_presenter.h"
#include "x11_shm_presenter.h"
#if VISTREL_WAYLAND_SUBSURFACE
#include "wayland_subsurface_presenter.h"
#endif

QSize DevicePixels(const QWindow& window) {
  const qreal ratio = window.devicePixelRatio();
  return QSize(qRound(window.width() * ratio), qRound(window.height() * ratio));
}

std::unique_ptr<PicturePresenter> MakePicturePresenter(QWindow& window) {
  if (auto x11 = MakeX11ShmPresenter(window)) return x11;
#if VISTREL_WAYLAND_SUBSURFACE
  if (auto exact = MakeOutputModePresenter(window)) return exact;
#endif
  // Built without a condition, so the caller gets a presenter even when the makers above decline.
  return std::make_unique<BackingStorePresenter>(window);
}
