#pragma once

#include <optional>
#include <string>

#include "session.h"

// F1 in the browser: the help page the file carries, in a new tab.
class HelpTabOpener final : public HelpOpener {
 public:
  // A blocked pop-up gives the address of the help page beside the file.
  std::optional<std::string> Open() override;

  // Whether the session asked for the help page, tab opened or not.
  bool Asked() const { return asked_; }

 private:
  bool asked_ = false;
};
