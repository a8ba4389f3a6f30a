/*
 * Writes to the process's own standard handle first and turns to the parent's console when that
 * handle is unusable or the write fails.
 */
#include "console_output.h"

#include <windows.h>

#include "text_encoding.h"

namespace {
bool Usable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

HANDLE ParentConsole() {
  // Runs on the first call only: the process attaches at most once, later calls share the handle,
  // and a failure is remembered too.
  static HANDLE console = [] {
    // ERROR_ACCESS_DENIED means a console is already attached, so CONOUT$ can still be opened.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) {
      return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
  }();
  return console;
}

bool Write(HANDLE handle, const std::string& text) {
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, which tells a console from a redirection.
  if (GetConsoleMode(handle, &mode)) {
    // A console takes the text as it is, in any language.
    std::wstring lines;
    for (const wchar_t c : Wide(text)) {
      lines += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
    }
    DWORD written = 0;
    return WriteConsoleW(handle, lines.data(), static_cast<DWORD>(lines.size()), &written,
                         nullptr) != 0;
  }
  // A file or a pipe gets UTF-8.
  DWORD written = 0;
  return WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
}
}  // namespace

bool WriteToConsole(const std::string& text, Stream stream) {
  HANDLE handle = GetStdHandle(stream == Stream::kOut ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (Usable(handle) && Write(handle, text)) return true;
  handle = ParentConsole();
  return Usable(handle) && Write(handle, text);
}
