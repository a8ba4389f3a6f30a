/*
 * Show blocks its caller until the box has been closed.
 */
#pragma once

#include "message_box.h"

class QtMessageBox final : public MessageBox {
 public:
  void Show(const QString& text, const QString& caption) override;
};
