// Times the PNG encoder alone on the picture that vistrel-render draws for the same options,
// with the same encoder settings and the same way to the file: the yardstick for the time of
// the whole command.
//   png_encoder_timing [vistrel-render options] -o FILE [--runs N]
#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "render_command.h"
#include "render_options.h"
#include "staged_files.h"

namespace {
double CpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
}  // namespace

int main(int argc, char* argv[]) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  int runs = 5;
  if (const qsizetype at = args.indexOf("--runs"); at >= 0 && at + 1 < args.size()) {
    runs = std::max(1, args[at + 1].toInt());
    args.remove(at, 2);
  }
  const ParsedOptions parsed = ParseRenderOptions(args);
  if (!parsed.ok() || parsed.options.action != RenderOptions::Action::kRender ||
      parsed.options.output == "-") {
    std::fprintf(stderr, "png_encoder_timing: %s\n",
                 parsed.ok() ? "needs -o FILE" : parsed.error.c_str());
    return kExitRefused;
  }
  const RenderOptions& o = parsed.options;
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
    if (!to_memory.write(image)) return 1;
    memory_ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    memory_cpu_ms.push_back(CpuMs() - cpu);
    bytes = png.size();

    cpu = CpuMs();
    timer.start();
    StagedFiles file;
    QByteArray encoded;
    QBuffer to_file_buffer(&encoded);
    to_file_buffer.open(QIODevice::WriteOnly);
    QImageWriter to_file(&to_file_buffer, "png");
    if (file.Stage(o.output) || !to_file.write(image) ||
        file.Write(0, {encoded.constData(), static_cast<std::size_t>(encoded.size())}) ||
        file.CommitAll()) {
      return 1;
    }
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
