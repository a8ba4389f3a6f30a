#pragma once

#include <cstdint>
#include <memory>

// The serif face carried in the program (Liberation Serif, the metric twin of Times New Roman),
// so that text looks the same wherever the program runs, whatever fonts the system has.
// Sizes are in font units unless a scale is given.
class FontFace {
 public:
  static const FontFace& Serif();

  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // The scale from font units to pixels for a font size of em_pixels.
  float ScaleForEm(float em_pixels) const;
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }  // below the baseline: negative
  // The glyph for a code point; 0 (the face's box for a missing glyph) where it has none.
  int Glyph(char32_t code_point) const;
  int Advance(int glyph) const;
  int Kerning(int left_glyph, int right_glyph) const;
  // The glyph's coverage box in pixels about its pen position on the baseline, the pen shifted
  // right by shift (0 to 1 pixel).
  void GlyphBox(int glyph, float scale, float shift, int& left, int& top, int& right,
                int& bottom) const;
  // Its coverage into a width x height buffer, as GlyphBox placed it.
  void RenderGlyph(int glyph, float scale, float shift, std::uint8_t* pixels, int width,
                   int height) const;

 private:
  FontFace();
  struct Info;
  std::unique_ptr<Info> info_;
  int ascent_ = 0;
  int descent_ = 0;
};
