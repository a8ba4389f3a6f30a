#include "text_line.h"

#include <algorithm>
#include <cmath>

#include "font_face.h"
#include "raster_surface.h"

namespace {
// One character of UTF-8 text and the bytes it came from.
struct CodePoint {
  char32_t value;
  std::size_t begin, end;
};

// UTF-8 to code points; a malformed byte stands for itself as U+FFFD.
std::vector<CodePoint> CodePoints(std::string_view text) {
  std::vector<CodePoint> points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    char32_t point = length == 1   ? lead
                     : length == 2 ? lead & 0x1F
                     : length == 3 ? lead & 0x0F
                                   : lead & 0x07;
    bool valid = length != 0 && i + static_cast<std::size_t>(length) <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      point = (point << 6) | (next & 0x3F);
    }
    if (!valid) {
      points.push_back({0xFFFD, i, i + 1});
      ++i;
      continue;
    }
    points.push_back({point, i, i + static_cast<std::size_t>(length)});
    i += static_cast<std::size_t>(length);
  }
  return points;
}

std::uint32_t Blend(int coverage, Colour text, Colour background, ChannelOrder order) {
  const auto mix = [coverage](Colour a, Colour b, int shift) {
    const int fg = static_cast<int>((a >> shift) & 0xFF);
    const int bg = static_cast<int>((b >> shift) & 0xFF);
    return static_cast<Colour>((fg * coverage + bg * (255 - coverage) + 127) / 255) << shift;
  };
  return RasterSurface::ToPixel(
      mix(text, background, 0) | mix(text, background, 8) | mix(text, background, 16), order);
}
}  // namespace

TextLine::TextLine(std::string_view text, float em_pixels) {
  const FontFace& face = FontFace::Serif();
  const float scale = face.ScaleForEm(em_pixels);
  const int ascent = static_cast<int>(std::ceil(static_cast<float>(face.Ascent()) * scale));
  height_ = ascent + static_cast<int>(std::ceil(static_cast<float>(-face.Descent()) * scale));

  // Each glyph at its exact pen position, the fraction of a pixel included, so that the spacing
  // is the face's at any size.
  struct Placed {
    int glyph;
    int left, top, right, bottom;  // of its coverage, relative to the box
    float shift;
  };
  std::vector<Placed> placed;
  float pen = 0;
  int previous = 0;
  int min_left = 0;
  int max_right = 0;
  for (const CodePoint& point : CodePoints(text)) {
    const int glyph = face.Glyph(point.value);
    if (previous != 0) pen += static_cast<float>(face.Kerning(previous, glyph)) * scale;
    const float whole = std::floor(pen);
    Placed p{glyph, 0, 0, 0, 0, pen - whole};
    face.GlyphBox(glyph, scale, p.shift, p.left, p.top, p.right, p.bottom);
    const int x = static_cast<int>(whole);
    p.left += x;
    p.right += x;
    p.top += ascent;
    p.bottom += ascent;
    if (p.right > p.left) {
      min_left = std::min(min_left, p.left);
      max_right = std::max(max_right, p.right);
    }
    placed.push_back(p);
    pen += static_cast<float>(face.Advance(glyph)) * scale;
    previous = glyph;
  }
  advance_ = static_cast<int>(std::ceil(pen));
  left_ = min_left;
  columns_ = std::max(max_right, advance_) - min_left;
  coverage_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(height_), 0);

  std::vector<std::uint8_t> glyph_pixels;
  for (const Placed& p : placed) {
    const int w = p.right - p.left;
    const int h = p.bottom - p.top;
    if (w <= 0 || h <= 0) continue;
    glyph_pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    face.RenderGlyph(p.glyph, scale, p.shift, glyph_pixels.data(), w, h);
    // Neighbouring glyphs may share a pixel: their coverage adds up.
    for (int y = std::max(p.top, 0); y < std::min(p.bottom, height_); ++y) {
      for (int x = p.left; x < p.right; ++x) {
        std::uint8_t& cell =
            coverage_[static_cast<std::size_t>(y) * static_cast<std::size_t>(columns_) +
                      static_cast<std::size_t>(x - left_)];
        const int sum =
            cell + glyph_pixels[static_cast<std::size_t>(y - p.top) * static_cast<std::size_t>(w) +
                                static_cast<std::size_t>(x - p.left)];
        cell = static_cast<std::uint8_t>(std::min(sum, 255));
      }
    }
  }
}

