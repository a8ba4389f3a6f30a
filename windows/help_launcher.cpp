/*
 * Finds the help page beside the running program and has the shell open it.
 */
#include "help_launcher.h"

#include <shellapi.h>

#include <vector>

#include "text_encoding.h"

std::wstring HelpPagePath() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A length equal to the buffer's size means a truncated path: the buffer doubles and the call
    // is repeated.
    if (length < path.size()) {
      std::wstring program(path.data(), length);
      return program.substr(0, program.find_last_of(L'\\')) + L"\\Help\\Index.htm";
    }
    path.resize(path.size() * 2);
  }
}

std::optional<std::string> ShellHelpOpener::Open() {
  const std::wstring page = HelpPagePath();
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(owner_, nullptr, page.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED));
  // ShellExecuteW reports success as a value above 32.
  if (result > 32) return std::nullopt;
  return Utf8(page);
}
