#include "qt_message_box.h"

#include <QMessageBox>

void QtMessageBox::Show(const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
  // Above the full-screen window, which would otherwise hide it.
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}
