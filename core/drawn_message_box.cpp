#include "drawn_message_box.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "raster_surface.h"
#include "text_overlay.h"

namespace {
// The part of band that lies in rect, with its origin in the picture: nothing painted into it
// reaches beyond rect.
std::pair<PixelBuffer, PixelPoint> Clip(const PixelBuffer& band, PixelPoint origin,
                                        const PixelRect& rect) {
  const int left = std::max(rect.left, origin.x);
  const int top = std::max(rect.top, origin.y);
  const int right = std::min(rect.right, origin.x + band.width);
  const int bottom = std::min(rect.bottom, origin.y + band.height);
  PixelBuffer part = band;
  if (left >= right || top >= bottom) {
    part.width = part.height = 0;
    return {part, origin};
  }
  part.pixels = band.pixels + static_cast<std::ptrdiff_t>(top - origin.y) * band.stride +
                static_cast<std::ptrdiff_t>(left - origin.x) * 4;
  part.width = right - left;
  part.height = bottom - top;
  return {part, {left, top}};
}

void Fill(const PixelBuffer& band, PixelPoint origin, const PixelRect& rect, Colour colour) {
  const auto [part, at] = Clip(band, origin, rect);
  const std::uint32_t pixel = RasterSurface::ToPixel(colour, part.order);
  for (int y = 0; y < part.height; ++y) std::fill(part.Row(y), part.Row(y) + part.width, pixel);
}

PixelRect Inset(const PixelRect& r, int by) {
  return {r.left + by, r.top + by, std::max(r.right - by, r.left + by),
          std::max(r.bottom - by, r.top + by)};
}

PixelRect Intersection(const PixelRect& a, const PixelRect& b) {
  const PixelRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return {r.left, r.top, r.left, r.top};
  return r;
}

// A line with its left edge at x: TextLine centres its line in the area it is given, so the area
// reaches as far beyond the line on the right as on the left.
void PaintFromLeft(const TextLine& line, const PixelBuffer& band, PixelPoint origin, int x, int y,
                   int reach, Colour text, Colour background) {
  line.Paint(band, origin, {x - reach, y, x + line.Width() + reach, y + line.Height()}, text,
             background);
}
}  // namespace

DrawnMessageBox::DrawnMessageBox(MessageBoxText text, PixelSize picture, double scale)
    : text_(std::move(text)) {
  SetPicture(picture, scale);
}

void DrawnMessageBox::SetPicture(PixelSize picture, double scale) {
  picture_ = picture;
  // Smaller by a tenth at a time until the box fits; below the smallest size it is cut instead.
  const float full = EmPixels(1, scale);
  for (float shrink = 1;; shrink *= 0.9F) {
    const float points = full * shrink;
    const bool smallest = kTextPoints * points * 0.9F < kMinTextPixels;
    if (LayOut(kTextPoints * points, points) || smallest) break;
  }
  // Only the lines that show: a box cut to a tiny screen keeps few.
  line_images_.clear();
  int y = text_area_.top;
  for (const std::string& line : lines_) {
    if (y >= text_area_.bottom) break;
    line_images_.emplace_back(line, em_);
    y += line_images_.back().Height();
  }
}

