#include "picture_presenter.h"

#include "backing_store_presenter.h"

std::unique_ptr<PicturePresenter> MakePicturePresenter(QWindow& window) {
  return std::make_unique<BackingStorePresenter>(window);
}
