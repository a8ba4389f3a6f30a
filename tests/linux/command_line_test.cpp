/*
 * Checks the two steps that read the command line, and that --help and the README list the same
 * keys. AnswerWith runs AnswerInfoOptions, which answers --help and --version and otherwise gives
 * no status; ReadWith runs ReadAppOptions, which gives either the options or an exit status. Both
 * fill an Outcome, so statuses and exact texts are compared without starting the program. For the
 * keys, ReadmeKeys and HelpKeys turn two different layouts into the same KeyTable.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace {
struct Outcome {
  std::optional<int> status;  // nothing: the program goes on
  std::string out;
  std::string err;
  AppOptions options;
};

// Puts the program's name where argv[0] stands. Unlike main's argv, the vector has no closing null
// pointer, so the functions under test must go by the count.
std::vector<const char*> WithProgramName(std::vector<const char*> args) {
  args.insert(args.begin(), "vistrel");
  return args;
}

// --help and --version, looked for before any display is opened.
Outcome AnswerWith(std::vector<const char*> args) {
  args = WithProgramName(std::move(args));
  std::ostringstream out;
  const std::optional<int> status =
      AnswerInfoOptions(static_cast<int>(args.size()), args.data(), out);
  return {status, out.str(), "", {}};
}

Outcome ReadWith(std::vector<const char*> args) {
  args = WithProgramName(std::move(args));
  std::ostringstream err;
  const auto read = ReadAppOptions(static_cast<int>(args.size()), args.data(), err);
  // On a refusal the options stay at their defaults, so they mean something only while status is
  // empty.
  Outcome outcome{std::nullopt, "", err.str(), {}};
  if (const int* status = std::get_if<int>(&read)) {
    outcome.status = *status;
  } else {
    outcome.options = std::get<AppOptions>(read);
  }
  return outcome;
}

// Compared with the whole error text, so a refusal is a single line even when several arguments
// are wrong: for -display :1 only -display is named.
std::string Refusal(const std::string& message) {
  return "vistrel: " + message + " (see 'vistrel --help')\n";
}

std::string Unknown(const std::string& arg) { return Refusal("unknown argument '" + arg + "'"); }

struct Case {
  const char* name;
  std::vector<const char*> args;
  std::optional<int> status;  // nothing: the window opens
  std::string err;
  std::optional<std::string> screen = std::nullopt;
  bool list_screens = false;
};

// Everything is ours or refused, the options of toolkits this program does not use included.
TEST(CommandLineTest, OpensTheWindowOrRefuses) {
  // A missing value and an empty one, as in --screen=, get this same message.
  const std::string no_screen = Refusal("option '--screen' needs a monitor's name or number");
  const Case cases[] = {
      {"no arguments", {}, std::nullopt, ""},
      {"screen by name", {"--screen", "HDMI-1"}, std::nullopt, "", "HDMI-1"},
      {"screen attached", {"--screen=2"}, std::nullopt, "", "2"},
      {"the last screen counts", {"--screen", "1", "--screen", "DP-2"}, std::nullopt, "", "DP-2"},
      {"list", {"--list-screens"}, std::nullopt, "", std::nullopt, true},
      {"unknown option", {"-x"}, 2, Unknown("-x")},
      {"unknown long option", {"--versio"}, 2, Unknown("--versio")},
      {"a file name", {"picture.png"}, 2, Unknown("picture.png")},
      {"empty argument", {""}, 2, Unknown("")},
      {"a toolkit's option", {"-display", ":1"}, 2, Unknown("-display")},
      {"a toolkit's geometry", {"-geometry", "300x200+0+0"}, 2, Unknown("-geometry")},
      {"after our option", {"--screen", "1", "extra"}, 2, Unknown("extra")},
      {"screen without its value", {"--screen"}, 2, no_screen},
      {"screen with an empty value", {"--screen="}, 2, no_screen},
      {"one dash is not ours", {"-screen", "1"}, 2, Unknown("-screen")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome got = ReadWith(c.args);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.err, c.err);
    if (!c.status) {
      EXPECT_EQ(got.options.screen, c.screen);
      EXPECT_EQ(got.options.list_screens, c.list_screens);
    }
  }
}

// --helpme and -version are near misses: a longer word or a single dash must not count as the
// option.
TEST(CommandLineTest, WithoutThemNothingIsAnswered) {
  for (const auto& args : std::vector<std::vector<const char*>>{
           {}, {"-platform", "xcb"}, {"--screen", "1"}, {"--helpme"}, {"-version"}}) {
    EXPECT_EQ(AnswerWith(args).status, std::nullopt) << (args.empty() ? "" : args[0]);
  }
}

TEST(CommandLineTest, VersionPrintsTheVersionAsWritten) {
  const Outcome got = AnswerWith({"--version"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, "Vistrel 1.00\n");
}

// Answered wherever it stands, even after arguments that would be refused: it needs no display.
TEST(CommandLineTest, HelpWinsOverTheArgumentsAroundIt) {
  for (const auto& args : std::vector<std::vector<const char*>>{
           {"-platform", "xcb", "--help", "--bogus"}, {"--bogus", "--help"}}) {
    const Outcome got = AnswerWith(args);
    EXPECT_EQ(got.status, 0);
    EXPECT_TRUE(got.out.starts_with("Usage: vistrel ")) << got.out;
  }
}

using KeyTable = std::vector<std::pair<std::string, std::string>>;

// Takes off spaces only, not tabs. In "  F1 " the first other character is at 2 and the last at 3,
// so two are kept. A string of spaces must return early, since substr would throw on npos.
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// README's "| `key` | effect |" rows, with the markup taken off the keys.
KeyTable ReadmeKeys() {
  std::ifstream readme(VISTREL_README);
  KeyTable keys;
  bool in_section = false;
  for (std::string line; std::getline(readme, line);) {
    // A second-level heading opens or closes the section, while a ### heading leaves it as it is.
    if (line.starts_with("## ")) in_section = line == "## Keys";
    if (!in_section || !line.starts_with("| `")) continue;
    // For a row with F1 in backticks and the effect Help, middle is 6: the key is the 4 characters
    // from 2, and the effect the 4 from 9, up to the last bar's space at 13.
    const auto middle = line.find(" | ");
    std::string key = line.substr(2, middle - 2);
    std::string effect = line.substr(middle + 3, line.rfind(" |") - middle - 3);
    std::erase(key, '`');
    // The ellipsis character becomes three dots, to match --help. The loop ends because the dots
    // contain no ellipsis.
    for (std::string::size_type at; (at = key.find("\u2026")) != std::string::npos;) {
      key.replace(at, std::string("\u2026").size(), "...");
    }
    keys.emplace_back(Trim(key), Trim(effect));
  }
  return keys;
}

// The lines under "Keys:" in --help: the key in a 15-column field, then its effect.
KeyTable HelpKeys(const std::string& help) {
  std::istringstream in(help);
  KeyTable keys;
  bool in_section = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "Keys:") {
      in_section = true;
    } else if (in_section && line.empty()) {
      break;
    } else if (in_section) {
      // The effect is not trimmed, so one that starts a column late keeps a space and fails the
      // comparison. A line shorter than 17 characters makes substr throw.
      keys.emplace_back(Trim(line.substr(0, 17)), line.substr(17));
    }
  }
  return keys;
}

TEST(CommandLineTest, HelpListsTheKeysOfTheReadme) {
  const KeyTable readme = ReadmeKeys();
  // An unreadable README gives an empty table, which would equal an empty one from --help; this
  // stops the test first.
  ASSERT_GE(readme.size(), 12u) << "README's key table not found in " << VISTREL_README;
  const Outcome got = AnswerWith({"--help"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(HelpKeys(got.out), readme);
}
}  // namespace
