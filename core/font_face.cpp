/*
 * Parses the built-in font once with stb_truetype and answers glyph queries from that parsed copy.
 * Metrics come back in font units for the caller to multiply by ScaleForEm's result, while
 * GlyphBox and RenderGlyph take that scale themselves.
 */
#include "font_face.h"

#include <stdexcept>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include "serif_font_data.h"

struct FontFace::Info {
  stbtt_fontinfo font;
};

FontFace::FontFace() : info_(std::make_unique<Info>()) {
  // stb_truetype keeps this pointer, not a copy, so the data must outlive the face.
  const unsigned char* data = SerifFontData();
  if (!stbtt_InitFont(&info_->font, data, stbtt_GetFontOffsetForIndex(data, 0))) {
    throw std::runtime_error("the program's own font is damaged");
  }
  int line_gap = 0;
  stbtt_GetFontVMetrics(&info_->font, &ascent_, &descent_, &line_gap);
}

// Defined here because unique_ptr can delete Info only where it is complete.
FontFace::~FontFace() = default;

const FontFace& FontFace::Serif() {
  // Built on the first call; if the constructor throws, the next call tries again.
  static const FontFace face;
  return face;
}

float FontFace::ScaleForEm(float em_pixels) const {
  return stbtt_ScaleForMappingEmToPixels(&info_->font, em_pixels);
}

int FontFace::Glyph(char32_t code_point) const {
  return stbtt_FindGlyphIndex(&info_->font, static_cast<int>(code_point));
}

int FontFace::Advance(int glyph) const {
  int advance = 0;
  int bearing = 0;
  stbtt_GetGlyphHMetrics(&info_->font, glyph, &advance, &bearing);
  return advance;
}

int FontFace::Kerning(int left_glyph, int right_glyph) const {
  return stbtt_GetGlyphKernAdvance(&info_->font, left_glyph, right_glyph);
}

void FontFace::GlyphBox(int glyph, float scale, float shift, int& left, int& top, int& right,
                        int& bottom) const {
  stbtt_GetGlyphBitmapBoxSubpixel(&info_->font, glyph, scale, scale, shift, 0.0F, &left, &top,
                                  &right, &bottom);
}

void FontFace::RenderGlyph(int glyph, float scale, float shift, std::uint8_t* pixels, int width,
                           int height) const {
  // The second width is the stride, so rows are packed without padding. Size the buffer from
  // GlyphBox with the same scale and shift, or the glyph may be cut.
  stbtt_MakeGlyphBitmapSubpixel(&info_->font, pixels, width, height, width, scale, scale, shift,
                                0.0F, glyph);
}
