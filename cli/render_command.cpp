#include "render_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <QSize>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "raster_surface.h"
#include "render_options.h"
#include "staged_files.h"
#include "vistrel_version.h"

namespace {
// Both exit paths of a failed run: the message and the status to leave with.
struct Failure {
  std::string message;
  int status = kExitRefused;
};

Failure CannotWrite(const FileError& error) {
  return Failure{"cannot write '" + error.path + "': " + error.reason};
}

// Screen and window are the image: the window covers the screen it shows the picture on.
void Paint(QImage& image, const PatternState& state) {
  const PixelSize size{image.width(), image.height()};
  RasterSurface surface(size);
  surface.Bind(PixelBuffer{image.bits(), static_cast<std::ptrdiff_t>(image.bytesPerLine()),
                           size.width, size.height, ChannelOrder::kBgra});
  ReDraw(state, surface);
}

std::string_view View(const QByteArray& bytes) {
  return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Writes all of bytes to an open descriptor; false with errno set when it cannot.
bool WriteAll(int descriptor, const QByteArray& bytes) {
  std::string_view rest = View(bytes);
  while (!rest.empty()) {
    const ssize_t written = write(descriptor, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Each picture is drawn into one reused image and encoded in memory, so that a failed write is
// the system's own error and nothing of the encoder's.
class Renderer {
 public:
  Renderer(int width, int height) : size_(width, height) {}

  std::optional<Failure> Encode(const PatternState& state, QByteArray& png) {
    if (image_.isNull()) {
      image_ = QImage(size_, QImage::Format_RGB32);
      if (image_.isNull()) {
        return Failure{"not enough memory for a " + std::to_string(size_.width()) + "x" +
                           std::to_string(size_.height()) + " picture",
                       kExitNoMemory};
      }
    }
    Paint(image_, state);
    png.clear();
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image_)) {
      return Failure{"cannot encode the PNG: " + writer.errorString().toStdString()};
    }
    return std::nullopt;
  }

 private:
  QSize size_;
  QImage image_;
};

// Standard output, a device or a pipe: written in place, once the PNG is complete. what names it
// in a message: "to standard output", "'/dev/sdb'".
std::optional<Failure> ToStream(Renderer& renderer, int descriptor, const std::string& what,
                                const PatternState& state) {
  if (isatty(descriptor)) {
    return Failure{"will not write a PNG to a terminal: redirect standard output or use -o FILE"};
  }
  QByteArray png;
  if (std::optional<Failure> failure = renderer.Encode(state, png)) return failure;
  if (!WriteAll(descriptor, png)) {
    return Failure{"cannot write " + what + ": " + std::strerror(errno)};
  }
  return std::nullopt;
}

std::optional<Failure> ToFile(Renderer& renderer, const std::string& path,
                              const PatternState& state) {
  // A device or a pipe cannot be replaced by a renamed file (that would turn /dev/null into a
  // regular file).
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) return CannotWrite({path, std::strerror(errno)});
    std::optional<Failure> failure = ToStream(renderer, descriptor, "'" + path + "'", state);
    if (close(descriptor) != 0 && !failure) return CannotWrite({path, std::strerror(errno)});
    return failure;
  }
  // Staged before drawing, so that an unwritable place is reported before any time is spent.
  StagedFiles file;
  if (std::optional<FileError> error = file.Stage(path)) return CannotWrite(*error);
  QByteArray png;
  if (std::optional<Failure> failure = renderer.Encode(state, png)) return failure;
  if (std::optional<FileError> error = file.Write(0, View(png))) return CannotWrite(*error);
  if (std::optional<FileError> error = file.CommitAll()) return CannotWrite(*error);
  return std::nullopt;
}

// Makes directory and the missing ones above it; made lists those it made, outermost first.
std::optional<std::string> MakeDirectories(const std::string& directory,
                                           std::vector<std::string>& made) {
  for (std::size_t end = 0; end != std::string::npos;) {
    end = directory.find('/', end + 1);
    const std::string path = directory.substr(0, end);
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
      // What mkdir itself would say.
      if (!S_ISDIR(info.st_mode)) return std::strerror(end == std::string::npos ? EEXIST : ENOTDIR);
      continue;
    }
    if (mkdir(path.c_str(), 0777) != 0) return std::strerror(errno);
    made.push_back(path);
  }
  return std::nullopt;
}

// The whole set or nothing: every picture is written beside its name before any is renamed.
std::optional<Failure> ToDirectory(Renderer& renderer, const std::string& directory,
                                   const std::vector<NamedPicture>& pictures) {
  StagedFiles files;
  for (const NamedPicture& picture : pictures) {
    const std::string path = directory + (directory.ends_with('/') ? "" : "/") + picture.file_name;
    if (std::optional<FileError> error = files.Stage(path)) return CannotWrite(*error);
  }
  QByteArray png;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    if (std::optional<Failure> failure = renderer.Encode(pictures[i].state, png)) return failure;
    if (std::optional<FileError> error = files.Write(i, View(png))) return CannotWrite(*error);
  }
  if (std::optional<FileError> error = files.CommitAll()) return CannotWrite(*error);
  return std::nullopt;
}

std::optional<Failure> Run(const RenderOptions& options, std::FILE* out) {
  Renderer renderer(options.width, options.height);
  if (options.action == RenderOptions::Action::kRender) {
    if (options.output == "-") {
      std::fflush(out);
      return ToStream(renderer, fileno(out), "to standard output", options.state);
    }
    return ToFile(renderer, options.output, options.state);
  }

  std::vector<std::string> made;
  if (std::optional<std::string> reason = MakeDirectories(options.output, made)) {
    return Failure{"cannot make the directory '" + options.output + "': " + *reason};
  }
  std::optional<Failure> failure = ToDirectory(
      renderer, options.output, AllPictures(options.state.GridCount, options.state.PenWidth));
  // Nothing written: the directories made for the set go too.
  if (failure) {
    for (auto directory = made.rbegin(); directory != made.rend(); ++directory) {
      rmdir(directory->c_str());
    }
  }
  return failure;
}

void PrintError(std::FILE* err, std::string_view message) {
  std::fprintf(err, "vistrel-render: %.*s\n", static_cast<int>(message.size()), message.data());
}
}  // namespace

QImage RenderPicture(int width, int height, const PatternState& state) {
  QImage image = QImage(QSize(width, height), QImage::Format_RGB32);
  if (!image.isNull()) Paint(image, state);
  return image;
}

int RunRenderCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  QStringList arguments;
  for (const std::string& arg : args) arguments << QString::fromLocal8Bit(arg);
  const ParsedOptions parsed = ParseRenderOptions(arguments);
  if (!parsed.ok()) {
    PrintError(err, parsed.error);
    return kExitRefused;
  }
  switch (parsed.options.action) {
    case RenderOptions::Action::kHelp:
      std::fputs(RenderHelpText().c_str(), out);
      return 0;
    case RenderOptions::Action::kVersion:
      std::fprintf(out, "vistrel-render %s\n", kVistrelVersion);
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
