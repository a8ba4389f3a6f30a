#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

inline constexpr int kUsageErrorStatus = 2;

enum class InfoRequest { kNone, kHelp, kVersion };

struct AppOptions {
  InfoRequest info = InfoRequest::kNone;
  std::optional<std::wstring> screen;  // --screen: a monitor's name or number
  bool list_screens = false;
};

// The arguments after the program's name. An argument that is not ours gives the one-line
// refusal (UTF-8) instead of the options.
std::variant<AppOptions, std::string> ReadAppOptions(const std::vector<std::wstring>& args);
