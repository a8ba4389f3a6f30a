#pragma once

#include <string>

// A modal box with one OK button.
struct MessageBoxText {
  std::string Caption;
  std::string Text;
  bool operator==(const MessageBoxText&) const = default;
};
