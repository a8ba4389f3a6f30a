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

// Writes the address's UTF-8 bytes, as many as size allows; returns how many it has. Through
// TextEncoder and the heap alone: newer emscripten links its own string helpers only on request.
EM_JS(int, HelpPageAddress, (char* address, int size), {
  const bytes = new TextEncoder().encode(new URL('Help/Index.htm', window.location.href).href);
  if (size > 0) HEAPU8.set(bytes.subarray(0, size), address);
  return bytes.length;
});
}  // namespace

std::optional<std::string> HelpTabOpener::Open() {
  asked_ = true;
  if (OpenHelpTab() != 0) return std::nullopt;
  std::string address(static_cast<std::size_t>(HelpPageAddress(nullptr, 0)), '\0');
  HelpPageAddress(address.data(), static_cast<int>(address.size()));
  return address;
}
