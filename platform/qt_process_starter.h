/*
 * Declares a ProcessStarter that takes its program and arguments as Qt strings.
 */
#pragma once

#include "process_starter.h"

class QtProcessStarter final : public ProcessStarter {
 public:
  bool StartDetached(const QString& program, const QStringList& arguments) override;
};
