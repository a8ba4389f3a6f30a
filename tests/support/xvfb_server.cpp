/*
 * Starts Xvfb as a child process and blocks until it reports its display number, which becomes the
 * display string. Standard error goes to a temporary file, which leaves standard output to the
 * number alone and supplies the text of a failed start.
 */
#include "xvfb_server.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>
#include <stdexcept>

void EndWithParent(QProcess& process) {
  const pid_t parent = ::getpid();
  // Runs in the child between fork and exec, so the parent's pid has to be taken beforehand.
  process.setChildProcessModifier([parent] {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died before the signal was asked for.
    if (::getppid() != parent) ::_exit(127);
  });
}

struct XvfbServer::Process {
  QTemporaryFile log;  // the server's messages, for the error when it does not start
  QProcess server;
};

XvfbServer::XvfbServer(XvfbOptions options)
    : options_(std::move(options)), process_(std::make_unique<Process>()) {
  // Opened first because a QTemporaryFile has no file name until then, and the server's standard
  // error needs one.
  if (!process_->log.open()) throw std::runtime_error("cannot make a log file for Xvfb");
  // The display number comes on standard output once the server accepts connections.
  QStringList args = {
      QStringLiteral("-displayfd"),
      QStringLiteral("1"),
      QStringLiteral("-noreset"),
      QStringLiteral("-nolisten"),
      QStringLiteral("tcp"),
      QStringLiteral("-screen"),
      QStringLiteral("0"),
      QStringLiteral("%1x%2x%3").arg(options_.width).arg(options_.height).arg(options_.depth)};
  if (options_.white_root) args << QStringLiteral("-wr");
  for (const std::string& arg : options_.extra_args) args << QString::fromStdString(arg);
  QProcess& server = process_->server;
  server.setStandardInputFile(QProcess::nullDevice());
  server.setStandardErrorFile(process_->log.fileName());
  EndWithParent(server);
  server.start(QStringLiteral("Xvfb"), args);

  // The number may arrive in pieces, so only the newline shows it is complete. The 20 seconds
  // cover all the reads together.
  QByteArray number;
  const QDeadlineTimer deadline(20000);
  while (!number.contains('\n') && server.waitForReadyRead(deadline.remainingTime())) {
    number += server.readAllStandardOutput();
  }
  // Reached on a timeout or an early exit. The destructor does not run when the constructor
  // throws, so the child is stopped here.
  if (!number.contains('\n')) {
    server.kill();
    server.waitForFinished();
    throw std::runtime_error("Xvfb did not start: " + server.errorString().toStdString() + "; " +
                             process_->log.readAll().toStdString());
  }
  display_ = ":" + number.left(number.indexOf('\n')).toStdString();
}

// SIGTERM lets the server clean up after itself; SIGKILL follows if it has not ended within 3
// seconds.
XvfbServer::~XvfbServer() {
  QProcess& server = process_->server;
  if (server.state() == QProcess::NotRunning) return;
  server.terminate();
  if (!server.waitForFinished(3000)) {
    server.kill();
    server.waitForFinished(10000);
  }
}
