#include "help_tab_opener.h"

#include <emscripten/emscripten.h>

namespace {
// The URL is made once: every tab the page opens shows the same blob.
EM_JS(int, OpenHelpTab, (), {
  if (!Module.vistrelHelpUrl) {
    const page = new Blob([VISTREL_HELP_PAGE]);
    Module.vistrelHelpUrl = URL.createObjectURL(page.slice(0, page.size, 'text/html'));
  }
  try {
    return window.open(Module.vistrelHelpUrl, '_blank') ? 1 : 0;
  } catch (e) {
    return 0;
  }
});

// Writes the address, NUL-terminated, as far as size bytes allow; returns its length in bytes.
EM_JS(int, HelpPageAddress, (char* address, int size), {
  const page = new URL('Help/Index.htm', window.location.href).href;
  stringToUTF8(page, address, size);
  return lengthBytesUTF8(page);
});
}  // namespace

std::optional<std::string> HelpTabOpener::Open() {
  asked_ = true;
  if (OpenHelpTab() != 0) return std::nullopt;
  std::string address(static_cast<std::size_t>(HelpPageAddress(nullptr, 0)), '\0');
  // The string's terminating byte takes the NUL.
  HelpPageAddress(address.data(), static_cast<int>(address.size()) + 1);
  return address;
}
