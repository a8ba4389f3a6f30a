#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "session.h"

// <program's directory>\Help\Index.htm, the directory as the system reports it.
std::wstring HelpPagePath();

// Hands the page to the document opener (no command line is built, so the path can inject
// nothing), the window owning what it opens; when the opener cannot be started, the page's path
// in UTF-8 for the session's failure box.
class ShellHelpOpener final : public HelpOpener {
 public:
  explicit ShellHelpOpener(HWND owner) : owner_(owner) {}
  std::optional<std::string> Open() override;

 private:
  HWND owner_;
};
