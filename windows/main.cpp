// Vistrel for Windows: the same core as on Linux behind one Win32 window.
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <string>
#include <variant>
#include <vector>

#include "command_line.h"
#include "console_output.h"
#include "monitors.h"
#include "pattern_window.h"
#include "text_encoding.h"
#include "user_texts.h"
#include "vistrel_version.h"

namespace {
// The window's client area in the monitor's physical pixels on a scaled desktop. The manifest
// asks for per-monitor v2 and then v1, but wine 8 rejects v2 without trying the rest of the
// list, so the same is asked again here.
void BecomeDpiAware() {
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  const auto set_context = reinterpret_cast<SetContextFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
  const auto per_monitor_v2 = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4));
  const auto per_monitor = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-3));
  if (set_context && (set_context(per_monitor_v2) || set_context(per_monitor))) return;
  // Already aware from the manifest, or an older system.
  SetProcessDPIAware();
}

std::vector<std::wstring> Arguments() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> args;
  for (int i = 1; i < count; ++i) args.emplace_back(argv[i]);
  LocalFree(argv);
  return args;
}

// Text for the user (UTF-8), where there is no console in a message box.
void Tell(const std::string& text, Stream stream) {
  if (!WriteToConsole(text, stream)) {
    MessageBoxW(nullptr, Wide(text).c_str(), Wide(kApplicationTitle).c_str(),
                MB_OK | (stream == Stream::kError ? MB_ICONERROR : 0));
  }
}

int Refuse(const std::string& line) {
  Tell(line + "\n", Stream::kError);
  return kUsageErrorStatus;
}

HMONITOR PointerMonitor() {
  POINT pointer{};
  GetCursorPos(&pointer);
  return MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY);
}
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*command_line*/,
                    int /*show*/) {
  BecomeDpiAware();
  const auto read = ReadAppOptions(Arguments());
  if (const auto* refusal = std::get_if<std::string>(&read)) return Refuse(*refusal);
  const AppOptions& options = std::get<AppOptions>(read);
  if (options.info == InfoRequest::kHelp) {
    Tell(UsageText(UsagePlatform::kWindows), Stream::kOut);
    return 0;
  }
  if (options.info == InfoRequest::kVersion) {
    Tell(VersionText(kVistrelVersion), Stream::kOut);
    return 0;
  }

  const std::vector<Monitor> monitors = EnumerateMonitors();
  if (options.list_screens) {
    Tell(MonitorListing(monitors), Stream::kOut);
    return 0;
  }
  HMONITOR monitor = PointerMonitor();
  if (options.screen) {
    const auto found = FindMonitor(monitors, *options.screen);
    if (const auto* refusal = std::get_if<std::string>(&found)) return Refuse(*refusal);
    monitor = monitors[std::get<std::size_t>(found)].handle;
  }

  // The shell's document opener may use COM.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  PatternWindow window(instance);
  int status = 1;
  if (window.Open(monitor)) {
    status = window.Run();
  } else {
    Tell(WindowFailureText() + "\n", Stream::kError);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return status;
}
