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
// refusal instead of the options.
std::variant<AppOptions, std::wstring> ReadAppOptions(const std::vector<std::wstring>& args);

std::wstring UsageText();
std::wstring VersionText();
