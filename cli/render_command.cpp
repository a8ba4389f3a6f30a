#include "render_command.h"

#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QSize>
#include <optional>
#include <string_view>

#include "raster_surface.h"
#include "render_options.h"

#ifndef VISTREL_VERSION
#error "VISTREL_VERSION must be defined by the build"
#endif

namespace {
constexpr int kBadUsage = 2;
constexpr int kNoMemory = 1;

// Both exit paths of a failed run: the message and the status to leave with.
struct Failure {
  std::string message;
  int status = kBadUsage;
};

QString FromArgument(const std::string& text) { return QFile::decodeName(text.c_str()); }
std::string ToMessage(const QString& text) { return text.toLocal8Bit().toStdString(); }

// Screen and window are the image: the window covers the screen it shows the picture on.
void Paint(QImage& image, const PatternState& state) {
  RasterSurface surface(image.size());
  surface.Bind(&image);
  ReDraw(state, surface);
}

std::string CannotWrite(const QString& path, const QString& reason) {
  return "cannot write '" + ToMessage(path) + "': " + ToMessage(reason);
}

// Rendering and the files: each picture is drawn into one reused image and written beside its
// final name, which it takes over only once it is complete.
class Renderer {
 public:
  Renderer(int width, int height) : size_(width, height) {}

  std::optional<Failure> ToFile(const QString& path, const PatternState& state) {
    const QFileInfo info(path);
    if (info.isDir()) return Failure{CannotWrite(path, "it is a directory")};
    // A device or a pipe cannot be replaced by a renamed file (that would turn /dev/null into a
    // regular file): it is written in place, and has no half-written file to leave behind.
    if (info.exists() && !info.isFile()) {
      QFile device(path);
      if (!device.open(QIODevice::WriteOnly)) {
        return Failure{CannotWrite(path, device.errorString())};
      }
      return ToDevice(device, "'" + ToMessage(path) + "'", state);
    }
    QSaveFile file(path);
    // Opened before drawing, so an unwritable place is reported before any time is spent.
    if (!file.open(QIODevice::WriteOnly)) return Failure{CannotWrite(path, file.errorString())};
    if (std::optional<Failure> failure = Draw(state)) return failure;
    QImageWriter writer(&file, "png");
    SetPngSettings(writer);
    if (!writer.write(image_)) {
      file.cancelWriting();
      return Failure{CannotWrite(path, writer.errorString())};
    }
    if (!file.commit()) return Failure{CannotWrite(path, file.errorString())};
    return std::nullopt;
  }

  std::optional<Failure> ToStream(std::FILE* out, const PatternState& state) {
    std::fflush(out);
    QFile stream;
    if (!stream.open(out, QIODevice::WriteOnly)) {
      return Failure{"cannot write to standard output: " + ToMessage(stream.errorString())};
    }
    return ToDevice(stream, "standard output", state);
  }

 private:
  // Encoded whole before the first byte goes out, so a failed encoding sends nothing.
  std::optional<Failure> ToDevice(QFile& device, const std::string& name,
                                  const PatternState& state) {
    if (isatty(device.handle())) {
      return Failure{"will not write a PNG to a terminal: redirect standard output or use -o FILE"};
    }
    if (std::optional<Failure> failure = Draw(state)) return failure;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    SetPngSettings(writer);
    if (!writer.write(image_)) {
      return Failure{"cannot encode the PNG: " + ToMessage(writer.errorString())};
    }
    if (device.write(png) != png.size() || !device.flush()) {
      return Failure{"cannot write to " + name + ": " + ToMessage(device.errorString())};
    }
    return std::nullopt;
  }

  std::optional<Failure> Draw(const PatternState& state) {
    if (image_.isNull()) {
      image_ = QImage(size_, QImage::Format_RGB32);
      if (image_.isNull()) {
        return Failure{"not enough memory for a " + std::to_string(size_.width()) + "x" +
                           std::to_string(size_.height()) + " picture",
                       kNoMemory};
      }
    }
    Paint(image_, state);
    return std::nullopt;
  }

  QSize size_;
  QImage image_;
};

std::optional<Failure> Run(const RenderOptions& options, std::FILE* out) {
  Renderer renderer(options.width, options.height);
  if (options.action == RenderOptions::Action::kRender) {
    if (options.output == "-") return renderer.ToStream(out, options.state);
    return renderer.ToFile(FromArgument(options.output), options.state);
  }

  const QString directory = FromArgument(options.output);
  if (!QDir().mkpath(directory) || !QFileInfo(directory).isDir()) {
    return Failure{"cannot make the directory '" + options.output + "'"};
  }
  for (const NamedPicture& picture : AllPictures(options.state.GridCount, options.state.PenWidth)) {
    const QString path = QDir(directory).filePath(QString::fromStdString(picture.file_name));
    if (std::optional<Failure> failure = renderer.ToFile(path, picture.state)) return failure;
  }
  return std::nullopt;
}

void PrintError(std::FILE* err, std::string_view message) {
  std::fprintf(err, "vistrel-render: %.*s\n", static_cast<int>(message.size()), message.data());
}
}  // namespace

void SetPngSettings(QImageWriter& writer) { writer.setFormat("png"); }

QImage RenderPicture(int width, int height, const PatternState& state) {
  QImage image = QImage(QSize(width, height), QImage::Format_RGB32);
  if (!image.isNull()) Paint(image, state);
  return image;
}

int RunRenderCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const ParsedOptions parsed = ParseRenderOptions(args);
  if (!parsed.ok()) {
    PrintError(err, parsed.error);
    return kBadUsage;
  }
  switch (parsed.options.action) {
    case RenderOptions::Action::kHelp:
      std::fputs(RenderHelpText().c_str(), out);
      return 0;
    case RenderOptions::Action::kVersion:
      std::fputs("vistrel-render " VISTREL_VERSION "\n", out);
      return 0;
    case RenderOptions::Action::kRender:
    case RenderOptions::Action::kAll:
      break;
  }
  if (const std::optional<Failure> failure = Run(parsed.options, out)) {
    PrintError(err, failure->message);
    return failure->status;
  }
  return 0;
}
