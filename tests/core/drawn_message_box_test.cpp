/*
 * Lays out the help failure message as a DrawnMessageBox on pictures from full HD down to one
 * pixel, then paints it and searches the pixels. The layout tests compare the rectangles and lines
 * the box reports with the picture and with freshly measured TextLine sizes. The paint test fills
 * a PixelImage with a known colour, lets the box paint into it and finds the box and its button
 * again by colour, so layout, painting and hit testing must agree on the same half-open
 * rectangles.
 */
#include "drawn_message_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "raster_surface.h"
#include "session.h"
#include "text_overlay.h"

namespace {
const std::string kShortPath = "/opt/vistrel/Help/Index.htm";
// With no blank to break at, a text area narrower than this path has to split it mid-word.
const std::string kLongPath =
    "/home/somebody/a/rather/long/directory/without/a/single/blank/in/it/lib/vistrel/Help/"
    "Index.htm";

// Shared edges count as inside: a part may reach the border of the box, and the box that of the
// picture.
bool Inside(const PixelRect& inner, const PixelRect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// right and bottom are the first column and row outside: {10, 20, 11, 21} holds the single pixel
// 10,20.
bool Contains(const PixelRect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

int Width(const PixelRect& r) { return r.right - r.left; }
int Height(const PixelRect& r) { return r.bottom - r.top; }

// Wrapping may swallow the blank at a line break, so blanks are dropped from both sides before the
// texts are compared.
std::string Ink(std::string_view text) {
  std::string ink;
  for (const char c : text) {
    if (c != ' ') ink += c;
  }
  return ink;
}

struct GeometryCase {
  const char* name;
  PixelSize picture;
  double scale;
  std::string path;
  bool whole;  // the box fits at its full size
};

TEST(DrawnMessageBox, CentredInsideThePictureWithTheTextWithinIt) {
  const GeometryCase cases[] = {
      {"full_hd", {1920, 1080}, 1.0, kShortPath, true},
      {"full_hd_at_one_and_a_half", {1920, 1080}, 1.5, kShortPath, true},
      {"odd_size", {1921, 1081}, 1.0, kLongPath, true},
      {"small_screen", {320, 200}, 1.0, kShortPath, true},
      {"small_screen_long_path", {320, 200}, 1.0, kLongPath, true},
      {"tiny_screen_shrinks", {160, 100}, 1.0, kShortPath, false},
      {"too_tiny_even_to_shrink", {40, 30}, 2.0, kLongPath, false},
      {"one_pixel", {1, 1}, 1.0, kShortPath, false},
  };
  for (const GeometryCase& c : cases) {
    const DrawnMessageBox box(HelpFailureBox(c.path), c.picture, c.scale);
    const PixelRect picture{0, 0, c.picture.width, c.picture.height};
    const PixelRect area = box.Area();
    // Comes first because a box larger than the picture would make the differences halved below
    // negative.
    ASSERT_TRUE(Inside(area, picture)) << c.name;
    // An odd remainder leaves the extra pixel on the right or at the bottom: a box 401 wide on
    // 1920 leaves 1519, so left is 759 and 760 columns stay on the right.
    EXPECT_EQ(area.left, (c.picture.width - Width(area)) / 2) << c.name;
    EXPECT_EQ(area.top, (c.picture.height - Height(area)) / 2) << c.name;
    for (const PixelRect& part : {box.CaptionArea(), box.TextArea(), box.ButtonArea()}) {
      EXPECT_TRUE(Inside(part, area)) << c.name;
    }
    std::string joined;
    for (const std::string& line : box.Lines()) joined += line;
    EXPECT_EQ(Ink(joined), Ink(box.Text().Text)) << c.name << ": no character lost";
    // A box that had to shrink promises only what is checked above: containment, centring and the
    // complete text. Order of the parts, font size and fit hold at full size alone.
    if (!c.whole) continue;

    EXPECT_LE(box.CaptionArea().bottom, box.TextArea().top) << c.name;
    EXPECT_LE(box.TextArea().bottom, box.ButtonArea().top) << c.name;

    EXPECT_FLOAT_EQ(box.FontPixels(), EmPixels(DrawnMessageBox::kTextPoints, c.scale)) << c.name;
    int lines_height = 0;
    for (const std::string& line : box.Lines()) {
      // Measured again at the box's own font size, so a wrap computed for another size shows up as
      // a line too wide or a stack too high.
      const TextLine drawn(line, box.FontPixels());
      EXPECT_LE(drawn.Width(), Width(box.TextArea())) << c.name << ": " << line;
      lines_height += drawn.Height();
    }
    EXPECT_LE(lines_height, Height(box.TextArea())) << c.name;
    EXPECT_GE(box.Lines().size(), 2U) << c.name << ": the message is longer than a line";
  }
}

TEST(DrawnMessageBox, SizedInPointsForTheScreensDensity) {
  const DrawnMessageBox normal(HelpFailureBox(kShortPath), {1920, 1080}, 1.0);
  const DrawnMessageBox dense(HelpFailureBox(kShortPath), {1920, 1080}, 1.5);
  EXPECT_EQ(dense.Lines(), normal.Lines()) << "the same lines, only larger";
  const auto ratio = [](int a, int b) { return static_cast<double>(a) / b; };
  // Positions and sizes are whole pixels, so the ratio can miss 1.5 slightly: a width of 333 would
  // become 499 or 500, not 499.5.
  EXPECT_NEAR(ratio(Width(dense.Area()), Width(normal.Area())), 1.5, 0.05);
  EXPECT_NEAR(ratio(Height(dense.Area()), Height(normal.Area())), 1.5, 0.05);
  EXPECT_NEAR(ratio(Width(dense.ButtonArea()), Width(normal.ButtonArea())), 1.5, 0.05);
}

TEST(DrawnMessageBox, ANewPictureLaysItOutAgain) {
  DrawnMessageBox box(HelpFailureBox(kShortPath), {1920, 1080}, 1.0);
  // Nothing of the first layout may survive the change, so the result is compared with a box built
  // for the small picture from the start.
  box.SetPicture({320, 200}, 1.0);
  const DrawnMessageBox fresh(HelpFailureBox(kShortPath), {320, 200}, 1.0);
  EXPECT_EQ(box.Area(), fresh.Area());
  EXPECT_EQ(box.ButtonArea(), fresh.ButtonArea());
  EXPECT_EQ(box.Lines(), fresh.Lines());
}

// Painted over a picture of one colour: what changes is the box's area and all of it, the
// button stands where a click finds it, and every part carries its ink.
TEST(DrawnMessageBox, PaintsItsAreaOnlyAndTheButtonWhereItIsPressed) {
  // Has to differ from whatever the box paints: a pixel of this colour inside the area counts as
  // left unpainted.
  const Colour kUnder = 0x123456;
  for (const GeometryCase& c : {GeometryCase{"full_hd", {1920, 1080}, 1.0, kShortPath, true},
                                GeometryCase{"dense", {1920, 1080}, 1.5, kLongPath, true},
                                GeometryCase{"small", {320, 200}, 1.0, kLongPath, true},
                                GeometryCase{"tiny", {50, 40}, 1.0, kLongPath, false}}) {
    const DrawnMessageBox box(HelpFailureBox(c.path), c.picture, c.scale);
    PixelImage picture(c.picture);
    picture.Fill(RasterSurface::ToPixel(kUnder));
    box.Paint(picture.Buffer(), {});
    const PixelRect area = box.Area();
    const std::uint32_t button = RasterSurface::ToPixel(DrawnMessageBox::kButtonColour);
    const std::uint32_t frame = RasterSurface::ToPixel(DrawnMessageBox::kButtonFrameColour);
    // Starts inside out so that the first match sets all four edges: a lone pixel at 10,20 gives
    // {10, 20, 11, 21}. The + 1 below keeps right and bottom exclusive.
    PixelRect button_face{c.picture.width, c.picture.height, -1, -1};
    int text_ink = 0;
    int caption_ink = 0;
    for (int y = 0; y < c.picture.height; ++y) {
      for (int x = 0; x < c.picture.width; ++x) {
        const std::uint32_t p = picture.Pixel(x, y);
        // Comparing two conditions checks both directions at once: a painted pixel outside the
        // area fails, and so does an untouched one inside it.
        ASSERT_EQ(p == RasterSurface::ToPixel(kUnder), !Contains(area, x, y))
            << c.name << " at " << x << "," << y;
        // The text's antialiased edges may take the button's grey: the face is looked for
        // below the text.
        if (p == button && y >= box.TextArea().bottom) {
          button_face = {std::min(button_face.left, x), std::min(button_face.top, y),
                         std::max(button_face.right, x + 1), std::max(button_face.bottom, y + 1)};
        }
        // Dark on the face in the text, light on the bar in the caption.
        if (Contains(box.TextArea(), x, y)) text_ink += (p & 0xFF) < 0x80 ? 1 : 0;
        if (Contains(box.CaptionArea(), x, y)) caption_ink += (p & 0xFF) > 0xA0 ? 1 : 0;
      }
    }
    if (!c.whole) continue;
    // Lower bounds that show text was drawn at all; the exact counts depend on the font and its
    // antialiasing.
    EXPECT_GT(text_ink, 200) << c.name;
    EXPECT_GT(caption_ink, 20) << c.name;
    // The button's face, ringed by its frame, is the area a click presses.
    const PixelRect pressed = box.ButtonArea();
    // The frame's thickness is measured on the left side and then demanded on the other three.
    // With the button at {100, 200, 180, 224} and a ring of 1, the face must be {101, 201, 179,
    // 223}.
    const int ring = button_face.left - pressed.left;
    ASSERT_GE(ring, 1) << c.name;
    EXPECT_EQ(button_face, (PixelRect{pressed.left + ring, pressed.top + ring, pressed.right - ring,
                                      pressed.bottom - ring}))
        << c.name;
    for (int x = pressed.left; x < pressed.right; ++x) {
      EXPECT_EQ(picture.Pixel(x, pressed.top), frame) << c.name;
      EXPECT_EQ(picture.Pixel(x, pressed.bottom - 1), frame) << c.name;
    }
    // The first and last pixels of the button still press it; one column to either side or one row
    // below no longer does.
    EXPECT_TRUE(box.OnButton({pressed.left, pressed.top})) << c.name;
    EXPECT_TRUE(box.OnButton({pressed.right - 1, pressed.bottom - 1})) << c.name;
    EXPECT_FALSE(box.OnButton({pressed.left - 1, pressed.top})) << c.name;
    EXPECT_FALSE(box.OnButton({pressed.right, pressed.bottom - 1})) << c.name;
    EXPECT_FALSE(box.OnButton({pressed.left, pressed.bottom})) << c.name;
    // "OK" centred across its face: as much face left of the ink as right of it.
    int first = pressed.right;
    // Without any ink first stays at the right edge and last at -1, which the assertion after the
    // scan catches.
    int last = -1;
    for (int y = button_face.top; y < button_face.bottom; ++y) {
      for (int x = button_face.left; x < button_face.right; ++x) {
        if (picture.Pixel(x, y) != button) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
      }
    }
    ASSERT_LT(first, last) << c.name << ": the label is drawn";
    // Both gaps count whole columns of face. With the face from 101 to 179 and ink in columns 130
    // to 148, 29 are free on the left and 178 - 148 = 30 on the right. The tolerance of 3 leaves
    // room for rounding and for the letters' own side bearings.
    EXPECT_LE(std::abs((first - button_face.left) - (button_face.right - 1 - last)), 3) << c.name;
  }
}
}  // namespace
