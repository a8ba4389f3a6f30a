/*
 * Creates the window on the pointer's screen, shows it and returns the event loop's exit status.
 */
#include "vistrel_app.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "pattern_window.h"
#include "qt_app_info.h"
#include "qt_message_box.h"
#include "qt_process_starter.h"
#include "x11_window_background.h"

int RunVistrel() {
  // The window keeps references to these three, so they are declared before it and destroyed after
  // it.
  QtProcessStarter processes;
  QtMessageBox messages;
  QtAppInfo app;
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  PatternWindow window(PlatformServices{processes, messages, app}, screen);
  window.SetBlackUntilPresented(SetBlackWindowBackground(window));
  window.showFullScreen();
  return QGuiApplication::exec();
}
