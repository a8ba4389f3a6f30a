#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pixel_buffer.h"
#include "text_line.h"

// The text over the picture: the start-up hint in the middle of the screen, under it the
// browser's full-screen prompt, and the exactness notice at the top. Each stands in red on an
// opaque black strip as wide as the screen, as tall as its line, at a size in points for the
// screen's pixel density.
class TextOverlay {
 public:
  static constexpr float kHintPoints = 30;
  static constexpr float kNoticePoints = 14;
  static constexpr Colour kTextColour = 0x0000FF;  // pure red

  TextOverlay();

  // The picture's size, and the screen's density as a multiple of 96 dots per inch.
  void SetPicture(PixelSize picture, double scale);
  void SetHintShown(bool shown) { hint_shown_ = shown; }
  void SetPromptShown(bool shown) { prompt_shown_ = shown; }
  void SetNotice(const std::optional<std::string>& notice);

  bool HintShown() const { return hint_shown_; }
  bool PromptShown() const { return prompt_shown_; }
  const std::optional<std::string>& Notice() const { return notice_text_; }
  // Where each stands, shown or not.
  PixelRect HintArea() const;
  PixelRect PromptArea() const;
  PixelRect NoticeArea() const;
  // The strips shown now, clipped to the picture: these pixels are the overlay's.
  std::vector<PixelRect> ShownAreas() const;

  // Paints the strips shown into the part of the picture that band holds.
  void Paint(const PixelBuffer& band, PixelPoint origin) const;

 private:
  PixelSize picture_;
  double scale_ = 1;
  TextLine hint_;
  TextLine prompt_;
  std::optional<TextLine> notice_;
  std::optional<std::string> notice_text_;
  bool hint_shown_ = true;
  bool prompt_shown_ = false;
};

// The font size in pixels of so many points on a screen of this scale (1 is 96 dpi).
float EmPixels(float points, double scale);
