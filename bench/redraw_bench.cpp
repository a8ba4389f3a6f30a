// ReDraw on the raster surface against the cheapest possible frame: one plain fill of the same
// image. Every case is reported as a ratio to that floor from the same run, so the figures say
// how much drawing costs beyond touching every pixel once, whatever the machine.
//
// Besides Google Benchmark's own output, --table=FILE writes one line per case: size, case,
// median wall ms, its ratio to the floor, median CPU ms, its ratio, and the target ratio ("-"
// when none), separated by tabs. On a busy machine the CPU figures are the steadier ones.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QSize>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pattern_state.h"
#include "qimage_pixels.h"
#include "raster_surface.h"

namespace {
struct Case {
  std::string name;
  std::vector<int> patterns;
  std::int16_t pen = kDefaultPenWidth;
  std::int16_t grid = kDefaultGridCount;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"1", {1}},           {"1 pen10 grid60", {1}, 10, 60},
      {"2", {2}},           {"3", {3}},
      {"4", {4}},           {"5", {5}},
      {"6", {6}},           {"1+2+3+4", {1, 2, 3, 4}},
      {"1+4+5", {1, 4, 5}}, {"1..6", {1, 2, 3, 4, 5, 6}},
  };
  return cases;
}

// The targets hold at 3840x2160 and above; a full HD screen has none of its own.
std::string Target(const Case& c, QSize size) {
  if (size.width() < 3840) return "-";
  for (int k : c.patterns) {
    if (k == 5 || k == 6) return "1.2";
  }
  if (c.patterns.size() > 1) return "2.5";
  return c.patterns.front() == 4 ? "2.0" : "1.5";
}

std::string SizeName(QSize size) {
  return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// One image per size, shared by every case of that size so that all of them, the floor
// included, write to memory that is already mapped.
QImage& ImageOf(QSize size) {
  static std::map<int, std::unique_ptr<QImage>> images;
  auto& image = images[size.width()];
  if (!image) {
    image = std::make_unique<QImage>(size, QImage::Format_RGB32);
    image->fill(0U);
  }
  return *image;
}

void Floor(benchmark::State& bench, QSize size) {
  QImage& image = ImageOf(size);
  unsigned pixel = 0xFF000000U;
  for (auto _ : bench) {
    image.fill(pixel);
    benchmark::DoNotOptimize(image.constBits());
    benchmark::ClobberMemory();
    pixel ^= 0x00010101U;  // a different value each time, so no layer can skip a repeat
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations()) * image.sizeInBytes());
}

void Redraw(benchmark::State& bench, QSize size, const Case& c) {
  QImage& image = ImageOf(size);
  RasterSurface surface(PixelSizeOf(size));
  surface.Bind(PixelsOf(image));
  PatternState state;
  state.PenWidth = c.pen;
  state.GridCount = c.grid;
  state.ColourIndex = 9;
  for (int k : c.patterns) state.PatternOn.at(static_cast<std::size_t>(k)) = true;
  for (auto _ : bench) {
    ReDraw(state, surface);
    benchmark::DoNotOptimize(image.constBits());
    benchmark::ClobberMemory();
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations()) * image.sizeInBytes());
}

// The X11 window's way: the frame drawn as bands of a sixteenth of its height, one after the
// other into the same band-sized strip, which stays in the cache. Its floor fills the same bands.
constexpr int kBands = 16;

QImage& StripOf(QSize size) {
  static std::map<int, std::unique_ptr<QImage>> strips;
  auto& strip = strips[size.width()];
  if (!strip) {
    strip = std::make_unique<QImage>(size.width(), (size.height() + kBands - 1) / kBands,
                                     QImage::Format_RGB32);
    strip->fill(0U);
  }
  return *strip;
}

// Calls draw(band, origin) for every band of the frame; the last band may be shorter.
template <typename Draw>
void ForEachBand(QSize size, Draw draw) {
  QImage& strip = StripOf(size);
  for (int y = 0; y < size.height(); y += strip.height()) {
    const int rows = std::min(strip.height(), size.height() - y);
    QImage band(strip.bits(), size.width(), rows, strip.bytesPerLine(), strip.format());
    draw(band, QPoint(0, y));
    benchmark::DoNotOptimize(band.constBits());
    benchmark::ClobberMemory();
  }
}

