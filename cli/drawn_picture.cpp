/*
 * Draws a pattern state into a picture held in memory and lends out its rows. Allocate must
 * succeed before Draw or Pixels, which dereference the image unchecked; the hint and help failure
 * settings are kept across allocations and read at each Draw.
 */
#include "drawn_picture.h"

#include <new>
#include <optional>
#include <utility>

#include "drawn_message_box.h"
#include "raster_surface.h"
#include "session.h"
#include "text_overlay.h"

struct DrawnPicture::Image {
  std::optional<PixelImage> image;
  bool hint = false;
  double scale = 1.0;
  std::optional<std::string> help_failure;
};

DrawnPicture::DrawnPicture() : image_(std::make_unique<Image>()) {}
// Defaulted here because unique_ptr needs the complete Image to delete it.
DrawnPicture::~DrawnPicture() = default;

bool DrawnPicture::Allocate(int width, int height) {
  // Dropping the old picture first avoids holding two at once; after a failure none is left.
  image_->image.reset();
  try {
    image_->image.emplace(PixelSize{width, height});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void DrawnPicture::SetHint(bool shown, double scale) {
  image_->hint = shown;
  image_->scale = scale;
}

void DrawnPicture::SetHelpFailure(std::optional<std::string> page_path) {
  image_->help_failure = std::move(page_path);
}

void DrawnPicture::Draw(const PatternState& state) {
  PixelImage& image = *image_->image;
  RasterSurface surface(image.Size());
  surface.Bind(image.Buffer());
  // Patterns go first, so the hint and then the message box paint over them.
  ReDraw(state, surface);
  if (image_->hint) {
    TextOverlay overlay;
    overlay.SetPicture(image.Size(), image_->scale);
    overlay.SetHintShown(true);
    overlay.Paint(image.Buffer(), {});
  }
  if (image_->help_failure) {
    DrawnMessageBox(HelpFailureBox(*image_->help_failure), image.Size(), image_->scale)
        .Paint(image.Buffer(), {});
  }
}

PixelRows DrawnPicture::Pixels() const {
  const PixelImage& image = *image_->image;
  // Four bytes a pixel: a width of 1920 gives a stride of 7680.
  return {reinterpret_cast<const std::uint8_t*>(image.Data()),
          static_cast<std::ptrdiff_t>(image.Size().width) * 4, image.Size().width,
          image.Size().height, image.Order()};
}
