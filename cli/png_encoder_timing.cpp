// Times the PNG encoder alone on the picture that vistrel-render draws for the same options,
// with the same encoder settings: the yardstick for the time of the whole command.
//   png_encoder_timing [vistrel-render options] -o FILE [--runs N]
#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "render_command.h"
#include "render_options.h"

namespace {
double CpuMs() {
  timespec now{};
  // This clock adds up the time of all threads in the process, so the result can exceed the wall
  // time.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Takes a copy, so sorting leaves the caller's run order alone. Needs at least one value; an even
// count averages the middle two, so 1, 2, 4, 9 gives 3.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int runs = 5;
  // The option and its value are taken out before ParseRenderOptions sees the list. A trailing
  // --runs without a value stays in and goes to that parser.
  if (auto it = std::find(args.begin(), args.end(), "--runs");
      it != args.end() && it + 1 != args.end()) {
    // At least one run, since Median reads an element even from an empty list.
    runs = std::max(1, std::stoi(*(it + 1)));
    args.erase(it, it + 2);
  }
  const ParsedOptions parsed = ParseRenderOptions(args);
  if (!parsed.ok() || parsed.options.action != RenderOptions::Action::kRender ||
      parsed.options.output == "-") {
    std::fprintf(stderr, "png_encoder_timing: %s\n",
                 parsed.ok() ? "needs -o FILE" : parsed.error.c_str());
    return 2;
  }
  const RenderOptions& o = parsed.options;
  // Drawn once, ahead of the loop, so no run's figures include drawing.
  const QImage image = RenderPicture(o.width, o.height, o.state);

  // Wall and processor time of each run, in memory and to a file beside the output.
  std::vector<double> memory_ms, memory_cpu_ms, file_ms, file_cpu_ms;
  qint64 bytes = 0;
  for (int run = 0; run < runs; ++run) {
    QElapsedTimer timer;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    double cpu = CpuMs();
    timer.start();
    QImageWriter to_memory(&buffer, "png");
    SetPngSettings(to_memory);
    if (!to_memory.write(image)) return 1;
    memory_ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    memory_cpu_ms.push_back(CpuMs() - cpu);
    bytes = png.size();

    // QSaveFile writes to a temporary file and renames it over the output on commit, so each run
    // replaces the last one's result.
    QSaveFile file(QString::fromStdString(o.output));
    cpu = CpuMs();
    // Started before the open and read after the commit, so the file figures cover creating,
    // writing and renaming as well as encoding; the memory figures leave out opening the buffer.
    timer.start();
    if (!file.open(QIODevice::WriteOnly)) return 1;
    QImageWriter to_file(&file, "png");
    SetPngSettings(to_file);
    if (!to_file.write(image) || !file.commit()) return 1;
    file_ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    file_cpu_ms.push_back(CpuMs() - cpu);
    std::printf("run %d: to memory %.0f ms (cpu %.0f ms), to file %.0f ms (cpu %.0f ms)\n", run + 1,
                memory_ms.back(), memory_cpu_ms.back(), file_ms.back(), file_cpu_ms.back());
  }
  std::printf(
      "%dx%d, %lld bytes; median: to memory %.0f ms (cpu %.0f ms), to file %.0f ms (cpu %.0f ms)\n",
      o.width, o.height, static_cast<long long>(bytes), Median(memory_ms), Median(memory_cpu_ms),
      Median(file_ms), Median(file_cpu_ms));
  return 0;
}
