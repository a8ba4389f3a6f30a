// The X11 presenter against a real X server: what reaches the window, read back with GetImage,
// for whole pictures sent as rectangles and text or as bands, partial areas, uncovered areas and
// servers it cannot use.
#include "x11_shm_presenter.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QImage>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pattern_state.h"
#include "qimage_pixels.h"
#include "raster_surface.h"
#include "xvfb_server.h"

namespace {

// Every pixel tells where it is, so a band painted or sent at the wrong place shows.
QImage Picture(QSize size, int seed) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      line[x] =
          qRgb((x + seed) & 0xFF, (y * 3 + seed) & 0xFF, ((x >> 8) * 16 + (y >> 8) + seed) & 0xFF);
    }
  }
  return image;
}

// Paints bands from a finished picture and remembers every band asked for.
struct FinishedPicture {
  QImage picture;
  std::vector<QRect> bands;

  PictureSource Paint() {
    return {[this](QImage& band, QPoint origin) {
      bands.emplace_back(origin, band.size());
      for (int row = 0; row < band.height(); ++row) {
        std::memcpy(
            band.scanLine(row),
            picture.constScanLine(origin.y() + row) + static_cast<qsizetype>(origin.x()) * 4,
            static_cast<std::size_t>(band.width()) * 4);
      }
    }, {}, {}};
  }
};

class XWindow {
 public:
  XWindow(const XvfbOptions& options, QSize size) : server_(options), size_(size) {
    connection_ = xcb_connect(server_.Display().c_str(), nullptr);
    if (xcb_connection_has_error(connection_)) throw std::runtime_error("no X connection");
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    // Black underneath, as the program's window is: an area the server uncovers turns black.
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0,
                      static_cast<std::uint16_t>(size.width()),
                      static_cast<std::uint16_t>(size.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection_, window_);
    Sync();
  }
  ~XWindow() { xcb_disconnect(connection_); }
  XWindow(const XWindow&) = delete;
  XWindow& operator=(const XWindow&) = delete;

  std::unique_ptr<X11ShmPresenter> Presenter(ShmStripLayout layout = {}) {
    return X11ShmPresenter::Create(
        connection_, [this] { return window_; }, [this] { return size_; }, layout);
  }

  void Resize(QSize size) {
    size_ = size;
    const std::uint32_t values[] = {static_cast<std::uint32_t>(size.width()),
                                    static_cast<std::uint32_t>(size.height())};
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    Sync();
  }

  // The server repaints the area with the window's black background.
  void Clear() {
    xcb_clear_area(connection_, 0, window_, 0, 0, 0, 0);
    Sync();
  }

  // The window's pixels as the server holds them.
  QImage Contents() {
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(connection_,
                            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, 0, 0,
                                          static_cast<std::uint16_t>(size_.width()),
                                          static_cast<std::uint16_t>(size_.height()), ~0U),
                            nullptr);
    if (reply == nullptr) return {};
    QImage image(size_, QImage::Format_RGB32);
    const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply));
    for (int y = 0; y < size_.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < size_.width(); ++x) {
        line[x] = 0xFF000000U | (data[static_cast<std::size_t>(y * size_.width() + x)] & 0xFFFFFFU);
      }
    }
    std::free(reply);
    return image;
  }

 private:
  void Sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  XvfbServer server_;
  QSize size_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = 0;
};

// Pixels where `actual` differs from `expected`, with the first one named.
::testing::AssertionResult SamePixels(const QImage& actual, const QImage& expected) {
  if (actual.size() != expected.size()) return ::testing::AssertionFailure() << "sizes differ";
  int differ = 0;
  QPoint first;
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      if ((actual.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF)) {
        if (differ++ == 0) first = QPoint(x, y);
      }
    }
  }
  if (differ == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << differ << " pixels differ, the first at " << first.x() << "," << first.y() << ": "
         << std::hex << actual.pixel(first) << " instead of " << expected.pixel(first);
}

// `base` with `over` in `area`.
QImage Composed(const QImage& base, const QImage& over, const QRegion& area) {
  QImage out = base.copy();
  for (const QRect& r : area) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) out.setPixel(x, y, over.pixel(x, y));
    }
  }
  return out;
}

const QSize kSize(640, 400);

