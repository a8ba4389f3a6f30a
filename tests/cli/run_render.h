#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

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
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << "size " << actual.width() << "x" << actual.height() << ", expected "
           << expected.width() << "x" << expected.height();
  }
  const QImage a = actual.convertToFormat(QImage::Format_RGB32);
  const QImage e = expected.convertToFormat(QImage::Format_RGB32);
  long long differing = 0;
  QString first;
  for (int y = 0; y < a.height(); ++y) {
    const auto* row_a = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* row_e = reinterpret_cast<const QRgb*>(e.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      if (row_a[x] == row_e[x]) continue;
      if (differing++ == 0) {
        first = QStringLiteral("(%1, %2): #%3, expected #%4")
                    .arg(x)
                    .arg(y)
                    .arg(row_a[x] & 0xFFFFFFU, 6, 16, QLatin1Char('0'))
                    .arg(row_e[x] & 0xFFFFFFU, 6, 16, QLatin1Char('0'));
      }
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << differing << " pixels differ, the first at " << first.toStdString();
}
