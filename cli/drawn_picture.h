#pragma once

#include <memory>
#include <optional>
#include <string>

#include "pattern_state.h"
#include "png_encoder.h"

// The picture the window shows for a state, on a screen of its size that the window covers. The
// one place vistrel-render reaches the drawing code; one picture's memory, reused for each state.
class DrawnPicture {
 public:
  DrawnPicture();
  DrawnPicture(const DrawnPicture&) = delete;
  DrawnPicture& operator=(const DrawnPicture&) = delete;
  ~DrawnPicture();

  // Makes room for a width x height picture; false when the memory cannot be had.
  bool Allocate(int width, int height);
  // Whether the start-up hint stands over the picture, and the screen density it is sized for.
  void SetHint(bool shown, double scale);
  // The help failure box for this page over the picture and the hint, at the hint's density.
  void SetHelpFailure(std::optional<std::string> page_path);
  // Needs Allocate first.
  void Draw(const PatternState& state);
  // Valid until the next Allocate.
  PixelRows Pixels() const;

 private:
  struct Image;
  std::unique_ptr<Image> image_;
};