void BandFloor(benchmark::State& bench, QSize size) {
  unsigned pixel = 0xFF000000U;
  for (auto _ : bench) {
    ForEachBand(size, [&](QImage& band, QPoint) { band.fill(pixel); });
    pixel ^= 0x00010101U;
  }
}

void BandRedraw(benchmark::State& bench, QSize size, const Case& c) {
  RasterSurface surface(PixelSizeOf(size));
  PatternState state;
  state.PenWidth = c.pen;
  state.GridCount = c.grid;
  state.ColourIndex = 9;
  for (int k : c.patterns) state.PatternOn.at(static_cast<std::size_t>(k)) = true;
  for (auto _ : bench) {
    ForEachBand(size, [&](QImage& band, QPoint origin) {
      surface.Bind(PixelsOf(band), PixelPointOf(origin), PixelSizeOf(size));
      ReDraw(state, surface);
    });
  }
  surface.Unbind();
}

// Google Benchmark 1.8 replaced a run's error_occurred with skipped.
template <typename Run>
bool RunFailed(const Run& run) {
  if constexpr (requires { run.skipped; }) {
    return static_cast<bool>(run.skipped);
  } else {
    return run.error_occurred;
  }
}

// Keeps the median of every case as it is reported, for the ratio table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (RunFailed(run)) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      // Without repetitions there is no median; the single run stands in for it.
      if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
        medians_[run.run_name.function_name] = {run.GetAdjustedRealTime(),
                                                run.GetAdjustedCPUTime()};
      }
    }
  }

  struct Times {
    double wall = -1;
    double cpu = -1;
  };
  Times Median(const std::string& name) const {
    auto it = medians_.find(name);
    return it == medians_.end() ? Times{} : it->second;
  }

 private:
  std::map<std::string, Times> medians_;
};

const std::vector<QSize> kSizes = {{1920, 1080}, {3840, 2160}, {7680, 4320}};

std::string FloorName(QSize size) { return "floor/" + SizeName(size); }
std::string CaseName(QSize size, const Case& c) {
  return "ReDraw/" + SizeName(size) + "/" + c.name;
}
std::string BandFloorName(QSize size) { return "floor-bands/" + SizeName(size); }
std::string BandCaseName(QSize size, const Case& c) {
  return "ReDraw-bands/" + SizeName(size) + "/" + c.name;
}
}  // namespace

int main(int argc, char** argv) {
  const char* table_path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--table=", 8) == 0) {
      table_path = argv[i] + 8;
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  for (QSize size : kSizes) {
    benchmark::RegisterBenchmark(FloorName(size).c_str(), Floor, size)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const Case& c : Cases()) {
      benchmark::RegisterBenchmark(CaseName(size, c).c_str(), Redraw, size, c)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
    benchmark::RegisterBenchmark(BandFloorName(size).c_str(), BandFloor, size)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const Case& c : Cases()) {
      benchmark::RegisterBenchmark(BandCaseName(size, c).c_str(), BandRedraw, size, c)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }

  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  if (table_path) {
    FILE* out = std::fopen(table_path, "w");
    if (!out) {
      std::perror(table_path);
      return 1;
    }
    for (QSize size : kSizes) {
      const TableReporter::Times floor = reporter.Median(FloorName(size));
      if (floor.wall <= 0) continue;  // filtered out
      const auto line = [&](const std::string& name, TableReporter::Times t,
                            TableReporter::Times base, const std::string& target) {
        std::fprintf(out, "%s\t%s\t%.3f\t%.2f\t%.3f\t%.2f\t%s\n", SizeName(size).c_str(),
                     name.c_str(), t.wall, t.wall / base.wall, t.cpu, t.cpu / base.cpu,
                     target.c_str());
      };
      line("floor (QImage::fill)", floor, floor, "-");
      for (const Case& c : Cases()) {
        const TableReporter::Times t = reporter.Median(CaseName(size, c));
        if (t.wall > 0) line(c.name, t, floor, Target(c, size));
      }
      const TableReporter::Times band_floor = reporter.Median(BandFloorName(size));
      if (band_floor.wall <= 0) continue;
      line("floor in 16 bands", band_floor, band_floor, "-");
      for (const Case& c : Cases()) {
        const TableReporter::Times t = reporter.Median(BandCaseName(size, c));
        if (t.wall > 0) line(c.name + " in 16 bands", t, band_floor, Target(c, size));
      }
    }
    std::fclose(out);
  }
  return 0;
}
