// Reads back what vistrel.exe shows, for the end-to-end tests under wine, where the windows'
// text cannot be had from the X server: run in the same wine prefix, it finds the program's
// windows through the Win32 API and prints one line per fact.
//   window_probe message-box [close|brief]  the help failure box: caption, text, owner, and
//                                      closes it with its OK button when asked; brief waits 2 s
//                                      for it instead of 10
//   window_probe pattern-window        the program's window: its style and rectangle
//   window_probe resources EXE         the version record's strings, the icon and the manifest
//                                      as the system reads them from the file
#include <windows.h>

#include <cstdio>
#include <string>

namespace {
std::string Utf8(const std::wstring& text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), bytes,
                      nullptr, nullptr);
  return out;
}

std::wstring Title(HWND window) {
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  return title;
}

HWND WaitFor(const wchar_t* class_name, int tenths = 100) {
  for (int i = 0; i < tenths; ++i) {
    if (HWND found = FindWindowW(class_name, nullptr)) return found;
    Sleep(100);
  }
  return nullptr;
}

// The message box's text is its static control 0xFFFF.
std::wstring BoxText(HWND box) {
  wchar_t text[1024] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 1024);
  return text;
}

int MessageBoxFacts(bool close, int tenths) {
  HWND box = WaitFor(L"#32770", tenths);
  // The dialog exists before it has its caption and text: it is shown once they are set. A busy
  // machine can have us look in between.
  for (int i = 0; box && i < tenths && !(IsWindowVisible(box) && !BoxText(box).empty()); ++i) {
    Sleep(100);
  }
  if (!box) {
    std::puts("no message box");
    return 1;
  }
  const std::wstring text = BoxText(box);
  HWND owner = GetWindow(box, GW_OWNER);
  std::printf("caption: %s\n", Utf8(Title(box)).c_str());
  std::printf("text: %s\n", Utf8(text).c_str());
  std::printf("owner: %s\n", owner ? Utf8(Title(owner)).c_str() : "");
  int buttons = 0;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t class_name[64] = {};
    GetClassNameW(child, class_name, 64);
    if (lstrcmpiW(class_name, L"Button") == 0 && IsWindowVisible(child)) ++buttons;
  }
  std::printf("buttons: %d\n", buttons);
  std::fflush(stdout);
  if (close) SendMessageW(box, WM_COMMAND, IDOK, 0);
  return 0;
}

int PatternWindowFacts() {
  HWND window = WaitFor(L"VistrelPatternWindow");
  if (!window) {
    std::puts("no window");
    return 1;
  }
  RECT r{};
  GetWindowRect(window, &r);
  const auto style = static_cast<unsigned long>(GetWindowLongPtrW(window, GWL_STYLE));
  std::printf("title: %s\n", Utf8(Title(window)).c_str());
  std::printf("rect: %ld,%ld %ldx%ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
  std::printf("popup: %d caption: %d\n", (style & WS_POPUP) ? 1 : 0,
              (style & WS_CAPTION) == WS_CAPTION ? 1 : 0);
  return 0;
}
int ResourceFacts(const std::wstring& exe) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  std::wstring record(size / sizeof(wchar_t) + 1, L'\0');
  if (size == 0 || !GetFileVersionInfoW(exe.c_str(), 0, size, record.data())) {
    std::puts("no version record");
    return 1;
  }
  for (const wchar_t* name :
       {L"FileVersion", L"ProductVersion", L"ProductName", L"InternalName", L"OriginalFilename"}) {
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    wchar_t* value = nullptr;
    UINT length = 0;
    const bool found =
        VerQueryValueW(record.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) &&
        value;
    std::printf("%s: %s\n", Utf8(name).c_str(), found ? Utf8(value).c_str() : "(none)");
  }
  HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) {
    std::puts("cannot load");
    return 1;
  }
  HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0));
  std::printf("icon 32x32: %s\n", icon ? "yes" : "no");
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  std::string manifest;
  if (found) {
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    manifest.assign(bytes, SizeofResource(module, found));
  }
  const auto between = [&manifest](const std::string& open, const std::string& close) {
    const auto start = manifest.find(open);
    if (start == std::string::npos) return std::string("(none)");
    const auto end = manifest.find(close, start + open.size());
    return manifest.substr(start + open.size(), end - start - open.size());
  };
  std::printf(
      "dpiAwareness: %s\n",
      between("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">",
              "</dpiAwareness>")
          .c_str());
  std::printf("dpiAware: %s\n",
              between("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">",
                      "</dpiAware>")
                  .c_str());
  FreeLibrary(module);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  // Physical pixels, as vistrel.exe sees them: wine 10 scales what it tells a DPI-unaware
  // program.
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  const auto set_context = reinterpret_cast<SetContextFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
  if (!set_context || (!set_context(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4))) &&
                       !set_context(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-3))))) {
    SetProcessDPIAware();
  }
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "message-box") {
    const std::string how = argc > 2 ? argv[2] : "";
    return MessageBoxFacts(how == "close", how == "brief" ? 20 : 100);
  }
  if (what == "pattern-window") return PatternWindowFacts();
  if (what == "resources" && argc > 2) {
    const std::string path = argv[2];
    return ResourceFacts(std::wstring(path.begin(), path.end()));
  }
  std::fputs("usage: window_probe message-box [close|brief] | pattern-window | resources EXE\n",
             stderr);
  return 2;
}
