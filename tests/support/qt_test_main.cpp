// GoogleTest main for tests that need a Qt application: offscreen unless a platform is chosen,
// and any Qt warning fails the test that caused it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>

namespace {
void FailOnWarning(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  ADD_FAILURE() << "Qt message: " << message.toStdString();
}
}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QGuiApplication app(argc, argv);
  qInstallMessageHandler(FailOnWarning);
  return RUN_ALL_TESTS();
}
