#pragma once

#include <QBackingStore>
#include <QImage>

#include "picture_presenter.h"

// The toolkit's own way: the window's backing store holds the whole frame, and the window system
// gets the changed part of it. Works on every platform, so it is the fallback of every other
// presenter.
class BackingStorePresenter final : public PicturePresenter {
 public:
  explicit BackingStorePresenter(QWindow& window);

  QSize PictureSize() const override;
  void Present(const QRegion& dirty, const PictureSource& source) override;
  void Restore(const QRegion& exposed, const PictureSource& source) override;
  QImage Frame() override;
  bool PacedByWindowSystem() const override;

 private:
  QRegion ToLogical(const QRegion& device) const;

  QWindow& window_;
  QBackingStore store_;
  QImage own_canvas_;  // only when the backing store is not 32 bits deep
};
