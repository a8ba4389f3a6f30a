/*
 * Tries the X11 shared-memory presenter first and falls back to the backing store when it gets
 * none.
 */
#include "picture_presenter.h"

#include "backing_store_presenter.h"
#include "x11_shm_presenter.h"

std::unique_ptr<PicturePresenter> MakePicturePresenter(QWindow& window) {
  if (auto x11 = MakeX11ShmPresenter(window)) return x11;
  return std::make_unique<BackingStorePresenter>(window);
}
