#pragma once

#include <windows.h>

#include <string>
#include <variant>
#include <vector>

// A monitor as the user chooses it: its device name (\\.\DISPLAY1), its rectangle on the desktop
// in physical pixels (the process is DPI-aware) and its scale.
struct Monitor {
  HMONITOR handle = nullptr;
  std::wstring name;
  RECT rect{};
  double scale = 1.0;
};

std::vector<Monitor> EnumerateMonitors();

// One line per monitor, UTF-8: "1: \\.\DISPLAY1, 1920x1080 pixels at 0,0, scale 1".
std::string MonitorListing(const std::vector<Monitor>& monitors);

// The monitor that --screen names: by its name, else by its number in the listing (from 1).
// Otherwise the one-line refusal (UTF-8), naming the choices.
std::variant<std::size_t, std::string> FindMonitor(const std::vector<Monitor>& monitors,
                                                   const std::wstring& wanted);

// The monitor's scale: its DPI over 96, where the system can say.
double MonitorScale(HMONITOR monitor);
