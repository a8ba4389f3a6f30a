// Real key presses through XTest, judged on the captured screen after each step.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

#include "vistrel_on_xvfb.h"

namespace e2e {
namespace {

// Empty when the screen is right, else what is wrong with it.
using ScreenCheck = std::function<std::string(const QImage&)>;

// Where line k of n lies across `size` pixels (the last on the far edge, kept on screen).
double LinePosition(int k, int n, int size) {
  return std::min(static_cast<double>(k) * size / n, size - 1.0);
}

// Checks the white lines crossing a scan line: one per division plus the border, each where it
// belongs within a pixel, the inner ones exactly `pen` pixels thick.
std::string CheckLines(const std::vector<Run>& runs, int n, int size, int pen, const char* what) {
  std::ostringstream error;
  if (n == 0) {
    if (!runs.empty()) error << what << ": none expected, found one at " << runs.front().start;
    return error.str();
  }
  if (runs.size() != static_cast<std::size_t>(n) + 1) {
    error << what << ": " << runs.size() << " lines for " << n << " divisions";
    return error.str();
  }
  for (int k = 0; k <= n; ++k) {
    const Run& run = runs[static_cast<std::size_t>(k)];
    const double centre = run.start + (run.length - 1) / 2.0;
    if (std::abs(centre - LinePosition(k, n, size)) > pen / 2.0 + 1.0) {
      error << what << " " << k << " of " << n << " at " << run.start << "+" << run.length
            << ", expected about " << LinePosition(k, n, size);
      return error.str();
    }
    if (k > 0 && k < n && run.length != pen) {
      error << what << " " << k << " is " << run.length << " pixels thick, expected " << pen;
      return error.str();
    }
  }
  if (runs.front().start != 0 || runs.back().End() != size) {
    error << what << ": the borders do not reach both edges";
  }
  return error.str();
}

// Rows (horizontal lines) at multiples of H / rows, columns at multiples of W / columns, each
// across the whole screen, and nothing else: every other pixel black.
ScreenCheck Grid(int rows, int columns, int pen) {
  return [=](const QImage& s) -> std::string {
    const int w = s.width();
    const int h = s.height();
    // Scan lines through the middle of the first cell cross only the other direction's lines.
    const int scan_x = columns > 0 ? w / columns / 2 : w / 2;
    const int scan_y = rows > 0 ? h / rows / 2 : h / 2;
    const std::vector<Run> row_runs = WhiteRunsInColumn(s, scan_x);
    const std::vector<Run> column_runs = WhiteRunsInRow(s, scan_y);
    std::string error = CheckLines(row_runs, rows, h, pen, "row");
    if (error.empty()) error = CheckLines(column_runs, columns, w, pen, "column");
    if (!error.empty()) return error;

    std::vector<char> on_row(static_cast<std::size_t>(h)), on_column(static_cast<std::size_t>(w));
    for (const Run& r : row_runs) {
      for (int y = r.start; y < r.End(); ++y) on_row[static_cast<std::size_t>(y)] = true;
    }
    for (const Run& r : column_runs) {
      for (int x = r.start; x < r.End(); ++x) on_column[static_cast<std::size_t>(x)] = true;
    }
    for (int y = 0; y < h; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(s.constScanLine(y));
      for (int x = 0; x < w; ++x) {
        const bool line_here =
            on_row[static_cast<std::size_t>(y)] || on_column[static_cast<std::size_t>(x)];
        if (line[x] != (line_here ? kWhite : kBlack)) {
          std::ostringstream out;
          out << "pixel (" << x << ", " << y << ") should be " << (line_here ? "white" : "black");
          return out.str();
        }
      }
    }
    return {};
  };
}

// White within a pixel of `at` along the scan line; the thickness of the run found there.
int WhiteNear(const std::function<QRgb(int)>& pixel, double at, int size) {
  const int centre = static_cast<int>(std::floor(at));
  for (int p = std::max(0, centre - 2); p <= std::min(size - 1, centre + 1); ++p) {
    if (pixel(p) != kWhite) continue;
    int first = p;
    int last = p;
    while (first > 0 && pixel(first - 1) == kWhite) --first;
    while (last < size - 1 && pixel(last + 1) == kWhite) ++last;
    return last - first + 1;
  }
  return 0;
}

// Fifty circles about the centre, a radius step of H / 100; thirty about each quarter's centre,
// a step of H / 160; all one pixel wide whatever the pen. Checked where they cross the
// horizontal (and for the large set the vertical) through their centres; `grid_columns` says
// where grid lines also cross, so that the width is only judged away from them.
ScreenCheck Circles(int grid_columns) {
  return [=](const QImage& s) -> std::string {
    const int w = s.width();
    const int h = s.height();
    const auto near_grid_column = [&](double x) {
      for (int k = 0; k <= grid_columns; ++k) {
        if (std::abs(x - LinePosition(k, grid_columns, w)) < 8) return true;
      }
      return false;
    };
    std::ostringstream error;
    const double cx = w / 2.0;
    const double cy = h / 2.0;
    const int centre_row = h / 2;
    const int centre_column = w / 2;
    const auto along_row = [&](int y) { return [&s, y](int x) { return s.pixel(x, y); }; };
    const auto along_column = [&](int x) { return [&s, x](int y) { return s.pixel(x, y); }; };
    for (int i = 1; i <= 50; ++i) {
      const double r = i * h / 100.0;
      for (const double x : {cx - r, cx + r}) {
        const int thickness = WhiteNear(along_row(centre_row), x, w);
        if (thickness == 0) {
          error << "large circle " << i << " missing at x = " << x;
          return error.str();
        }
        if (thickness > 2 && !near_grid_column(x)) {
          error << "large circle " << i << " is " << thickness << " pixels wide at x = " << x;
          return error.str();
        }
      }
      for (const double y : {cy - r, cy + r}) {
        if (WhiteNear(along_column(centre_column), y, h) == 0) {
          error << "large circle " << i << " missing at y = " << y;
          return error.str();
        }
      }
    }
    for (const double qx : {w / 4.0, 3 * w / 4.0}) {
      for (const double qy : {h / 4.0, 3 * h / 4.0}) {
        for (int i = 1; i <= 30; ++i) {
          const double r = i * h / 160.0;
          for (const double x : {qx - r, qx + r}) {
            if (WhiteNear(along_row(static_cast<int>(qy)), x, w) == 0) {
              error << "circle " << i << " about (" << qx << ", " << qy << ") missing at x = " << x;
              return error.str();
            }
          }
        }
      }
    }
    return {};
  };
}

ScreenCheck Filled(QRgb colour) {
  return [=](const QImage& s) -> std::string {
    const std::string wrong = FirstPixelNot(s, colour);
    return wrong.empty() ? std::string() : "not one colour: " + wrong;
  };
}

struct Step {
  std::string keys;
  std::string what;
  ScreenCheck check;
};

std::vector<Step> Sequence() {
  std::vector<Step> steps = {
      {"2", "rows only", Grid(20, 0, 2)},
      {"shift+2", "rows switched off again", Filled(kBlack)},
      {"3", "columns only", Grid(0, 20, 2)},
      {"1", "the full grid", Grid(20, 20, 2)},
      {"bracketright", "21 divisions", Grid(21, 21, 2)},
      {"plus", "pen width 3", Grid(21, 21, 3)},
      {"4", "circles over the grid", Circles(21)},
      {"5", "colour bars over everything", CheckBars},
  };
  for (int i = 1; i <= 16; ++i) {
    const auto index = static_cast<std::size_t>(i % 16);
    steps.push_back({"6", "palette colour " + std::to_string(index), Filled(PaletteRgb()[index])});
  }
  return steps;
}

class KeyCommands : public ::testing::TestWithParam<ScreenSize> {};

TEST_P(KeyCommands, EachKeyGivesItsPictureAndQEnds) {
  const std::string size = GetParam().Name();
  VistrelOnXvfb v(XvfbOptions::Screen(GetParam().width, GetParam().height));
  ASSERT_FALSE(v.Start().isNull());

  int number = 0;
  for (const Step& step : Sequence()) {
    ++number;
    SCOPED_TRACE("step " + std::to_string(number) + ", key " + step.keys + ": " + step.what);
    v.x.Key(step.keys);
    const auto shot =
        v.x.CaptureUntil([&](const QImage& s) { return step.check(s).empty(); }, kStepTimeout);
    ASSERT_TRUE(shot.met) << step.check(shot.image) << "; screen saved to "
                          << SaveScreenshot(shot.image,
                                            "keys-" + size + "-step-" + std::to_string(number));
    ASSERT_TRUE(v.app->Running());
  }

  v.x.Key("q");
  const auto status = v.app->WaitFor(kStepTimeout);
  ASSERT_TRUE(status.has_value()) << "still running after q";
  EXPECT_TRUE(status->ExitedWith(0)) << *status;
}

INSTANTIATE_TEST_SUITE_P(Screens, KeyCommands,
                         ::testing::Values(ScreenSize{1920, 1080}, ScreenSize{1024, 768}),
                         [](const auto& p) { return p.param.Name(); });

}  // namespace
}  // namespace e2e
