/*
 * Writes text to standard output or error, and falls back to the parent process's console when
 * that handle is unusable or the write fails. WriteToConsole picks the handle, Write fits line
 * ends and encoding to it, and ParentConsole opens the fallback.
 */
#include "console_output.h"

#include <windows.h>

namespace {
bool Usable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

HANDLE ParentConsole() {
  // Runs once: later calls get the same handle, or the same failure.
  static HANDLE console = [] {
    // ERROR_ACCESS_DENIED means the process already has a console, so CONOUT$ can still be opened.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) {
      return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
  }();
  return console;
}

bool Write(HANDLE handle, const std::wstring& text) {
  DWORD mode = 0;
  // GetConsoleMode succeeds only for console handles, which tells a console from a file or pipe.
  if (GetConsoleMode(handle, &mode)) {
    // A console takes the text as it is, in any language.
    std::wstring lines;
    for (const wchar_t c : text) lines += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
    DWORD written = 0;
    return WriteConsoleW(handle, lines.data(), static_cast<DWORD>(lines.size()), &written,
                         nullptr) != 0;
  }
  // A file or a pipe gets UTF-8.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), bytes,
                      nullptr, nullptr);
  DWORD written = 0;
  return WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) != 0;
}
}  // namespace

bool WriteToConsole(const std::wstring& text, Stream stream) {
  HANDLE handle = GetStdHandle(stream == Stream::kOut ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (Usable(handle) && Write(handle, text)) return true;
  handle = ParentConsole();
  return Usable(handle) && Write(handle, text);
}
