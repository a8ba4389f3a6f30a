#include "vistrel_app.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "qt_app_info.h"
#include "qt_message_box.h"
#include "qt_process_starter.h"
#include "pattern_window.h"

int RunVistrel() {
  QtProcessStarter processes;
  QtMessageBox messages;
  QtAppInfo app;
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  PatternWindow window(PlatformServices{processes, messages, app}, screen);
  window.showFullScreen();
  return QGuiApplication::exec();
}
