/*
 * Starts programs detached, without waiting for them to end.
 */
#include "qt_process_starter.h"

#include <QProcess>
#include <QProcessEnvironment>

#include "session_bus.h"

bool QtProcessStarter::StartDetached(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  if (SessionBusAddressOverridden()) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed from a copy, so this process keeps its own variable; with no override the child
    // inherits our environment unchanged.
    environment.remove(QString::fromLatin1(kSessionBusVariable));
    process.setProcessEnvironment(environment);
  }
  return process.startDetached();
}
