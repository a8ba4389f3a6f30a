#pragma once

#include <QString>
#include <stdexcept>

#include "app_info.h"
#include "process_starter.h"

// The platform's document opener, handed the help page as its one argument.
#ifdef Q_OS_WIN
inline const QString kDocumentOpener = QStringLiteral("explorer");
#else
inline const QString kDocumentOpener = QStringLiteral("xdg-open");
#endif

// Raised when the opener cannot be started; carries the page so the user can open it by hand.
class HelpStartError : public std::runtime_error {
 public:
  explicit HelpStartError(QString page_path);
  const QString& PagePath() const { return page_path_; }

 private:
  QString page_path_;
};

// The application directory followed directly by the page's relative path, as it stands.
QString HelpPagePath(const AppInfo& app);

// The text of the box shown when the help page could not be handed to the opener.
QString HelpFailureMessage(const QString& page_path);

// Starts the opener on the help page without waiting for it; throws HelpStartError on failure.
void StartHelp(ProcessStarter& starter, const AppInfo& app);
