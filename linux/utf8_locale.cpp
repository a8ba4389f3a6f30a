#include "utf8_locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>

namespace {
constexpr const char* kUtf8CharacterType = "C.UTF-8";

// Every category but LC_CTYPE, as glibc reads them from the environment.
constexpr const char* kOtherCategories[] = {
    "LC_NUMERIC", "LC_TIME",    "LC_COLLATE",   "LC_MONETARY",   "LC_MESSAGES",        "LC_PAPER",
    "LC_NAME",    "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"};

bool CharacterTypeIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}
}  // namespace

std::vector<EnvironmentChange> Utf8CharacterTypeChanges(
    const std::function<const char*(const char*)>& get_env) {
  std::vector<EnvironmentChange> changes;
  const char* all = get_env("LC_ALL");
  if (all != nullptr && *all != '\0') {
    for (const char* category : kOtherCategories) changes.push_back({category, std::string(all)});
    changes.push_back({"LC_ALL", std::nullopt});
  }
  changes.push_back({"LC_CTYPE", std::string(kUtf8CharacterType)});
  return changes;
}

void PreferUtf8CharacterType() {
  std::setlocale(LC_ALL, "");
  const bool utf8 = CharacterTypeIsUtf8();
  // Where C.UTF-8 is missing, nothing is gained: the environment stays as it was.
  const bool available = utf8 || std::setlocale(LC_CTYPE, kUtf8CharacterType) != nullptr;
  if (!utf8 && available) {
    for (const EnvironmentChange& change : Utf8CharacterTypeChanges(&std::getenv)) {
      if (change.value) {
        setenv(change.name.c_str(), change.value->c_str(), 1);
      } else {
        unsetenv(change.name.c_str());
      }
    }
  }
  // The toolkit reads the locale from the environment again when it starts.
  std::setlocale(LC_ALL, "C");
}
