#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "app_info.h"
#include "help_page.h"
#include "process_starter.h"

// The platform's document opener, handed the help page as its one argument.
inline const QString kDocumentOpener = QString::fromLatin1(
    kDocumentOpenerName.data(), static_cast<qsizetype>(kDocumentOpenerName.size()));

// The help page could not be shown; the user is told where it lies, to open it by hand.
struct HelpFailure {
  QString PagePath;
};

// The application directory followed directly by the page's relative path, as it stands.
QString HelpPagePath(const AppInfo& app);

// Starts the opener on the help page without waiting for it. Returns the failure when it cannot
// be started; when it starts but soon fails (no browser found), failed_soon is called later.
std::optional<HelpFailure> StartHelp(ProcessStarter& starter, const AppInfo& app,
                                     std::function<void(const HelpFailure&)> failed_soon);
