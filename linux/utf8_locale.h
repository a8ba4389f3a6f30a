#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// One change to the environment: the variable set to the value, or unset when there is none.
struct EnvironmentChange {
  std::string name;
  std::optional<std::string> value;
  bool operator==(const EnvironmentChange&) const = default;
};

// The changes that make the character type C.UTF-8 and leave every other locale category as the
// environment set it. LC_ALL overrides every category, so its value moves to each of them.
// get_env answers like getenv.
std::vector<EnvironmentChange> Utf8CharacterTypeChanges(
    const std::function<const char*(const char*)>& get_env);

// Qt 6.5 and later warn in four lines on standard error when the locale is not UTF-8 (no LANG, a
// cron job, a container), ahead of our own one-line messages, and then switch the character type
// themselves. Switching it first keeps standard error ours. Call before the toolkit starts.
void PreferUtf8CharacterType();
