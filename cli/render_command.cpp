#include "render_command.h"

#include <exception>
#include <new>
#include <optional>
#include <string_view>

#include "drawn_picture.h"
#include "png_encoder.h"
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

// Each picture is drawn into one reused buffer and encoded in memory, so that a failed write is
// the system's own error and nothing of the encoder's.
class Renderer {
 public:
  explicit Renderer(const RenderOptions& options) : width_(options.width), height_(options.height) {
    picture_.SetHint(options.hint, options.scale);
    picture_.SetHelpFailure(options.help_failure);
  }

  std::optional<Failure> Encode(const PatternState& state, std::string& png) {
    try {
      if (!allocated_) {
        if (!picture_.Allocate(width_, height_)) throw std::bad_alloc();
        allocated_ = true;
      }
      picture_.Draw(state);
      EncodePng(picture_.Pixels(), png);
    } catch (const std::bad_alloc&) {
      return Failure{"not enough memory for a " + std::to_string(width_) + "x" +
                         std::to_string(height_) + " picture",
                     kExitNoMemory};
    } catch (const std::exception& error) {
      return Failure{std::string("cannot encode the PNG: ") + error.what()};
    }
    return std::nullopt;
  }

 private:
  int width_;
  int height_;
  bool allocated_ = false;
  DrawnPicture picture_;
};

// Standard output, a device or a pipe: written in place, once the PNG is complete. what names it
// in a message: "to standard output", "'/dev/sdb'".
std::optional<Failure> ToStream(Renderer& renderer, InPlaceFile& file, const std::string& what,
                                const PatternState& state) {
  if (file.IsTerminal()) {
    return Failure{"will not write a PNG to a terminal: redirect standard output or use -o FILE"};
  }
  std::string png;
  if (std::optional<Failure> failure = renderer.Encode(state, png)) return failure;
  if (std::optional<std::string> reason = file.Write(png)) {
    return Failure{"cannot write " + what + ": " + *reason};
  }
  return std::nullopt;
}

std::optional<Failure> ToFile(Renderer& renderer, const std::string& path,
                              const PatternState& state) {
  if (InPlaceFile::IsDeviceOrPipe(path)) {
    InPlaceFile file;
    if (std::optional<std::string> reason = file.Open(path)) return CannotWrite({path, *reason});
    std::optional<Failure> failure = ToStream(renderer, file, "'" + path + "'", state);
    const std::optional<std::string> reason = file.Close();
    if (reason && !failure) return CannotWrite({path, *reason});
    return failure;
  }
  // Staged before drawing, so that an unwritable place is reported before any time is spent.
  StagedFiles file;
  if (std::optional<FileError> error = file.Stage(path)) return CannotWrite(*error);
  std::string png;
  if (std::optional<Failure> failure = renderer.Encode(state, png)) return failure;
  if (std::optional<FileError> error = file.Write(0, png)) return CannotWrite(*error);
  if (std::optional<FileError> error = file.CommitAll()) return CannotWrite(*error);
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
  std::string png;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    if (std::optional<Failure> failure = renderer.Encode(pictures[i].state, png)) return failure;
    if (std::optional<FileError> error = files.Write(i, png)) return CannotWrite(*error);
  }
  if (std::optional<FileError> error = files.CommitAll()) return CannotWrite(*error);
  return std::nullopt;
}

std::optional<Failure> Run(const RenderOptions& options, std::FILE* out) {
  Renderer renderer(options);
  if (options.action == RenderOptions::Action::kRender) {
    if (options.output == "-") {
      InPlaceFile standard_output(out);
      return ToStream(renderer, standard_output, "to standard output", options.state);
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
  if (failure) RemoveDirectories(made);
  return failure;
}

void PrintError(std::FILE* err, std::string_view message) {
  std::fprintf(err, "vistrel-render: %.*s\n", static_cast<int>(message.size()), message.data());
}
}  // namespace

int RunRenderCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const ParsedOptions parsed = ParseRenderOptions(args);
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
