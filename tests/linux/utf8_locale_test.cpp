/*
 * Checks the environment changes that make the character type UTF-8 while the other locale
 * categories keep their meaning. Each row gives a pretend environment and the exact list of
 * changes expected; nothing is applied to the real one.
 */
#include "utf8_locale.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {
struct LocaleCase {
  const char* name;
  std::map<std::string, std::string> env;
  std::vector<EnvironmentChange> expected;
};

// The expected changes when LC_ALL was set: its value is handed to each other category, then
// LC_ALL goes. Lists are compared in order, so this order is part of the test.
std::vector<EnvironmentChange> CategoriesSetTo(const std::string& value) {
  std::vector<EnvironmentChange> changes;
  for (const char* category : {"LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MONETARY", "LC_MESSAGES",
                               "LC_PAPER", "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE",
                               "LC_MEASUREMENT", "LC_IDENTIFICATION"}) {
    changes.push_back({category, value});
  }
  // No value means the variable is removed.
  changes.push_back({"LC_ALL", std::nullopt});
  changes.push_back({"LC_CTYPE", "C.UTF-8"});
  return changes;
}

class Utf8CharacterType : public testing::TestWithParam<LocaleCase> {};

TEST_P(Utf8CharacterType, ChangesOnlyTheCharacterTypeOfWhatTheUserSet) {
  const auto& env = GetParam().env;
  // Answers like getenv, with null for a missing name. The pointers stay valid because the map
  // outlives the call.
  const auto changes = Utf8CharacterTypeChanges([&env](const char* name) -> const char* {
    const auto found = env.find(name);
    return found == env.end() ? nullptr : found->second.c_str();
  });
  EXPECT_EQ(changes, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, Utf8CharacterType,
    testing::Values(
        LocaleCase{"NothingSet", {}, {{"LC_CTYPE", "C.UTF-8"}}},
        LocaleCase{"LangOnly", {{"LANG", "de_DE.ISO-8859-1"}}, {{"LC_CTYPE", "C.UTF-8"}}},
        LocaleCase{"EmptyLcAllIsUnset", {{"LC_ALL", ""}}, {{"LC_CTYPE", "C.UTF-8"}}},
        // LC_ALL would hide LC_CTYPE: it goes, and what it said stays said for the rest.
        LocaleCase{"LcAll", {{"LC_ALL", "C"}}, CategoriesSetTo("C")},
        LocaleCase{"LcAllOverCategories",
                   {{"LC_ALL", "POSIX"}, {"LC_MESSAGES", "fr_FR"}},
                   CategoriesSetTo("POSIX")}),
    [](const auto& row) { return std::string(row.param.name); });
}  // namespace
