/*
 * Collects the display monitors with their rectangles and scales, lists them, and finds one by
 * name or number. A number is a position in the vector plus one, so MonitorListing and FindMonitor
 * agree only when given the same order.
 */
#include "monitors.h"

#include <cwchar>

#include "text_encoding.h"
#include "user_texts.h"

namespace {
BOOL CALLBACK AddMonitor(HMONITOR handle, HDC /*dc*/, LPRECT /*rect*/, LPARAM data) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(handle, &info)) {
    auto& monitors = *reinterpret_cast<std::vector<Monitor>*>(data);
    monitors.push_back({handle, info.szDevice, info.rcMonitor, MonitorScale(handle)});
  }
  // TRUE keeps the enumeration going, so a monitor whose details cannot be read is left out and
  // the others still come.
  return TRUE;
}
}  // namespace

double MonitorScale(HMONITOR monitor) {
  // shcore's GetDpiForMonitor is Windows 8.1 and later: looked up, not linked.
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  // Looked up once; shcore stays loaded because the pointer is kept for later calls.
  static const auto get_dpi = [] {
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    return shcore ? reinterpret_cast<GetDpiForMonitorFn>(
                        reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                  : nullptr;
  }();
  UINT dpi_x = 96;
  UINT dpi_y = 96;
  if (!get_dpi || FAILED(get_dpi(monitor, 0 /* MDT_EFFECTIVE_DPI */, &dpi_x, &dpi_y))) {
    HDC screen = GetDC(nullptr);
    dpi_x = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
  }
  // 96 DPI is scale 1, so 120 gives 1.25.
  return dpi_x / 96.0;
}

std::vector<Monitor> EnumerateMonitors() {
  std::vector<Monitor> monitors;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

std::string MonitorListing(const std::vector<Monitor>& monitors) {
  std::string listing;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const Monitor& m = monitors[i];
    listing += MonitorLine(static_cast<int>(i + 1), Utf8(m.name),
                           {m.rect.right - m.rect.left, m.rect.bottom - m.rect.top},
                           {m.rect.left, m.rect.top}, m.scale);
  }
  return listing;
}

std::variant<std::size_t, std::string> FindMonitor(const std::vector<Monitor>& monitors,
                                                   const std::wstring& wanted) {
  // The whole list is searched by exact name before the text is tried as a number.
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (monitors[i].name == wanted) return i;
  }
  wchar_t* end = nullptr;
  const unsigned long number = std::wcstoul(wanted.c_str(), &end, 10);
  // wcstoul accepts signs and stops at trailing text, hence the checks on the first character and
  // on end. With two monitors, `2` gives index 1, while `0`, `3` and `2x` are refused.
  if (!wanted.empty() && wanted[0] != L'-' && wanted[0] != L'+' && *end == L'\0' && number >= 1 &&
      number <= monitors.size()) {
    return static_cast<std::size_t>(number - 1);
  }
  std::string choices;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    choices += (i == 0 ? "" : ", ") + std::to_string(i + 1) + ' ' + Utf8(monitors[i].name);
  }
  return NoMonitorText(Utf8(wanted), choices);
}
