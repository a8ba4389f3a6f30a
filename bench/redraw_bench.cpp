// A key's frame as the program draws it, against the plainest frame: one colour filled over the
// same picture, sixteen bytes a store, the kind of floor the targets were set against. Every case
// is reported as a ratio to that floor from the same run, so the figures say how much drawing
// costs beyond touching every pixel once, whatever the machine. A memset of the picture, the
// fastest fill the C library has, is shown beside it.
//
// The frame goes the back ends' two ways, from a session that got there by the user's keys:
//   - pixels: Session::Render of the whole picture into a shared-memory buffer of its size, as
//     the Wayland back end paints its wl_shm buffer (and as the X11 back end paints text);
//   - fills: Session::RenderPatterns into a sink that batches the rectangles as the X11 back end
//     does (one batch per run of one colour, at most 4096 a batch), the program's whole part of
//     an X11 frame: the server paints the rectangles, and the window probes time that.
// And the start's own drawing: the hint's text areas rendered into packed strips, as the X11
// back end sends them through MIT-SHM.
//
// Besides Google Benchmark's own output, --table=FILE writes one line per case: size, case,
// median wall ms, its ratio to the floor, median CPU ms, its ratio, and the target ratio ("-"
// when none), separated by tabs. On a busy machine the CPU figures are the steadier ones.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fill_sink.h"
#include "pixel_buffer.h"
#include "session.h"

namespace {
struct Case {
  std::string name;
  std::vector<int> patterns;
  std::int16_t pen = kDefaultPenWidth;
  std::int16_t grid = kDefaultGridCount;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"1", {1}},
      {"1 pen10 grid60", {1}, 10, 60},
      {"2", {2}},
      {"3", {3}},
      {"4", {4}},
      {"5", {5}},
      {"6", {6}},
      {"7", {7}},
      {"8", {8}},
      {"9", {9}},
      {"1+2+3+4", {1, 2, 3, 4}},
      {"1+4+5", {1, 4, 5}},
      {"1..6", {1, 2, 3, 4, 5, 6}},
  };
  return cases;
}

// The targets hold at 3840x2160 and above, for the patterns they were set for; a full HD screen
// has none of its own.
std::string Target(const Case& c, PixelSize size) {
  if (size.width < 3840) return "-";
  if (std::any_of(c.patterns.begin(), c.patterns.end(), [](int k) { return k > 6; })) return "-";
  for (int k : c.patterns) {
    if (k == 5 || k == 6) return "1.2";
  }
  if (c.patterns.size() > 1) return "2.5";
  return c.patterns.front() == 4 ? "2.0" : "1.5";
}

std::string SizeName(PixelSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// Pixels in a file of their own, mapped shared, as the Wayland back end gets its buffers: the
// same kind of pages (no transparent huge pages) as the frame the compositor reads.
class SharedPicture {
 public:
  explicit SharedPicture(PixelSize size)
      : size_(size), bytes_(static_cast<std::size_t>(size.width) * size.height * 4) {
    const int fd = memfd_create("redraw-bench", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes_)) != 0) {
      throw std::runtime_error("no memory file for the picture");
    }
    void* memory = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (memory == MAP_FAILED) throw std::runtime_error("the picture cannot be mapped");
    pixels_ = static_cast<std::uint8_t*>(memory);
    // Touched once, so that no case pays for the first touch of its pages.
    std::memset(pixels_, 0, bytes_);
  }
  ~SharedPicture() { munmap(pixels_, bytes_); }
  SharedPicture(const SharedPicture&) = delete;
  SharedPicture& operator=(const SharedPicture&) = delete;

  PixelBuffer Buffer() const {
    return {pixels_, static_cast<std::ptrdiff_t>(size_.width) * 4, size_.width, size_.height,
            ChannelOrder::kBgra};
  }
  std::size_t Bytes() const { return bytes_; }

 private:
  PixelSize size_;
  std::size_t bytes_;
  std::uint8_t* pixels_ = nullptr;
};

// One picture per size, shared by every case of that size, so that all of them, the floor
// included, write to memory that is already mapped.
SharedPicture& PictureOf(PixelSize size) {
  static std::map<int, std::unique_ptr<SharedPicture>> pictures;
  auto& picture = pictures[size.width];
  if (!picture) picture = std::make_unique<SharedPicture>(size);
  return *picture;
}

class NoHelp final : public HelpOpener {
 public:
  std::optional<std::string> Open() override { return std::nullopt; }
};

KeyStroke Typed(char c) { return {static_cast<std::int16_t>(c), 0, static_cast<std::int16_t>(c)}; }

