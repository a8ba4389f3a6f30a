#pragma once

#include <string>
#include <vector>

#include "drawing_surface.h"
#include "message_box_text.h"
#include "pixel_buffer.h"
#include "text_line.h"

// A message box with one OK button drawn into the picture, for a front end without a message box
// of its own: a caption bar, the text broken into lines, the button, centred on the screen and
// the same pixels everywhere. Sizes are in points for the screen's density; where the screen is
// too small the whole box shrinks, down to a smallest size, and is cut to the screen beyond it.
class DrawnMessageBox {
 public:
  static constexpr float kTextPoints = 11;
  // The longest line of text before it breaks.
  static constexpr float kMaxTextWidthPoints = 330;
  // Around the text and the button, inside the frame.
  static constexpr float kMarginPoints = 12;
  // Above and below the caption and the button's label.
  static constexpr float kCaptionPaddingPoints = 4;
  static constexpr float kButtonPaddingPoints = 4;
  static constexpr float kMinButtonWidthPoints = 56;
  static constexpr float kFramePoints = 0.75F;
  // The smallest text the box shrinks to on a small screen.
  static constexpr float kMinTextPixels = 8;

  static constexpr Colour kFaceColour = 0xF0F0F0;         // light grey
  static constexpr Colour kTextColour = 0x1A1A1A;         // near black
  static constexpr Colour kFrameColour = 0x404040;        // dark grey
  static constexpr Colour kCaptionBarColour = 0x505050;   // dark grey
  static constexpr Colour kCaptionTextColour = 0xFFFFFF;  // white
  static constexpr Colour kButtonColour = 0xE1E1E1;       // lighter than the face
  static constexpr Colour kButtonFrameColour = 0x404040;
  static constexpr const char* kButtonLabel = "OK";

  // The picture's size, and the screen's density as a multiple of 96 dots per inch.
  DrawnMessageBox(MessageBoxText text, PixelSize picture, double scale);

  // Lays the box out again for another picture or density.
  void SetPicture(PixelSize picture, double scale);

  const MessageBoxText& Text() const { return text_; }
  // The text's lines as they are drawn.
  const std::vector<std::string>& Lines() const { return lines_; }
  // The font size in pixels the box came out at.
  float FontPixels() const { return em_; }

  // The whole box, frame included; always inside the picture.
  PixelRect Area() const { return area_; }
  PixelRect CaptionArea() const { return caption_area_; }
  // Where the lines stand; they are cut to it.
  PixelRect TextArea() const { return text_area_; }
  // Where OK is drawn, and where a click presses it.
  PixelRect ButtonArea() const { return button_area_; }
  bool OnButton(PixelPoint point) const;

  // Paints the box into the part of the picture that band holds.
  void Paint(const PixelBuffer& band, PixelPoint origin) const;

 private:
  // The layout at one font size, all but the lines' pictures; whether it fits the picture.
  bool LayOut(float em, float pixels_per_point);

  MessageBoxText text_;
  PixelSize picture_;
  float em_ = 0;
  std::vector<std::string> lines_;
  std::vector<TextLine> line_images_;
  TextLine caption_{"", 1};
  TextLine label_{"", 1};
  int frame_ = 1;
  int margin_ = 0;
  int caption_padding_ = 0;
  int button_padding_ = 0;
  PixelRect area_;
  PixelRect caption_area_;
  PixelRect text_area_;
  PixelRect button_area_;
};