bool DrawnMessageBox::LayOut(float em, float pixels_per_point) {
  const auto pixels = [&](float points) {
    return static_cast<int>(std::lround(points * pixels_per_point));
  };
  em_ = em;
  frame_ = std::max(pixels(kFramePoints), 1);
  margin_ = pixels(kMarginPoints);
  caption_padding_ = pixels(kCaptionPaddingPoints);
  button_padding_ = pixels(kButtonPaddingPoints);
  caption_ = TextLine(text_.Caption, em);
  label_ = TextLine(kButtonLabel, em);
  const int line_height = label_.Height();

  // As wide as the longest line, the caption or the button needs, up to what the picture leaves.
  const int text_width =
      std::max(1, std::min(pixels(kMaxTextWidthPoints), picture_.width - 2 * frame_ - 2 * margin_));
  lines_ = TextLine::Wrap(text_.Text, em, text_width);
  int widest = 0;
  for (const std::string& line : lines_) {
    widest = std::max(widest, std::min(TextLine::Measure(line, em), text_width));
  }
  const int button_width = std::max(pixels(kMinButtonWidthPoints), label_.Width() + 2 * margin_);
  const int button_height = line_height + 2 * button_padding_;
  const int caption_height = caption_.Height() + 2 * caption_padding_;
  const int width = 2 * frame_ + std::max({widest + 2 * margin_, button_width + 2 * margin_,
                                           caption_.Width() + margin_});
  const int height = 2 * frame_ + caption_height + margin_ +
                     static_cast<int>(lines_.size()) * line_height + margin_ + button_height +
                     margin_;

  // Centred as the hint is: an odd pixel left over goes to the right and below.
  const int shown_width = std::min(width, picture_.width);
  const int shown_height = std::min(height, picture_.height);
  const int left = (picture_.width - shown_width) / 2;
  const int top = (picture_.height - shown_height) / 2;
  area_ = {left, top, left + shown_width, top + shown_height};
  const PixelRect inner = Inset(area_, frame_);
  caption_area_ =
      Intersection({inner.left, inner.top, inner.right, inner.top + caption_height}, inner);
  const int button_left = left + (shown_width - button_width) / 2;
  const int button_top = inner.bottom - margin_ - button_height;
  button_area_ = Intersection(
      {button_left, button_top, button_left + button_width, button_top + button_height}, inner);
  // Cut to the frame where the screen is too small, however little is left of it.
  const int text_left = std::min(inner.left + margin_, inner.right);
  const int text_top = std::min(caption_area_.bottom + margin_, inner.bottom);
  text_area_ = {text_left, text_top, std::max(inner.right - margin_, text_left),
                std::clamp(button_area_.top - margin_, text_top, inner.bottom)};
  return width <= picture_.width && height <= picture_.height;
}

bool DrawnMessageBox::OnButton(PixelPoint point) const {
  return point.x >= button_area_.left && point.x < button_area_.right &&
         point.y >= button_area_.top && point.y < button_area_.bottom;
}

void DrawnMessageBox::Paint(const PixelBuffer& whole_band, PixelPoint whole_origin) const {
  // Nothing of the box, not even a glyph's overhang, reaches beyond its frame.
  const auto [band, origin] = Clip(whole_band, whole_origin, area_);
  if (band.width == 0) return;
  Fill(band, origin, area_, kFrameColour);
  const PixelRect inner = Inset(area_, frame_);
  Fill(band, origin, inner, kFaceColour);

  Fill(band, origin, caption_area_, kCaptionBarColour);
  {
    const auto [part, at] = Clip(band, origin, caption_area_);
    PaintFromLeft(caption_, part, at, caption_area_.left + margin_ / 2,
                  caption_area_.top + caption_padding_, margin_ / 2, kCaptionTextColour,
                  kCaptionBarColour);
  }
  {
    // Cut above and below to where the lines stand, but not on the sides: the margin is the
    // face's, and a glyph may overhang into it.
    const auto [part, at] =
        Clip(band, origin, {inner.left, text_area_.top, inner.right, text_area_.bottom});
    int y = text_area_.top;
    for (const TextLine& line : line_images_) {
      PaintFromLeft(line, part, at, text_area_.left, y, margin_, kTextColour, kFaceColour);
      y += line.Height();
    }
  }

  Fill(band, origin, button_area_, kButtonFrameColour);
  const PixelRect button_face = Inset(button_area_, frame_);
  Fill(band, origin, button_face, kButtonColour);
  const auto [part, at] = Clip(band, origin, button_face);
  label_.Paint(part, at,
               {button_face.left, button_area_.top + button_padding_, button_face.right,
                button_area_.top + button_padding_ + label_.Height()},
               kTextColour, kButtonColour);
}
