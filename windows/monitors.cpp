/*
 * Collects the desktop's monitors and turns a user's choice into one of them. The system calls
 * back once per monitor, and each call adds an entry to the caller's vector. The listing and the
 * lookup both number a monitor by its position in that vector plus one, so a printed number holds
 * while the order does.
 */
#include "monitors.h"

#include <cstdio>
#include <cwchar>

namespace {
BOOL CALLBACK AddMonitor(HMONITOR handle, HDC /*dc*/, LPRECT /*rect*/, LPARAM data) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof(info);
  // A monitor the system can't describe is left out; returning TRUE still moves on to the next.
  if (GetMonitorInfoW(handle, &info)) {
    auto& monitors = *reinterpret_cast<std::vector<Monitor>*>(data);
    monitors.push_back({handle, info.szDevice, info.rcMonitor, MonitorScale(handle)});
  }
  return TRUE;
}
}  // namespace

double MonitorScale(HMONITOR monitor) {
  // shcore's GetDpiForMonitor is Windows 8.1 and later: looked up, not linked.
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  // Looked up once, on the first call; the library stays loaded because the pointer into it is
  // kept.
  static const auto get_dpi = [] {
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    return shcore ? reinterpret_cast<GetDpiForMonitorFn>(
                        reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                  : nullptr;
  }();
  UINT dpi_x = 96;
  UINT dpi_y = 96;
  // Without the function, or when it fails, the screen's DPI stands in for the monitor's.
  if (!get_dpi || FAILED(get_dpi(monitor, 0 /* MDT_EFFECTIVE_DPI */, &dpi_x, &dpi_y))) {
    HDC screen = GetDC(nullptr);
    dpi_x = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
  }
  // 144 DPI gives 1.5.
  return dpi_x / 96.0;
}

std::vector<Monitor> EnumerateMonitors() {
  std::vector<Monitor> monitors;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

std::wstring MonitorListing(const std::vector<Monitor>& monitors) {
  std::wstring listing;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const Monitor& m = monitors[i];
    // %g as a stream prints it: 1, 1.25, 1.5 (no iostreams, which would double the program).
    wchar_t scale[32];
    std::swprintf(scale, 32, L"%g", m.scale);
    listing += std::to_wstring(i + 1) + L": " + m.name + L", " +
               std::to_wstring(m.rect.right - m.rect.left) + L'x' +
               std::to_wstring(m.rect.bottom - m.rect.top) + L" pixels at " +
               std::to_wstring(m.rect.left) + L',' + std::to_wstring(m.rect.top) + L", scale " +
               scale + L'\n';
  }
  return listing;
}

std::variant<std::size_t, std::wstring> FindMonitor(const std::vector<Monitor>& monitors,
                                                    const std::wstring& wanted) {
  // Names go first, so a number is tried only when no name matches exactly.
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (monitors[i].name == wanted) return i;
  }
  wchar_t* end = nullptr;
  const unsigned long number = std::wcstoul(wanted.c_str(), &end, 10);
  // wcstoul accepts a sign and wraps, so "-4294967295" would read as 1, and it stops at the x of
  // "2x". With two monitors "2" gives index 1, while "0" and "3" are refused.
  if (!wanted.empty() && wanted[0] != L'-' && wanted[0] != L'+' && *end == L'\0' && number >= 1 &&
      number <= monitors.size()) {
    return static_cast<std::size_t>(number - 1);
  }
  std::wstring choices;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    choices += (i == 0 ? L"" : L", ") + std::to_wstring(i + 1) + L' ' + monitors[i].name;
  }
  return L"vistrel: no monitor '" + wanted + L"'; choose one of: " + choices;
}
