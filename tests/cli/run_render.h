#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "image_difference.h"

// The built program, run as a user would: no display of any kind in its environment.
struct RenderRun {
  int status = -1;
  QByteArray out;
  QByteArray err;
};

inline RenderRun RunVistrelRender(const QStringList& args, const QString& directory) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(directory);
  process.start(QStringLiteral(VISTREL_RENDER_PATH), args);
  RenderRun run;
  if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.status = process.exitCode();
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  return run;
}

// Pixel for pixel, as 32-bit RGB whatever either image's format; names the first difference.
inline ::testing::AssertionResult SamePixels(const QImage& actual, const QImage& expected) {
  const std::string difference = FirstDifference(actual, expected);
  if (difference.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the first difference: " << difference;
}
