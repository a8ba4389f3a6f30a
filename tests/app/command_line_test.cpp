/*
 * Calls HandleCommandLine with argument lists and compares its status and the text of both streams
 * with what is expected. No status means that the window opens, 0 goes with --version and --help,
 * and 2 with rejected arguments. The key list inside the --help text is also parsed and compared
 * with the README's table, both being brought into the same KeyTable form first.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {
struct Outcome {
  std::optional<int> status;
  std::string out;
  std::string err;
};

Outcome RunWith(std::vector<const char*> args) {
  // The program's name fills argv[0], so the cases list just the arguments after it.
  args.insert(args.begin(), "vistrel");
  std::ostringstream out;
  std::ostringstream err;
  const std::optional<int> status =
      HandleCommandLine(static_cast<int>(args.size()), args.data(), out, err);
  return {status, out.str(), err.str()};
}

// The message is compared whole, so any change of wording, or of the hint on its second line, has
// to be made here too.
std::string Unknown(const std::string& arg) {
  return "vistrel: unknown argument '" + arg + "'\nTry 'vistrel --help'.\n";
}

struct Case {
  const char* name;
  std::vector<const char*> args;
  std::optional<int> status;  // nothing: the window opens
  std::string err;
};

TEST(CommandLineTest, OpensTheWindowOrRejectsTheArguments) {
  const Case cases[] = {
      {"no arguments", {}, std::nullopt, ""},
      {"platform", {"-platform", "offscreen"}, std::nullopt, ""},
      {"platform, two dashes", {"--platform", "xcb"}, std::nullopt, ""},
      {"display", {"-display", ":3"}, std::nullopt, ""},
      {"several Qt options",
       {"-display", ":0", "-qwindowgeometry", "640x480", "-reverse", "-style=fusion"},
       std::nullopt,
       ""},
      {"value that looks like an option", {"-qwindowtitle", "--version"}, std::nullopt, ""},
      {"unknown option", {"-x"}, 2, Unknown("-x")},
      {"unknown long option", {"--versio"}, 2, Unknown("--versio")},
      {"a file name", {"picture.png"}, 2, Unknown("picture.png")},
      {"empty argument", {""}, 2, Unknown("")},
      {"after a Qt option", {"-platform", "xcb", "extra"}, 2, Unknown("extra")},
      {"before --help", {"--bogus", "--help"}, 2, Unknown("--bogus")},
      {"empty attached value", {"-style="}, 2, Unknown("-style=")},
      {"Qt option without its value",
       {"-platform"},
       2,
       "vistrel: option '-platform' needs a value\nTry 'vistrel --help'.\n"},
  };
  for (const Case& c : cases) {
    // The checks below share their lines between all cases; the trace tells which case failed.
    SCOPED_TRACE(c.name);
    const Outcome got = RunWith(c.args);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, c.err);
  }
}

TEST(CommandLineTest, VersionPrintsTheVersionAsWritten) {
  const Outcome got = RunWith({"--version"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, "Vistrel 1.00\n");
  EXPECT_EQ(got.err, "");
}

TEST(CommandLineTest, HelpWinsOverTheArgumentsAfterIt) {
  // --bogus alone would give status 2, so 0 shows that reading stops at --help, after the Qt
  // option and its value have been passed over.
  const Outcome got = RunWith({"-platform", "xcb", "--help", "--bogus"});
  EXPECT_EQ(got.status, 0);
  EXPECT_TRUE(got.out.starts_with("Usage: vistrel ")) << got.out;
  EXPECT_EQ(got.err, "");
}

using KeyTable = std::vector<std::pair<std::string, std::string>>;

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  // Text of nothing but spaces has to leave here: substr would throw if it were given npos as its
  // start.
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// README's "| `key` | effect |" rows, with the markup taken off the keys.
KeyTable ReadmeKeys() {
  // A README that can't be opened gives an empty table, which the size check in the test below
  // reports.
  std::ifstream readme(VISTREL_README);
  KeyTable keys;
  bool in_section = false;
  for (std::string line; std::getline(readme, line);) {
    // Any other second-level heading closes the section, so tables elsewhere in the README are not
    // picked up.
    if (line.starts_with("## ")) in_section = line == "## Keys";
    if (!in_section || !line.starts_with("| `")) continue;
    const auto middle = line.find(" | ");
    // For "| `q` | Quit |" middle is 5: the key is the 3 characters from 2, and the effect starts
    // at 8 and runs for 12 - 5 - 3 = 4 characters.
    std::string key = line.substr(2, middle - 2);
    std::string effect = line.substr(middle + 3, line.rfind(" |") - middle - 3);
    std::erase(key, '`');
    // The single ellipsis character becomes three dots to match the help text. It takes several
    // bytes in UTF-8, hence the size() of the string.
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
      // The effect is not trimmed, so a misaligned column shows up as a difference. A line shorter
      // than 17 characters makes substr throw, which fails the test.
      keys.emplace_back(Trim(line.substr(0, 17)), line.substr(17));
    }
  }
  return keys;
}

TEST(CommandLineTest, HelpListsTheKeysOfTheReadme) {
  const KeyTable readme = ReadmeKeys();
  // Without this floor two empty tables would compare equal and the test would pass having checked
  // nothing.
  ASSERT_GE(readme.size(), 12u) << "README's key table not found in " << VISTREL_README;
  const Outcome got = RunWith({"--help"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(HelpKeys(got.out), readme);
}
}  // namespace
