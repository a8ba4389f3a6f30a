/*
 * Checks the command line in its three stages: help and version answered early, the remaining
 * arguments accepted or refused, and window-geometry options removed from argv in place. Small
 * helpers turn the first two into an Outcome, so tables of cases can compare exit status, text and
 * options alike. Another test parses both the README's key table and the help text into the same
 * form and requires them to be equal.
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
// One shape for both entry points: AnswerWith fills status and out, ReadWith fills status, err and
// options, and the rest keeps its defaults.
struct Outcome {
  std::optional<int> status;  // nothing: the program goes on
  std::string out;
  std::string err;
  AppOptions options;
};

std::vector<const char*> WithProgramName(std::vector<const char*> args) {
  // Puts the program name where argv[0] belongs, so {"-x"} is passed as {"vistrel", "-x"} with a
  // count of 2. No null pointer follows, so the count is the only bound.
  args.insert(args.begin(), "vistrel");
  return args;
}

// --help and --version, looked for before Qt starts.
Outcome AnswerWith(std::vector<const char*> args) {
  args = WithProgramName(std::move(args));
  std::ostringstream out;
  const std::optional<int> status =
      AnswerInfoOptions(static_cast<int>(args.size()), args.data(), out);
  return {status, out.str(), "", {}};
}

// What Qt left after taking its own options.
Outcome ReadWith(std::vector<const char*> args) {
  args = WithProgramName(std::move(args));
  std::ostringstream err;
  const auto read = ReadAppOptions(static_cast<int>(args.size()), args.data(), err);
  Outcome outcome{std::nullopt, "", err.str(), {}};
  // The result holds either an exit status or the options, never both. After a refusal the
  // outcome's options are therefore plain defaults.
  if (const int* status = std::get_if<int>(&read)) {
    outcome.status = *status;
  } else {
    outcome.options = std::get<AppOptions>(read);
  }
  return outcome;
}

// The whole of stderr, newline included, so any extra output fails the comparison. For -x it is
// "vistrel: unknown argument '-x' (see 'vistrel --help')\n".
std::string Refusal(const std::string& message) {
  return "vistrel: " + message + " (see 'vistrel --help')\n";
}

std::string Unknown(const std::string& arg) { return Refusal("unknown argument '" + arg + "'"); }

// The last two fields have defaults so that most rows can omit them; they are compared only in
// rows where the window opens.
struct Case {
  const char* name;
  std::vector<const char*> args;
  std::optional<int> status;  // nothing: the window opens
  std::string err;
  std::optional<std::string> screen = std::nullopt;
  bool list_screens = false;
};

// Qt has taken its own options out by the time these are read (the end-to-end tests show
// that), so everything here is ours or refused.
TEST(CommandLineTest, OpensTheWindowOrRejectsWhatQtLeft) {
  // Shared by two rows: a missing value and an empty one must give the same message.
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
      {"a Qt option Qt did not take", {"-display"}, 2, Unknown("-display")},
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
    // A refusal yields no options, so there is nothing to compare then.
    if (!c.status) {
      EXPECT_EQ(got.options.screen, c.screen);
      EXPECT_EQ(got.options.list_screens, c.list_screens);
    }
  }
}

// The near misses matter most: "--helpme" only begins like --help and "-version" has a single
// dash, so neither may be answered here.
TEST(CommandLineTest, OtherwiseHelpAndVersionWaitForQt) {
  for (const auto& args : std::vector<std::vector<const char*>>{
           {}, {"-platform", "xcb"}, {"--screen", "1"}, {"--helpme"}, {"-version"}}) {
    // The guard keeps the message from reading args[0] of the empty row.
    EXPECT_EQ(AnswerWith(args).status, std::nullopt) << (args.empty() ? "" : args[0]);
  }
}

TEST(CommandLineTest, VersionPrintsTheVersionAsWritten) {
  const Outcome got = AnswerWith({"--version"});
  EXPECT_EQ(got.status, 0);
  // Pinned in full, newline included, so a new version number has to be changed here too.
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

// Removes spaces only, not tabs. In "  1 " the first and last other characters are both at 2, so
// the length is 2 - 2 + 1 = 1.
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  // Without this, substr would get npos as its start and throw for an empty or all-space string.
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// README's "| `key` | effect |" rows, with the markup taken off the keys.
KeyTable ReadmeKeys() {
  // An unreadable file gives no lines and so an empty table, which the caller's size check
  // reports.
  std::ifstream readme(VISTREL_README);
  KeyTable keys;
  bool in_section = false;
  for (std::string line; std::getline(readme, line);) {
    // Every "## " heading sets the flag afresh, so the next one after "## Keys" ends the section;
    // a "### " heading leaves it alone. The backtick in the next test skips the table's header and
    // separator rows.
    if (line.starts_with("## ")) in_section = line == "## Keys";
    if (!in_section || !line.starts_with("| `")) continue;
    // In "| `1` | Grid |" the middle is at 5: the key is the 3 characters from 2, and the effect
    // runs from 8 up to the last " |" at 12, giving "Grid".
    const auto middle = line.find(" | ");
    std::string key = line.substr(2, middle - 2);
    std::string effect = line.substr(middle + 3, line.rfind(" |") - middle - 3);
    std::erase(key, '`');
    // The help text writes three dots where the README has the single ellipsis character. The
    // search ends because the replacement contains no ellipsis; its length is taken from the
    // string as it spans several bytes.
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
    // The heading only switches recording on. Blank lines before it are passed over, and the first
    // one after it ends the list.
    if (line == "Keys:") {
      in_section = true;
    } else if (in_section && line.empty()) {
      break;
    } else if (in_section) {
      // 17 is 2 columns of indent plus the 15-column field. The effect is not trimmed, so a
      // misaligned line shows up as a difference, and one shorter than 17 makes substr throw.
      keys.emplace_back(Trim(line.substr(0, 17)), line.substr(17));
    }
  }
  return keys;
}

TEST(CommandLineTest, HelpListsTheKeysOfTheReadme) {
  const KeyTable readme = ReadmeKeys();
  // Stops the test early, since two tables that both came out empty would compare equal.
  ASSERT_GE(readme.size(), 12u) << "README's key table not found in " << VISTREL_README;
  const Outcome got = AnswerWith({"--help"});
  EXPECT_EQ(got.status, 0);
  // Order counts as well as content: the help must list the same keys, with the same wording, in
  // the README's sequence.
  EXPECT_EQ(HelpKeys(got.out), readme);
}

// The window-geometry options never reach Qt, each with its value; everything else keeps its
// order, Qt's options and ours alike.
TEST(CommandLineTest, WindowGeometryOptionsAreDroppedWithTheirValues) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> left;
  } cases[] = {
      {"none", {"--screen", "1"}, {"--screen", "1"}},
      {"-geometry", {"--screen", "left", "-geometry", "300x200+1500+100"}, {"--screen", "left"}},
      {"two dashes", {"--geometry", "10x10", "-platform", "xcb"}, {"-platform", "xcb"}},
      {"-qwindowgeometry", {"-qwindowgeometry", "300x200+50+50", "--list-screens"},
       {"--list-screens"}},
      {"both, between others",
       {"-display", ":1", "-geometry", "1x1", "--qwindowgeometry", "2x2", "--screen=2"},
       {"-display", ":1", "--screen=2"}},
      {"without its value at the end", {"--screen", "1", "-geometry"}, {"--screen", "1"}},
      {"a value that looks like the option", {"-geometry", "-geometry", "x"}, {"x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Owns the characters that argv points to, and is filled completely first: growing it later
    // could move the strings and leave those pointers dangling.
    std::vector<std::string> storage = {"vistrel"};
    storage.insert(storage.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Counts the program name but not the closing null. For "--screen 1 -geometry" it is 4 before
    // the call and must be 3 after it.
    int argc = static_cast<int>(storage.size());
    DropWindowGeometryOptions(argc, argv.data());
    std::vector<std::string> left;
    for (int i = 1; i < argc; ++i) left.emplace_back(argv[static_cast<std::size_t>(i)]);
    EXPECT_EQ(left, c.left);
    // The shortened array must still end in a null pointer at its new count, as the argv of main
    // does.
    EXPECT_EQ(argv[static_cast<std::size_t>(argc)], nullptr);
    EXPECT_STREQ(argv[0], "vistrel");
  }
}

}  // namespace