std::vector<std::string> TextLine::Wrap(std::string_view text, float em_pixels, int width) {
  const FontFace& face = FontFace::Serif();
  const float scale = face.ScaleForEm(em_pixels);
  const std::vector<CodePoint> points = CodePoints(text);
  const std::size_t count = points.size();
  const auto is_space = [&](std::size_t i) { return points[i].value == U' '; };
  std::vector<std::string> lines;
  const auto emit = [&](std::size_t first, std::size_t end) {
    while (end > first && is_space(end - 1)) --end;
    lines.emplace_back(text.substr(points[first].begin, points[end - 1].end - points[first].begin));
  };

  std::size_t first = 0;
  while (first < count) {
    if (is_space(first)) {
      ++first;
      continue;
    }
    // The pen runs as in the constructor, from the line's first character, so that each line
    // comes out exactly as wide as measured here.
    float pen = 0;
    int previous = 0;
    std::size_t space = 0;  // the last space on the line; 0 while there is none
    std::size_t i = first;
    for (; i < count; ++i) {
      const int glyph = face.Glyph(points[i].value);
      float next = pen;
      if (previous != 0) next += static_cast<float>(face.Kerning(previous, glyph)) * scale;
      next += static_cast<float>(face.Advance(glyph)) * scale;
      if (is_space(i)) {
        space = i;
      } else if (std::ceil(next) > static_cast<float>(width)) {
        break;
      }
      pen = next;
      previous = glyph;
    }
    if (i == count) {
      emit(first, count);
      break;
    }
    // At the last space; a word longer than the line is cut where the line is full, after at
    // least one character.
    const std::size_t end = space != 0 ? space : std::max(i, first + 1);
    emit(first, end);
    first = end;
  }
  return lines;
}

int TextLine::Measure(std::string_view text, float em_pixels) {
  const FontFace& face = FontFace::Serif();
  const float scale = face.ScaleForEm(em_pixels);
  float pen = 0;
  int previous = 0;
  for (const CodePoint& point : CodePoints(text)) {
    const int glyph = face.Glyph(point.value);
    if (previous != 0) pen += static_cast<float>(face.Kerning(previous, glyph)) * scale;
    pen += static_cast<float>(face.Advance(glyph)) * scale;
    previous = glyph;
  }
  return static_cast<int>(std::ceil(pen));
}

int TextLine::Coverage(int x, int y) const {
  const int column = x - left_;
  if (column < 0 || column >= columns_ || y < 0 || y >= height_) return 0;
  return coverage_[static_cast<std::size_t>(y) * static_cast<std::size_t>(columns_) +
                   static_cast<std::size_t>(column)];
}

void TextLine::Paint(const PixelBuffer& band, PixelPoint origin, const PixelRect& area, Colour text,
                     Colour background) const {
  // The part of the area inside the band, in picture coordinates.
  const int left = std::max(area.left, origin.x);
  const int right = std::min(area.right, origin.x + band.width);
  const int top = std::max(area.top, origin.y);
  const int bottom = std::min(area.bottom, origin.y + band.height);
  if (left >= right || top >= bottom) return;
  // Centred by the pen's advance, as a label centres its text; a line wider than the area is cut
  // on both sides alike.
  const int box_left = area.left + (area.right - area.left - advance_) / 2 -
                       ((area.right - area.left - advance_) % 2 < 0 ? 1 : 0);
  const std::uint32_t plain = RasterSurface::ToPixel(background, band.order);
  for (int y = top; y < bottom; ++y) {
    std::uint32_t* row = band.Row(y - origin.y);
    const int line_y = y - area.top;
    for (int x = left; x < right; ++x) {
      const int c = Coverage(x - box_left, line_y);
      row[x - origin.x] = c == 0 ? plain : Blend(c, text, background, band.order);
    }
  }
}
