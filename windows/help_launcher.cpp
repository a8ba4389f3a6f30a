/*
 * Finds the help page beside the running program and hands it to the shell; when that fails, a
 * message box names the page to open by hand.
 */
#include "help_launcher.h"

#include <shellapi.h>

#include <vector>

std::wstring HelpPagePath() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A length equal to the buffer's size means a truncated path, so the buffer doubles, 260 to
    // 520, and the call repeats.
    if (length < path.size()) {
      std::wstring program(path.data(), length);
      return program.substr(0, program.find_last_of(L'\\')) + L"\\Help\\Index.htm";
    }
    path.resize(path.size() * 2);
  }
}

std::wstring HelpFailureMessage(const std::wstring& page_path) {
  return L"Couldn't start your Internet Browser. In order to get help on Vistrel open the File: '" +
         page_path + L"'.";
}

bool StartHelp(HWND owner) {
  const std::wstring page = HelpPagePath();
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(owner, nullptr, page.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED));
  // ShellExecuteW signals success by a value above 32.
  if (result > 32) return true;
  MessageBoxW(owner, HelpFailureMessage(page).c_str(), L"Vistrel",
              MB_OK | MB_SETFOREGROUND | MB_TOPMOST);
  return false;
}
