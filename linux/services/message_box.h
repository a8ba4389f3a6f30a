#pragma once

#include <QString>

// A modal box with a text, a caption, one OK button and no icon.
class MessageBox {
 public:
  virtual ~MessageBox() = default;
  virtual void Show(const QString& text, const QString& caption) = 0;
};