// The session a user has after pressing the case's keys: the patterns' digits, "+" up to the pen
// width, "]" up to the divisions, and "6" nine times in all, so that the colour is entry 9.
std::unique_ptr<Session> SessionOf(PixelSize size, const Case& c) {
  auto session = std::make_unique<Session>(MessageBoxDrawing::kInPicture);
  session->SetPicture(size, 1.0);
  session->Start();
  NoHelp help;
  PatternState expected;
  for (int k : c.patterns) {
    const int presses = k == 6 ? 9 : 1;
    for (int i = 0; i < presses; ++i) session->Key(Typed(static_cast<char>('0' + k)), help);
    expected.PatternOn.at(static_cast<std::size_t>(k)) = true;
  }
  for (int w = kDefaultPenWidth; w < c.pen; ++w) session->Key(Typed('+'), help);
  for (int g = kDefaultGridCount; g < c.grid; ++g) session->Key(Typed(']'), help);
  expected.PenWidth = c.pen;
  expected.GridCount = c.grid;
  if (expected.PatternOn[6]) expected.ColourIndex = 9;
  if (!(session->State() == expected) || !session->TextAreas().empty()) {
    std::fprintf(stderr, "redraw_bench: the keys of case %s did not give its state\n",
                 c.name.c_str());
    std::exit(1);
  }
  return session;
}

void Memset(benchmark::State& bench, PixelSize size) {
  SharedPicture& picture = PictureOf(size);
  const PixelBuffer buffer = picture.Buffer();
  int grey = 0;
  for (auto _ : bench) {
    std::memset(buffer.pixels, grey, picture.Bytes());
    std::uint8_t* pixels = buffer.pixels;
    benchmark::DoNotOptimize(pixels);
    benchmark::ClobberMemory();
    grey ^= 1;  // a different value each time, so no layer can skip a repeat
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations()) *
                          static_cast<std::int64_t>(picture.Bytes()));
}

// The floor: a colour filled the plain way, sixteen bytes a store, as QImage::fill did for the
// tables the targets come from.
using Quad = std::uint32_t __attribute__((vector_size(16), may_alias));

void QuadFill(benchmark::State& bench, PixelSize size) {
  SharedPicture& picture = PictureOf(size);
  auto* quads = reinterpret_cast<Quad*>(picture.Buffer().pixels);
  const std::size_t count = picture.Bytes() / sizeof(Quad);
  std::uint32_t pixel = 0xFF000000U;
  for (auto _ : bench) {
    const Quad value = {pixel, pixel, pixel, pixel};
    for (std::size_t i = 0; i < count; ++i) quads[i] = value;
    benchmark::DoNotOptimize(quads);
    benchmark::ClobberMemory();
    pixel ^= 0x00010101U;
  }
}

void Pixels(benchmark::State& bench, PixelSize size, const Case& c) {
  SharedPicture& picture = PictureOf(size);
  const PixelBuffer buffer = picture.Buffer();
  const std::unique_ptr<Session> session = SessionOf(size, c);
  for (auto _ : bench) {
    session->Render(buffer, {0, 0});
    std::uint8_t* pixels = buffer.pixels;
    benchmark::DoNotOptimize(pixels);
    benchmark::ClobberMemory();
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations()) *
                          static_cast<std::int64_t>(picture.Bytes()));
}

// The X11 back end's batching without its connection: rectangles of one colour gathered as the
// request's 8-byte records, sent (here: dropped) when the colour changes or the batch is full; a
// checkerboard is one rectangle of its own.
class BatchingSink final : public FillSink {
 public:
  struct Rectangle {
    std::int16_t x, y;
    std::uint16_t width, height;
  };
  static constexpr std::size_t kMaxBatch = 4096;

  void Fill(const PixelRect& area, Colour colour) override {
    if (area.left >= area.right || area.top >= area.bottom) return;
    if (colour != colour_ || !colour_set_ || pending_.size() == kMaxBatch) {
      Flush();
      colour_ = colour;
      colour_set_ = true;
    }
    pending_.push_back({static_cast<std::int16_t>(area.left), static_cast<std::int16_t>(area.top),
                        static_cast<std::uint16_t>(area.right - area.left),
                        static_cast<std::uint16_t>(area.bottom - area.top)});
    ++rectangles_;
  }
  void FillCheckerboard(const PixelRect& area, Colour, Colour) override {
    if (area.left >= area.right || area.top >= area.bottom) return;
    Flush();
    ++rectangles_;
    ++batches_;
  }
  void Flush() {
    if (pending_.empty()) return;
    auto* batch = pending_.data();
    benchmark::DoNotOptimize(batch);
    pending_.clear();
    ++batches_;
  }
  long Rectangles() const { return rectangles_; }
  long Batches() const { return batches_; }

 private:
  std::vector<Rectangle> pending_;
  Colour colour_ = 0;
  bool colour_set_ = false;
  long rectangles_ = 0;
  long batches_ = 0;
};

void Fills(benchmark::State& bench, PixelSize size, const Case& c) {
  const std::unique_ptr<Session> session = SessionOf(size, c);
  const PixelRect whole{0, 0, size.width, size.height};
  BatchingSink sink;
  for (auto _ : bench) {
    session->RenderPatterns(sink, whole);
    sink.Flush();
    benchmark::ClobberMemory();
  }
}

