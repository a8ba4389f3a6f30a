#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pattern_state.h"

// Exit statuses besides 0: a bad option or value, or an output that cannot be written; and too
// little memory for the picture.
inline constexpr int kExitRefused = 2;
inline constexpr int kExitNoMemory = 1;

inline constexpr int kMinSide = 16;
inline constexpr int kMaxSide = 15360;
// 16K (15360x8640) in all; either way round, so portrait displays are covered too.
inline constexpr long long kMaxPixels = 15360LL * 8640LL;
inline constexpr int kDefaultWidth = 1920;
inline constexpr int kDefaultHeight = 1080;
// The densities a desktop scales a screen by, as multiples of 96 dpi.
inline constexpr double kMinScale = 0.5;
inline constexpr double kMaxScale = 4.0;

// What one run of vistrel-render is asked to do.
struct RenderOptions {
  enum class Action { kRender, kAll, kHelp, kVersion };

  Action action = Action::kRender;
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  // The picture: patterns, pen width, grid divisions and colour.
  PatternState state;
  // The PNG to write for kRender ("-" for standard output); the directory for kAll.
  std::string output;
  // The start-up hint over the picture, as the window shows it in its first 0.8 s, at the text
  // size of a screen of this density (1 is 96 dpi).
  bool hint = false;
  // The help failure box for this help page over the picture, as the session draws it for a
  // front end without a message box of its own; sized for the same density.
  std::optional<std::string> help_failure = std::nullopt;
  double scale = 1.0;

  bool operator==(const RenderOptions&) const = default;
};

struct ParsedOptions {
  RenderOptions options;
  // One line, without the program name; empty when the arguments are good.
  std::string error;

  bool ok() const { return error.empty(); }
};

// args are the arguments after the program name. Checks only the arguments themselves; whether
// the output can be written is found out when it is written. --help and --version win wherever
// they stand, even beside bad arguments.
ParsedOptions ParseRenderOptions(const std::vector<std::string>& args);

// One picture of the --all set: its file name and what it shows.
struct NamedPicture {
  std::string file_name;
  PatternState state;
};
std::vector<NamedPicture> AllPictures(std::int16_t grid_count, std::int16_t pen_width);

// A file-name friendly name for palette entry index (0..15): "black", "blue", ...
std::string_view ColourName(std::int16_t index);

std::string RenderHelpText();
