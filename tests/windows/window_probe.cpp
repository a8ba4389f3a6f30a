// Reads back what vistrel.exe shows, for the end-to-end tests under wine, where the windows'
// text cannot be had from the X server: run in the same wine prefix, it finds the program's
// windows through the Win32 API and prints one line per fact.
//   window_probe message-box [close]   the help failure box: caption, text, owner, and closes it
//                                      with its OK button when asked
//   window_probe pattern-window        the program's window: its style and rectangle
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

HWND WaitFor(const wchar_t* class_name) {
  for (int i = 0; i < 100; ++i) {
    if (HWND found = FindWindowW(class_name, nullptr)) return found;
    Sleep(100);
  }
  return nullptr;
}

int MessageBoxFacts(bool close) {
  HWND box = WaitFor(L"#32770");
  if (!box) {
    std::puts("no message box");
    return 1;
  }
  // The message box's text is its static control 0xFFFF.
  wchar_t text[1024] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 1024);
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
}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "message-box") return MessageBoxFacts(argc > 2 && std::string(argv[2]) == "close");
  if (what == "pattern-window") return PatternWindowFacts();
  std::fputs("usage: window_probe message-box [close] | pattern-window\n", stderr);
  return 2;
}
