#pragma once

#include <string>
#include <string_view>

// The platform's document opener, handed the help page as its one argument.
inline constexpr std::string_view kDocumentOpenerName = "xdg-open";

// The application directory followed directly by the page's relative path, as it stands:
// nothing trimmed, quoted or escaped.
inline std::string HelpPagePath(std::string_view application_directory) {
  return std::string(application_directory) + "/Help/Index.htm";
}
