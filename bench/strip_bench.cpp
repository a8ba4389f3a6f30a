// The X11 strip presenter's whole-frame present on Xvfb, for strip heights and counts: from the
// first band painted to the server having read the last one. Small strips stay in the cache
// while they are painted and read; big ones need fewer puts and round trips. Runs interleaved,
// medians reported; our CPU time beside the wall clock.
//
// Each frame is the grid and the circles (patterns 1 to 4), drawn band by band as the window
// draws them, or with --fill a plain fill of each band (the floor).
//
// Usage: strip_bench [--repetitions N] [--fill]
// Prints one line per case: size<TAB>rows<TAB>strips<TAB>wall ms<TAB>cpu ms.
#include <xcb/xcb.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pattern_state.h"
#include "qimage_pixels.h"
#include "raster_surface.h"
#include "x11_shm_presenter.h"
#include "xvfb_server.h"

namespace {
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Case {
  ShmStripLayout layout;
  std::unique_ptr<X11ShmPresenter> presenter;
  std::vector<double> wall;
  std::vector<double> cpu;
};

int Run(int repetitions, bool fill) {
  for (const QSize size : {QSize(1920, 1080), QSize(3840, 2160)}) {
    XvfbServer server(XvfbOptions::Screen(size.width(), size.height()));
    xcb_connection_t* c = xcb_connect(server.Display().c_str(), nullptr);
    if (xcb_connection_has_error(c)) throw std::runtime_error("no X connection");
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0,
                      static_cast<std::uint16_t>(size.width()),
                      static_cast<std::uint16_t>(size.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, window);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    std::vector<Case> cases;
    for (int strips : {1, 2, 3}) {
      for (int rows : {0, 8, 16, 32, 64, 128, 256, size.height()}) {
        if (strips > 1 && rows == size.height()) continue;
        Case k{{rows, strips}, nullptr, {}, {}};
        k.presenter = X11ShmPresenter::Create(
            c, [window] { return window; }, [size] { return size; }, k.layout);
        if (!k.presenter) throw std::runtime_error("no presenter");
        cases.push_back(std::move(k));
      }
    }
    // Each frame differs from the last, as a key's would.
    int frame = 0;
    PatternState state;
    for (int k : {1, 2, 3, 4}) state.PatternOn.at(static_cast<std::size_t>(k)) = true;
    RasterSurface surface(PixelSizeOf(size));
    const PaintPicture paint = [&](QImage& band, QPoint origin) {
      if (fill) {
        band.fill(qRgb(frame & 0xFF, origin.y() & 0xFF, 0x40));
        return;
      }
      state.PenWidth = static_cast<std::int16_t>(1 + frame % 2);
      surface.Bind(PixelsOf(band), PixelPointOf(origin), PixelSizeOf(size));
      ReDraw(state, surface);
      surface.Unbind();
    };
    const QRegion whole(QRect(QPoint(0, 0), size));
    for (int rep = -2; rep < repetitions; ++rep) {
      for (Case& k : cases) {
        ++frame;
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = CpuMs();
        k.presenter->Present(whole, PictureSource{paint, {}, {}});
        k.presenter->Finish();
        const double c1 = CpuMs();
        const auto t1 = std::chrono::steady_clock::now();
        if (rep < 0) continue;  // warm-up: every strip mapped and touched
        k.wall.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        k.cpu.push_back(c1 - c0);
      }
    }
    for (Case& k : cases) {
      const int rows =
          k.layout.rows > 0 ? k.layout.rows : k.presenter->StripPixels() / size.width();
      std::printf("%dx%d\t%d%s\t%d\t%.2f\t%.2f\n", size.width(), size.height(), rows,
                  k.layout.rows > 0 ? "" : " (default)", k.layout.strips, Median(k.wall),
                  Median(k.cpu));
    }
    cases.clear();
    xcb_disconnect(c);
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  int repetitions = 15;
  bool fill = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--repetitions" && i + 1 < argc) repetitions = std::atoi(argv[++i]);
    if (arg == "--fill") fill = true;
  }
  try {
    return Run(repetitions, fill);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "strip_bench: %s\n", e.what());
    return 1;
  }
}
