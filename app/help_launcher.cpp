/*
 * Builds the help page's path and hands it to the document opener; if the start fails, the same
 * path travels in the exception so that a message can name it.
 */
#include "help_launcher.h"

HelpStartError::HelpStartError(QString page_path)
    : std::runtime_error("could not start the document opener"), page_path_(std::move(page_path)) {}

QString HelpPagePath(const AppInfo& app) {
  // The literal brings the separator: a directory of /opt/vistrel gives
  // /opt/vistrel/Help/Index.htm.
  return app.ApplicationDirectory() + QStringLiteral("/Help/Index.htm");
}

QString HelpFailureMessage(const QString& page_path) {
  return QStringLiteral(
             "Couldn't start your Internet Browser. In order to get help on Vistrel open the "
             "File: '") +
         page_path + QStringLiteral("'.");
}

void StartHelp(ProcessStarter& starter, const AppInfo& app) {
  const QString page = HelpPagePath(app);
  if (!starter.StartDetached(kDocumentOpener, {page})) throw HelpStartError(page);
}
