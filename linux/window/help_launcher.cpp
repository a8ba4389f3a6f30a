/*
 * Builds the help page's path from the application directory and hands it to the document opener,
 * reporting a failure at once or through a callback.
 */
#include "help_launcher.h"

#include "help_page.h"

QString HelpPagePath(const AppInfo& app) {
  return QString::fromStdString(HelpPagePath(app.ApplicationDirectory().toStdString()));
}

std::optional<HelpFailure> StartHelp(ProcessStarter& starter, const AppInfo& app,
                                     std::function<void(const HelpFailure&)> failed_soon) {
  HelpFailure failure{HelpPagePath(app)};
  // The lambda holds copies, since it may run after StartHelp has returned.
  const bool started = starter.Start(kDocumentOpener, {failure.PagePath}, [failure, failed_soon] {
    if (failed_soon) failed_soon(failure);
  });
  if (!started) return failure;
  return std::nullopt;
}
