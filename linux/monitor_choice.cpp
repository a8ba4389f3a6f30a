/*
 * Numbers monitors from 1 for the user and from 0 inside, in the listing, the choice and the
 * refusal alike.
 */
#include "monitor_choice.h"

#include <charconv>

#include "user_texts.h"

std::string ListMonitors(const std::vector<Monitor>& monitors) {
  std::string listing;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const Monitor& m = monitors[i];
    listing += MonitorLine(static_cast<int>(i + 1), m.name, m.pixels, m.position, m.scale);
  }
  return listing;
}

std::variant<std::size_t, std::string> ChooseMonitor(const std::vector<Monitor>& monitors,
                                                     const std::string& wanted) {
  // Names go first: a monitor named "2" is chosen over the second in the list.
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (monitors[i].name == wanted) return i;
  }
  std::size_t number = 0;
  const char* end = wanted.data() + wanted.size();
  const auto [stop, error] = std::from_chars(wanted.data(), end, number);
  // The whole text must be a number, so "2x" is refused, as is 0; "2" gives index 1.
  if (error == std::errc() && stop == end && number >= 1 && number <= monitors.size()) {
    return number - 1;
  }
  std::string choices;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    choices += (i == 0 ? "" : ", ") + std::to_string(i + 1) + ' ' + monitors[i].name;
  }
  return NoMonitorText(wanted, choices);
}