std::string Count(long n, const std::string& what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// What one frame of the case hands the X11 server.
std::string FillsName(PixelSize size, const Case& c) {
  const std::unique_ptr<Session> session = SessionOf(size, c);
  BatchingSink sink;
  session->RenderPatterns(sink, {0, 0, size.width, size.height});
  sink.Flush();
  return c.name + " as fills (" + Count(sink.Rectangles(), "rectangle") + " in " +
         Count(sink.Batches(), "request") + ")";
}

// The hint at the start: its text areas rendered into one packed piece of memory, area after
// area, as the X11 back end fills its MIT-SHM segment.
struct HintStrips {
  std::unique_ptr<Session> session;
  std::vector<PixelRect> areas;
  std::vector<std::uint32_t> memory;
};

HintStrips HintOf(PixelSize size) {
  HintStrips hint;
  hint.session = std::make_unique<Session>(MessageBoxDrawing::kInPicture);
  hint.session->SetPicture(size, 1.0);
  hint.session->Start();
  hint.areas = hint.session->TextAreas();
  std::size_t pixels = 0;
  for (const PixelRect& r : hint.areas) {
    pixels +=
        static_cast<std::size_t>(r.right - r.left) * static_cast<std::size_t>(r.bottom - r.top);
  }
  hint.memory.assign(pixels, 0);
  return hint;
}

void Hint(benchmark::State& bench, PixelSize size) {
  HintStrips hint = HintOf(size);
  if (hint.areas.empty()) {
    bench.SkipWithError("no hint");
    return;
  }
  for (auto _ : bench) {
    std::uint32_t* at = hint.memory.data();
    for (const PixelRect& r : hint.areas) {
      const int width = r.right - r.left;
      const int height = r.bottom - r.top;
      const PixelBuffer band{reinterpret_cast<std::uint8_t*>(at),
                             static_cast<std::ptrdiff_t>(width) * 4, width, height,
                             ChannelOrder::kBgra};
      hint.session->Render(band, {r.left, r.top});
      at += static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
    auto* strips = hint.memory.data();
    benchmark::DoNotOptimize(strips);
    benchmark::ClobberMemory();
  }
}

std::string HintName(PixelSize size) {
  const HintStrips hint = HintOf(size);
  std::string sizes;
  for (const PixelRect& r : hint.areas) {
    sizes += (sizes.empty() ? "" : ", ") + std::to_string(r.right - r.left) + "x" +
             std::to_string(r.bottom - r.top);
  }
  return "the hint's text areas alone (" + sizes + ")";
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

const std::vector<PixelSize> kSizes = {{1920, 1080}, {3840, 2160}, {7680, 4320}};

std::string MemsetName(PixelSize size) { return "memset/" + SizeName(size); }
std::string PixelsName(PixelSize size, const Case& c) {
  return "pixels/" + SizeName(size) + "/" + c.name;
}
std::string FillsBenchName(PixelSize size, const Case& c) {
  return "fills/" + SizeName(size) + "/" + c.name;
}
std::string HintBenchName(PixelSize size) { return "hint/" + SizeName(size); }
std::string FloorName(PixelSize size) { return "floor/" + SizeName(size); }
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

  for (PixelSize size : kSizes) {
    const auto add = [](const std::string& name, auto&&... args) {
      benchmark::RegisterBenchmark(name.c_str(), args...)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    };
    add(FloorName(size), QuadFill, size);
    add(MemsetName(size), Memset, size);
    for (const Case& c : Cases()) add(PixelsName(size, c), Pixels, size, c);
    for (const Case& c : Cases()) add(FillsBenchName(size, c), Fills, size, c);
    add(HintBenchName(size), Hint, size);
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
    for (PixelSize size : kSizes) {
      const TableReporter::Times floor = reporter.Median(FloorName(size));
      if (floor.wall <= 0) continue;  // filtered out
      const auto line = [&](const std::string& name, TableReporter::Times t,
                            const std::string& target) {
        if (t.wall <= 0) return;
        std::fprintf(out, "%s\t%s\t%.3f\t%.2f\t%.3f\t%.2f\t%s\n", SizeName(size).c_str(),
                     name.c_str(), t.wall, t.wall / floor.wall, t.cpu, t.cpu / floor.cpu,
                     target.c_str());
      };
      line("floor (a colour filled in 16-byte stores)", floor, "-");
      line("a memset of the picture, for scale", reporter.Median(MemsetName(size)), "-");
      for (const Case& c : Cases()) {
        line(c.name + " as pixels", reporter.Median(PixelsName(size, c)), Target(c, size));
      }
      for (const Case& c : Cases()) {
        const TableReporter::Times t = reporter.Median(FillsBenchName(size, c));
        if (t.wall > 0) line(FillsName(size, c), t, "-");
      }
      line(HintName(size), reporter.Median(HintBenchName(size)), "-");
    }
    std::fclose(out);
  }
  return 0;
}
