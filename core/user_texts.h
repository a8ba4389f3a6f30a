#pragma once

#include <string>
#include <string_view>

#include "pixel_buffer.h"

// Every text a user reads, in one place, so that no front end words it its own way.

inline constexpr std::string_view kApplicationTitle = "Vistrel";
inline constexpr std::string_view kHintText = "Press F1 for help";
// The browser's second hint line: a page may ask for full screen only on a click or a key.
inline constexpr std::string_view kFullScreenPromptText = "Click or press a key for full screen";

// The help failure box: the page's path, as the front end built it, is for opening by hand.
std::string HelpFailureText(std::string_view page_path);

// The notices, shown over every picture that cannot be exact on the screen.
// The desktop scales the screen by percent, leaving the picture off its pixels.
std::string ScaleNoticeText(long percent);
// The desktop does not say the screen's mode at all.
std::string UnknownModeNoticeText();
// The browser's zoom times the system's scale leaves the canvas a fraction off the pixels.
std::string BrowserZoomNoticeText(long percent);
// A pinch-zoom magnifies the page.
std::string PinchZoomNoticeText();

enum class UsagePlatform { kLinux, kWindows };
// What `vistrel --help` prints: the options of the platform's program and the key table.
std::string UsageText(UsagePlatform platform);
// What `vistrel --version` prints, newline included.
std::string VersionText(std::string_view version);
// One argument refused: the message and where to read more.
std::string RefusalText(std::string_view message);
// The refusals of `vistrel --bogus` and of `--screen` without a value.
std::string UnknownArgumentText(std::string_view argument);
std::string ScreenValueMissingText();
// The program's window could not be had from the system.
std::string WindowFailureText();
// No window system could be reached: why, in one line, as the program or the server says it.
std::string NoDisplayText(std::string_view reason);
inline constexpr std::string_view kNoDisplayVariablesReason =
    "neither DISPLAY nor WAYLAND_DISPLAY is set";

// One line of `vistrel --list-screens`, newline included.
std::string MonitorLine(int number, std::string_view name, PixelSize pixels, PixelPoint position,
                        double scale);
// `--screen` named no monitor; choices lists "1 NAME, 2 NAME" in the listing's order.
std::string NoMonitorText(std::string_view wanted, std::string_view choices);
