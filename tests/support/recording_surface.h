/*
 * Turns each drawing call into one value appended to a single list, which a test reads whole or
 * filtered by kind. Nothing is rasterised, clipped or checked, so the list holds the arguments
 * just as they were passed. The size queries answer from constructor values that never change.
 */
#pragma once

#include <variant>
#include <vector>

#include "drawing_surface.h"

// Records every drawing call as a plain value, so tests can assert exact geometry.
struct Clear {
  bool operator==(const Clear&) const = default;
};
struct Line {
  float x1, y1, x2, y2;
  Colour colour;
  int pen;
  // Floats compare exactly and direction counts: a line from (0, 0) to (5, 0) differs from one
  // from (5, 0) to (0, 0).
  bool operator==(const Line&) const = default;
};
struct Box {
  float x1, y1, x2, y2;
  Colour colour;
  bool operator==(const Box&) const = default;
};
struct Circle {
  float x, y, radius;
  Colour colour;
  int pen;
  bool operator==(const Circle&) const = default;
};
struct Checkerboard {
  float x1, y1, x2, y2;
  Colour even, odd;
  bool operator==(const Checkerboard&) const = default;
};
using DrawCall = std::variant<Clear, Line, Box, Circle, Checkerboard>;

class RecordingSurface final : public DrawingSurface {
 public:
  // Sizes in twips; the window defaults to the whole screen.
  RecordingSurface(float screen_width, float screen_height)
      : RecordingSurface(screen_width, screen_height, screen_width, screen_height) {}
  RecordingSurface(float screen_width, float screen_height, float window_width, float window_height)
      : sw_(screen_width), sh_(screen_height), ww_(window_width), wh_(window_height) {}

  // Appends an entry and keeps the earlier ones, so drawing done before a clear still shows in the
  // list.
  void ClearImage() override { calls.emplace_back(Clear{}); }
  void DrawLine(float x1, float y1, float x2, float y2, Colour c, int width) override {
    calls.emplace_back(Line{x1, y1, x2, y2, c, width});
  }
  void FillBox(float x1, float y1, float x2, float y2, Colour c) override {
    calls.emplace_back(Box{x1, y1, x2, y2, c});
  }
  void DrawCircle(float x, float y, float r, Colour c, int width) override {
    calls.emplace_back(Circle{x, y, r, c, width});
  }
  void FillCheckerboard(float x1, float y1, float x2, float y2, Colour even, Colour odd) override {
    calls.emplace_back(Checkerboard{x1, y1, x2, y2, even, odd});
  }
  float WindowWidth() const override { return ww_; }
  float WindowHeight() const override { return wh_; }
  float ScreenWidth() const override { return sw_; }
  float ScreenHeight() const override { return sh_; }

  // Copies keep their recorded order but lose their place among other kinds: Line, Box, Line gives
  // two Lines. T must be an alternative of DrawCall, or std::get_if does not compile.
  template <typename T>
  std::vector<T> Only() const {
    std::vector<T> out;
    for (const DrawCall& c : calls) {
      if (const T* t = std::get_if<T>(&c)) out.push_back(*t);
    }
    return out;
  }

  std::vector<DrawCall> calls;

 private:
  float sw_, sh_, ww_, wh_;
};
