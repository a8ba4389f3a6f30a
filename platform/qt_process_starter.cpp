#include "qt_process_starter.h"

#include <QProcess>

bool QtProcessStarter::StartDetached(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}
