/*
 * Answers from QCoreApplication's static functions, apart from the title, which is fixed here.
 */
#include "qt_app_info.h"

#include <QCoreApplication>

QString QtAppInfo::ApplicationDirectory() const { return QCoreApplication::applicationDirPath(); }

QString QtAppInfo::Title() const { return QStringLiteral("Vistrel"); }

void QtAppInfo::EndProgram() { QCoreApplication::exit(0); }