struct LayoutCase {
  const char* name;
  ShmStripLayout layout;
};

class StripLayouts : public ::testing::TestWithParam<LayoutCase> {};

// Strips of one row each reused at once, several in turn, and a strip taller than the picture:
// the window shows exactly the picture, and no band is bigger than a strip.
TEST_P(StripLayouts, WholePicturesReachTheWindowExactlyBandByBand) {
  XWindow window(XvfbOptions::Screen(kSize.width(), kSize.height()), kSize);
  auto presenter = window.Presenter(GetParam().layout);
  ASSERT_NE(presenter, nullptr);
  EXPECT_EQ(presenter->PictureSize(), kSize);
  const int rows =
      GetParam().layout.rows > 0
          ? GetParam().layout.rows
          : (kSize.height() + ShmStripLayout::kBandsPerFrame - 1) / ShmStripLayout::kBandsPerFrame;
  EXPECT_EQ(presenter->StripPixels(), kSize.width() * rows);
  // Pictures in turn, so that a strip painted again before the server has read it shows.
  for (int seed : {0, 101, 57}) {
    FinishedPicture source{Picture(kSize, seed), {}};
    presenter->Present(QRect(QPoint(0, 0), kSize), source.Paint());
    ASSERT_TRUE(SamePixels(window.Contents(), source.picture)) << "picture " << seed;
    for (const QRect& band : source.bands) {
      EXPECT_LE(band.width() * band.height(), presenter->StripPixels());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(X11ShmPresenter, StripLayouts,
                         ::testing::Values(LayoutCase{"OneRowOneStrip", {1, 1}},
                                           LayoutCase{"OddRowsTwoStrips", {7, 2}},
                                           LayoutCase{"Default", {}},
                                           LayoutCase{"ThreeStrips", {16, 3}},
                                           LayoutCase{"TallerThanPicture", {1000, 1}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A dirty area of separate rectangles, across band boundaries and on the last row: only they
// change on screen, and only bands that hold some of them are painted.
TEST(X11ShmPresenter, PartialAreasChangeOnlyThemselves) {
  XWindow window(XvfbOptions::Screen(kSize.width(), kSize.height()), kSize);
  auto presenter = window.Presenter({16, 2});
  ASSERT_NE(presenter, nullptr);
  FinishedPicture first{Picture(kSize, 0), {}};
  presenter->Present(QRect(QPoint(0, 0), kSize), first.Paint());

  QRegion dirty;
  dirty += QRect(10, 5, 50, 80);
  dirty += QRect(200, 150, 300, 3);
  dirty += QRect(0, kSize.height() - 1, kSize.width(), 1);
  FinishedPicture second{Picture(kSize, 77), {}};
  // Beyond the picture: ignored, not sent.
  presenter->Present(dirty + QRect(600, 380, 100, 100), second.Paint());
  dirty += QRect(600, 380, 40, 20);
  EXPECT_TRUE(SamePixels(window.Contents(), Composed(first.picture, second.picture, dirty)));
  for (const QRect& band : second.bands) {
    EXPECT_TRUE(dirty.intersects(band)) << "band at row " << band.y() << " holds nothing dirty";
    EXPECT_TRUE(QRect(QPoint(0, 0), kSize).contains(band));
  }
}

// Uncovered parts come back from the painter alone: the presenter has no copy to show.
TEST(X11ShmPresenter, RestorePaintsTheUncoveredAreaAgain) {
  XWindow window(XvfbOptions::Screen(kSize.width(), kSize.height()), kSize);
  auto presenter = window.Presenter();
  ASSERT_NE(presenter, nullptr);
  FinishedPicture source{Picture(kSize, 9), {}};
  presenter->Present(QRect(QPoint(0, 0), kSize), source.Paint());
  window.Clear();

  QImage black(kSize, QImage::Format_RGB32);
  black.fill(Qt::black);
  const QRegion exposed = QRegion(0, 0, 300, 120) + QRegion(250, 300, 390, 100);
  source.bands.clear();
  presenter->Restore(exposed, source.Paint());
  EXPECT_TRUE(SamePixels(window.Contents(), Composed(black, source.picture, exposed)));
  EXPECT_FALSE(source.bands.empty());
}

// A bigger screen after a change of mode needs bigger strips; a smaller one keeps them.
TEST(X11ShmPresenter, FollowsTheWindowWhenItGrowsAndShrinks) {
  XWindow window(XvfbOptions::Screen(1024, 768), QSize(300, 200));
  auto presenter = window.Presenter();
  ASSERT_NE(presenter, nullptr);
  for (const QSize size : {QSize(1024, 768), QSize(200, 500)}) {
    window.Resize(size);
    FinishedPicture source{Picture(size, size.width()), {}};
    presenter->Present(QRect(QPoint(0, 0), size), source.Paint());
    EXPECT_TRUE(SamePixels(window.Contents(), source.picture)) << size.width();
    EXPECT_GE(presenter->StripPixels(), 1024 * 768 / ShmStripLayout::kBandsPerFrame);
  }
}

struct ServerCase {
  const char* name;
  int depth;
  std::vector<std::string> extra_args;
  bool usable;
};

class Servers : public ::testing::TestWithParam<ServerCase> {};

// Where the strips cannot carry the picture there is no presenter, so the caller falls back.
TEST_P(Servers, PresenterOnlyWhereSharedTrueColourPixelsWork) {
  XvfbOptions options = XvfbOptions::Screen(320, 200);
  options.depth = GetParam().depth;
  options.extra_args = GetParam().extra_args;
  XWindow window(options, QSize(320, 200));
  auto presenter = window.Presenter();
  EXPECT_EQ(presenter != nullptr, GetParam().usable);
  if (presenter) {
    FinishedPicture source{Picture(QSize(320, 200), 3), {}};
    presenter->Present(QRect(0, 0, 320, 200), source.Paint());
    EXPECT_TRUE(SamePixels(window.Contents(), source.picture));
  }
}

INSTANTIATE_TEST_SUITE_P(
    X11ShmPresenter, Servers,
    ::testing::Values(ServerCase{"TrueColour24", 24, {}, true},
                      ServerCase{"Depth16", 16, {}, false},
                      ServerCase{"NoSharedMemory", 24, {"-extension", "MIT-SHM"}, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The toolkit's switch for setups where the server cannot see our memory is honoured too.
TEST(X11ShmPresenter, NoneWhenTheToolkitIsToldNotToUseSharedMemory) {
  XWindow window(XvfbOptions::Screen(320, 200), QSize(320, 200));
  ASSERT_NE(window.Presenter(), nullptr);
  qputenv("QT_XCB_NO_MITSHM", "1");
  EXPECT_EQ(window.Presenter(), nullptr);
  qunsetenv("QT_XCB_NO_MITSHM");
}

// The patterns from the state and, over the text area, a stand-in for the hint whose every pixel
// differs from its neighbours, so the text's pixels can only have come from the bands.
struct PatternPicture {
  PatternState state;
  QRegion text;
  std::vector<QRect> bands;
  RasterSurface surface;

  PictureSource Source(QSize size) {
    return {[this, size](QImage& band, QPoint origin) {
              bands.emplace_back(origin, band.size());
              surface.SetScreenSize(PixelSizeOf(size));
              surface.Bind(PixelsOf(band), PixelPointOf(origin), PixelSizeOf(size));
              ReDraw(state, surface);
              surface.Unbind();
              const QImage marks = Picture(size, 200);
              for (const QRect& r : text.translated(-origin) & band.rect()) {
                for (int y = r.top(); y <= r.bottom(); ++y) {
                  for (int x = r.left(); x <= r.right(); ++x) {
                    band.setPixel(x, y, marks.pixel(x + origin.x(), y + origin.y()));
                  }
                }
              }
            },
            [this, size](FillSink& sink, const QRect& area) {
              surface.SetScreenSize(PixelSizeOf(size));
              surface.Bind(sink, PixelRectOf(area), PixelSizeOf(size));
              ReDraw(state, surface);
              surface.Unbind();
            },
            text};
  }

  QImage Whole(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    Source(size).Paint(image, QPoint(0, 0));
    bands.clear();
    return image;
  }
};

struct FillCase {
  const char* name;
  std::vector<int> patterns;
  std::int16_t pen;
  std::int16_t colour;
  QRegion text;
};

class FilledPictures : public ::testing::TestWithParam<FillCase> {};

// Each pattern's rectangles, one over the other, with and without text over them: the window
// shows exactly the picture, and only the text travels as pixels.
TEST_P(FilledPictures, ReachTheWindowExactlyWithOnlyTheTextAsBands) {
  const FillCase& c = GetParam();
  XWindow window(XvfbOptions::Screen(kSize.width(), kSize.height()), kSize);
  auto presenter = window.Presenter();
  ASSERT_NE(presenter, nullptr);
  PatternPicture picture;
  // A picture before, so that pixels the fills leave alone show.
  FinishedPicture before{Picture(kSize, 31), {}};
  presenter->Present(QRect(QPoint(0, 0), kSize), before.Paint());

  for (int k : c.patterns) picture.state.PatternOn.at(static_cast<std::size_t>(k)) = true;
  picture.state.PenWidth = c.pen;
  picture.state.ColourIndex = c.colour;
  picture.text = c.text;
  const QImage want = picture.Whole(kSize);
  presenter->Present(QRect(QPoint(0, 0), kSize), picture.Source(kSize));
  EXPECT_TRUE(SamePixels(window.Contents(), want));
  for (const QRect& band : picture.bands) {
    EXPECT_TRUE(c.text.contains(band)) << "a band at row " << band.y() << " beyond the text";
  }
  EXPECT_EQ(picture.bands.empty(), c.text.isEmpty());
}

// The checkerboard's tile is set once per pair of colours: a frame of another pattern between
// two of them, or the same again, leaves it right.
TEST(X11ShmPresenter, PixelCheckStaysExactFrameAfterFrame) {
  XWindow window(XvfbOptions::Screen(kSize.width(), kSize.height()), kSize);
  auto presenter = window.Presenter();
  ASSERT_NE(presenter, nullptr);
  for (int k : {7, 6, 7, 7}) {
    PatternPicture picture;
    picture.state.PatternOn.at(static_cast<std::size_t>(k)) = true;
    picture.state.ColourIndex = 12;
    const QImage want = picture.Whole(kSize);
    presenter->Present(QRect(QPoint(0, 0), kSize), picture.Source(kSize));
    ASSERT_TRUE(SamePixels(window.Contents(), want)) << "pattern " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    X11ShmPresenter, FilledPictures,
    ::testing::Values(FillCase{"Black", {}, 2, 0, {}},
                      FillCase{"GridPenOneWithHint", {3}, 1, 0, QRegion(0, 170, 640, 45)},
                      FillCase{"CirclesWithHintAndNotice", {4}, 1, 0,
                               QRegion(0, 170, 640, 45) + QRegion(0, 0, 640, 20)},
                      FillCase{"GridOverCircles", {3, 4}, 3, 0, {}},
                      FillCase{"BarsUnderGrid", {1, 2, 5}, 2, 0, QRegion(0, 399, 640, 1)},
                      FillCase{"ColourFill", {6}, 2, 7, {}},
                      // The text leaves rectangles that start on odd rows and columns.
                      FillCase{"PixelCheckAroundOddText", {7}, 2, 0, QRegion(13, 301, 517, 45)},
                      FillCase{"Gradients", {8}, 2, 0, {}},
                      FillCase{"LevelsWithHint", {9}, 2, 0, QRegion(0, 170, 640, 45)}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Parts of the window, as a hidden hint or an uncovered area leave them: rectangles change only
// those parts, and the rest keeps what was there.
TEST(X11ShmPresenter, FilledPartsChangeOnlyThemselves) {
  XWindow window(XvfbOptions::Screen(kSize.width(), kSize.height()), kSize);
  auto presenter = window.Presenter();
  ASSERT_NE(presenter, nullptr);
  FinishedPicture before{Picture(kSize, 5), {}};
  presenter->Present(QRect(QPoint(0, 0), kSize), before.Paint());

  PatternPicture picture;
  for (int k : {3, 4}) picture.state.PatternOn.at(static_cast<std::size_t>(k)) = true;
  picture.state.PenWidth = 1;
  const QImage want = picture.Whole(kSize);
  const QRegion area = QRegion(0, 170, 640, 45) + QRegion(13, 301, 517, 45);
  presenter->Restore(area, picture.Source(kSize));
  EXPECT_TRUE(SamePixels(window.Contents(), Composed(before.picture, want, area)));
  EXPECT_TRUE(picture.bands.empty());
}

}  // namespace
