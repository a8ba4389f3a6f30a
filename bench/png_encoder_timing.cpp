// Times the PNG encoder alone on the picture that vistrel-render draws for the same options,
// with the same encoder settings and the same way to the file: the yardstick for the time of
// the whole command. --encoder picks others to compare it with: "qt" (QImageWriter, the encoder
// vistrel-render had before) and "stb" (stb_image_write whole, with zlib's compressor where
// there is one, else its own).
//   png_encoder_timing [vistrel-render options] -o FILE [--runs N] [--encoder own|qt|stb]
//                      [--effort N, stb's compression level, 8 unless given]
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "drawn_picture.h"
#include "png_encoder.h"
#include "render_options.h"
#include "staged_files.h"

#ifdef VISTREL_BENCH_WITH_STB
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#ifdef VISTREL_BENCH_WITH_ZLIB
#include <zlib.h>

namespace {
unsigned char* CompressWithZlib(unsigned char* data, int size, int* out_size, int quality) {
  uLongf bound = compressBound(static_cast<uLong>(size));
  auto* out = static_cast<unsigned char*>(std::malloc(bound));
  if (out == nullptr ||
      compress2(out, &bound, data, static_cast<uLong>(size), std::clamp(quality, 1, 9)) != Z_OK) {
    std::free(out);
    return nullptr;
  }
  *out_size = static_cast<int>(bound);
  return out;
}
}  // namespace
#define STBIW_ZLIB_COMPRESS CompressWithZlib
#endif
#include <stb_image_write.h>
#endif

namespace {
double CpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double WallMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Takes "--name value" out of args; fallback when it is not there.
std::string TakeOption(std::vector<std::string>& args, const std::string& name,
                       std::string fallback) {
  const auto at = std::find(args.begin(), args.end(), name);
  if (at == args.end() || at + 1 == args.end()) return fallback;
  std::string value = *(at + 1);
  args.erase(at, at + 2);
  return value;
}

// Each candidate as vistrel-render would use it: the pixels as drawn in, the whole PNG out.
bool Encode(const std::string& encoder, const PixelRows& pixels, [[maybe_unused]] int effort,
            std::string& png) {
  if (encoder == "own") {
    EncodePng(pixels, png);
    return true;
  }
  if (encoder == "qt") {
    const QImage image(pixels.pixels, pixels.width, pixels.height, pixels.stride,
                       QImage::Format_RGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) return false;
    png.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
  }
#ifdef VISTREL_BENCH_WITH_STB
  if (encoder == "stb") {
    // stb takes R, G, B in that order.
    const std::size_t row = static_cast<std::size_t>(pixels.width) * 3;
    std::vector<unsigned char> rgb(row * static_cast<std::size_t>(pixels.height));
    for (int y = 0; y < pixels.height; ++y) {
      const std::uint8_t* in = pixels.Row(y);
      unsigned char* out = rgb.data() + row * static_cast<std::size_t>(y);
      for (int x = 0; x < pixels.width; ++x, in += 4, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
    }
    stbi_write_png_compression_level = effort;
    int size = 0;
    unsigned char* encoded = stbi_write_png_to_mem(rgb.data(), static_cast<int>(row), pixels.width,
                                                   pixels.height, 3, &size);
    if (encoded == nullptr) return false;
    png.assign(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(size));
    STBIW_FREE(encoded);
    return true;
  }
#endif
  return false;
}
}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const int runs = std::max(1, std::atoi(TakeOption(args, "--runs", "5").c_str()));
  const std::string encoder = TakeOption(args, "--encoder", "own");
  const int effort = std::atoi(TakeOption(args, "--effort", "8").c_str());
  const ParsedOptions parsed = ParseRenderOptions(args);
  if (!parsed.ok() || parsed.options.action != RenderOptions::Action::kRender ||
      parsed.options.output == "-") {
    std::fprintf(stderr, "png_encoder_timing: %s\n",
                 parsed.ok() ? "needs -o FILE" : parsed.error.c_str());
    return kExitRefused;
  }
  const RenderOptions& o = parsed.options;
  DrawnPicture picture;
  if (!picture.Allocate(o.width, o.height)) return kExitNoMemory;
  picture.Draw(o.state);
  const PixelRows pixels = picture.Pixels();

  // Wall and processor time of each run, in memory and to a file beside the output.
  std::vector<double> memory_ms, memory_cpu_ms, file_ms, file_cpu_ms;
  std::size_t bytes = 0;
  for (int run = 0; run < runs; ++run) {
    std::string png;
    double cpu = CpuMs();
    double wall = WallMs();
    if (!Encode(encoder, pixels, effort, png)) {
      std::fprintf(stderr, "png_encoder_timing: encoder '%s' failed\n", encoder.c_str());
      return 1;
    }
    memory_ms.push_back(WallMs() - wall);
    memory_cpu_ms.push_back(CpuMs() - cpu);
    bytes = png.size();

    cpu = CpuMs();
    wall = WallMs();
    StagedFiles file;
    std::string encoded;
    if (file.Stage(o.output) || !Encode(encoder, pixels, effort, encoded) ||
        file.Write(0, encoded) || file.CommitAll()) {
      return 1;
    }
    file_ms.push_back(WallMs() - wall);
    file_cpu_ms.push_back(CpuMs() - cpu);
    std::printf("run %d: to memory %.0f ms (cpu %.0f ms), to file %.0f ms (cpu %.0f ms)\n", run + 1,
                memory_ms.back(), memory_cpu_ms.back(), file_ms.back(), file_cpu_ms.back());
  }
  std::printf(
      "%dx%d, %zu bytes; median: to memory %.0f ms (cpu %.0f ms), to file %.0f ms (cpu %.0f ms)\n",
      o.width, o.height, bytes, Median(memory_ms), Median(memory_cpu_ms), Median(file_ms),
      Median(file_cpu_ms));
  return 0;
}
