/*
 * Walks the resource text line by line through views into the caller's buffer, copying nothing,
 * and turns the value of each Xft.dpi line into a density.
 */
#include "x_resources.h"

#include <charconv>

namespace {
// A double, so that the division keeps fractions: 144 gives 1.5, not 1.
constexpr double kBaseDpi = 96.0;

std::string_view Trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}
}  // namespace

std::optional<double> XftDensity(std::string_view resources) {
  std::optional<double> density;
  while (!resources.empty()) {
    const std::size_t end = resources.find('\n');
    const std::string_view line = resources.substr(0, end);
    // The last line may lack a newline; the empty rest then ends the loop.
    resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || Trimmed(line.substr(0, colon)) != "Xft.dpi") continue;
    const std::string_view value = Trimmed(line.substr(colon + 1));
    int dpi = 0;
    // The number must fill the whole value: "144.5" stops at the dot and is refused.
    const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), dpi);
    // The last setting counts, as in a resource file read from the top.
    if (error == std::errc() && stop == value.data() + value.size() && dpi > 0) {
      density = dpi / kBaseDpi;
    } else {
      // A bad later setting also cancels a good earlier one.
      density.reset();
    }
  }
  return density;
}
