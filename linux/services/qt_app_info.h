/*
 * Implements AppInfo on the running Qt application and holds no state.
 */
#pragma once

#include "app_info.h"

class QtAppInfo final : public AppInfo {
 public:
  QString ApplicationDirectory() const override;
  QString Title() const override;
  void EndProgram() override;
};
