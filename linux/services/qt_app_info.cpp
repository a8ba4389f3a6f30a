/*
 * Answers from the global QCoreApplication and a constant UTF-8 title.
 */
#include "qt_app_info.h"

#include <QCoreApplication>

#include "user_texts.h"

QString QtAppInfo::ApplicationDirectory() const { return QCoreApplication::applicationDirPath(); }

QString QtAppInfo::Title() const {
  return QString::fromUtf8(kApplicationTitle.data(),
                           static_cast<qsizetype>(kApplicationTitle.size()));
}

// Has no effect before exec() runs; afterwards exec() returns 0 once control is back in the event
// loop.
void QtAppInfo::EndProgram() { QCoreApplication::exit(0); }
