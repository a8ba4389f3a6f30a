/*
 * Stands in for the window's outside services by recording each process start, message and end
 * request in public fields, which a test reads afterwards; nothing is launched, shown or ended.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "app_info.h"
#include "message_box.h"
#include "process_starter.h"

struct FakeProcessStarter final : ProcessStarter {
  struct Started {
    QString program;
    QStringList arguments;
    std::function<void()> failed_soon;  // call it to play an opener that fails after starting
  };
  bool Start(const QString& program, const QStringList& arguments,
             std::function<void()> failed_soon) override {
    // Recorded even when `succeed` is false, so refused attempts count too; the callback is only
    // stored and runs when a test calls it.
    starts.push_back({program, arguments, std::move(failed_soon)});
    return succeed;
  }
  bool succeed = true;
  std::vector<Started> starts;
};

struct FakeMessageBox final : MessageBox {
  struct Shown {
    QString text;
    QString caption;
  };
  void Show(const QString& text, const QString& caption) override {
    shown.push_back({text, caption});
  }
  std::vector<Shown> shown;
};

struct FakeAppInfo final : AppInfo {
  QString ApplicationDirectory() const override { return directory; }
  QString Title() const override { return QStringLiteral("Vistrel"); }
  // Only counts and returns, so the code after the call still runs and a second request shows as
  // 2.
  void EndProgram() override { ++ended; }
  QString directory = QStringLiteral("/opt/vistrel");
  int ended = 0;
};

// All three fakes, ready to hand to the window.
struct FakeServices {
  FakeProcessStarter processes;
  FakeMessageBox messages;
  FakeAppInfo app;
};
