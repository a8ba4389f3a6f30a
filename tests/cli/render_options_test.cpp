/*
 * Checks three things in-process, without starting the program: how argument lists become options,
 * which pictures the whole set holds, and what the help text mentions. Good argument lists sit in
 * a table beside the options they must give, and two small builders fill in the start values so
 * that a row spells out only what differs from them. Bad lists are judged by their message alone.
 * The tests share no state, so they can run in any order.
 */
#include "render_options.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {
using Action = RenderOptions::Action;
using Args = std::vector<std::string>;

// Only labels a failing case. The blank goes in front of an argument once text holds something, so
// "-o", "a.png" gives "-o a.png"; an argument with blanks of its own looks like several.
std::string Join(const Args& args) {
  std::string text;
  for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
  return text;
}

// Pattern numbers count from 1 and index PatternOn directly, so With({1, 4}) sets slots 1 and 4. A
// number past the end makes at() throw. The pen is left alone here because Expect sets it.
PatternState With(std::initializer_list<int> patterns, std::int16_t grid = 20,
                  std::int16_t colour = 0) {
  PatternState state;
  for (int k : patterns) state.PatternOn.at(static_cast<std::size_t>(k)) = true;
  state.GridCount = grid;
  state.ColourIndex = colour;
  return state;
}

// Takes the state by value, so the pen can be written into the copy. The hint, the scale and the
// failure page are not parameters; rows that need them change the result in a lambda.
RenderOptions Expect(Action action, std::string output, int width = 1920, int height = 1080,
                     PatternState state = {}, std::int16_t pen = 2) {
  // Overwrites whatever pen the state came with: a row with another pen must pass it as the last
  // argument, as in With({}, 2, 0), 1.
  state.PenWidth = pen;
  return RenderOptions{action, width, height, state, std::move(output)};
}

struct GoodCase {
  Args args;
  RenderOptions expected;
};

TEST(RenderOptionsTest, GoodArgumentsGiveTheirValuesAndTheRestTheProgramsStartValues) {
  const GoodCase cases[] = {
      // The window's start: no pattern, pen 2, 20 divisions, colour 0.
      {{"-o", "out.png"}, Expect(Action::kRender, "out.png")},
      {{"--size", "3840x2160", "--patterns", "1,4", "--pen", "2", "--grid", "20", "--color", "3",
        "-o", "grid-circles.png"},
       Expect(Action::kRender, "grid-circles.png", 3840, 2160, With({1, 4}, 20, 3))},
      // Any order and any combination; painting order is fixed by the renderer, not the list.
      {{"--patterns", "6,3,1,5,2,4", "-o", "a.png"},
       Expect(Action::kRender, "a.png", 1920, 1080, With({1, 2, 3, 4, 5, 6}))},
      {{"--patterns", "9,7,8", "-o", "a.png"},
       Expect(Action::kRender, "a.png", 1920, 1080, With({7, 8, 9}))},
      {{"--patterns", "none", "-o", "a.png"}, Expect(Action::kRender, "a.png")},
      {{"--patterns", "", "-o", "a.png"}, Expect(Action::kRender, "a.png")},
      // The limits themselves are good values.
      {{"--size", "16x16", "--pen", "1", "--grid", "2", "--color", "0", "-o", "a.png"},
       Expect(Action::kRender, "a.png", 16, 16, With({}, 2, 0), 1)},
      {{"--size", "15360X8640", "--pen", "10", "--grid", "60", "--color", "15", "-o", "a.png"},
       Expect(Action::kRender, "a.png", 15360, 8640, With({}, 60, 15), 10)},
      // Upright displays: the same number of pixels the other way round.
      {{"--size", "8640x15360", "-o", "a.png"}, Expect(Action::kRender, "a.png", 8640, 15360)},
      {{"--size=1366x768", "--pen=3", "--colour=7", "--patterns=6", "--output=b.png"},
       Expect(Action::kRender, "b.png", 1366, 768, With({6}, 20, 7), 3)},
      {{"-o", "-", "--patterns", "5"}, Expect(Action::kRender, "-", 1920, 1080, With({5}))},
      {{"--all", "pictures", "--size", "320x180", "--grid", "8", "--pen", "1"},
       Expect(Action::kAll, "pictures", 320, 180, With({}, 8), 1)},
      // One dash or two for any option; a value after '=' may be empty or hold another '='.
      {{"-size", "640x480", "--o", "a.png"}, Expect(Action::kRender, "a.png", 640, 480)},
      {{"-output=a=b.png", "-patterns="}, Expect(Action::kRender, "a=b.png")},
      // A value is taken as it is, even one that starts with a dash, unless it starts with two.
      {{"--colour", "7", "-o", "-h"}, Expect(Action::kRender, "-h", 1920, 1080, With({}, 20, 7))},
      // Help and version win wherever they stand, even beside bad arguments.
      {{"--pen", "3", "--help", "--bogus"}, Expect(Action::kHelp, "")},
      {{"--bogus", "-h"}, Expect(Action::kHelp, "")},
      {{"--version", "--size", "0x0"}, Expect(Action::kVersion, "")},
      {{"-help=yes"}, Expect(Action::kHelp, "")},
      {{"--version", "--", "--help"}, Expect(Action::kVersion, "")},
      // The hint at a density, in any locale's notation of the program's own: a point.
      {{"--hint", "-o", "a.png"},
       [] {
         RenderOptions o = Expect(Action::kRender, "a.png");
         o.hint = true;
         return o;
       }()},
      {{"--hint", "--scale=1.25", "--all", "d"},
       [] {
         RenderOptions o = Expect(Action::kAll, "d");
         o.hint = true;
         // 1.25 is exact in binary floating point, as is the 1.5 below, so comparing for equality
         // does not hang on rounding.
         o.scale = 1.25;
         return o;
       }()},
      // The box's page path as given, blanks and all.
      {{"--help-failure", "/opt/My Tools/Help/Index.htm", "--scale", "1.5", "-o", "a.png"},
       [] {
         RenderOptions o = Expect(Action::kRender, "a.png");
         o.help_failure = "/opt/My Tools/Help/Index.htm";
         o.scale = 1.5;
         return o;
       }()},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(Join(c.args));
    const ParsedOptions parsed = ParseRenderOptions(c.args);
    // Ends the test at the first rejected list, with the parser's own message, since its options
    // would not be worth comparing. A mere mismatch below lets the remaining rows run.
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(parsed.options, c.expected);
  }
}

// The error messages themselves are checked on the program, where they are seen.
TEST(RenderOptionsTest, ErrorsAreOneLineAndNameTheCulprit) {
  // The culprit must come first in each list, because the loop looks for args[0] in the message.
  // The scales cover a decimal comma, a number that is out of range, a number with a tail and a
  // word that number parsers may accept.
  const std::vector<Args> bad = {{"--size", "1920", "-o", "a.png"},
                                 {"--pen", "11", "-o", "a.png"},
                                 {"--frobnicate"},
                                 {},
                                 {"--scale", "1,5", "-o", "a.png"},
                                 {"--scale", "0.25", "-o", "a.png"},
                                 {"--scale", "1.5x", "-o", "a.png"},
                                 {"--scale", "nan", "-o", "a.png"}};
  for (const Args& args : bad) {
    const ParsedOptions parsed = ParseRenderOptions(args);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
    // The empty list must fail too, but it has no args[0] to read or to look for.
    if (!args.empty()) {
      EXPECT_NE(parsed.error.find(args[0]), std::string::npos) << parsed.error;
    }
  }
}

TEST(RenderOptionsTest, AllSetHasEveryPatternAloneEveryColourAndDistinctNames) {
  const std::vector<NamedPicture> pictures = AllPictures(12, 2);
  std::set<std::string> names;
  std::set<int> alone;
  std::set<int> colours;
  for (const NamedPicture& p : pictures) {
    // insert() reports false in second when the name is already there, which would mean two
    // pictures writing to one file.
    EXPECT_TRUE(names.insert(p.file_name).second) << "twice: " << p.file_name;
    EXPECT_TRUE(p.file_name.ends_with(".png")) << p.file_name;
    EXPECT_EQ(p.state.GridCount, 12);
    // After the loop, on is the number of patterns shown and last the highest of them. With 1 and
    // 4 on they are 2 and 4, so the picture counts for neither set; with 6 by itself they are 1
    // and 6, and it counts for both.
    int on = 0;
    int last = 0;
    // Runs from 1 up to and including kPatternCount, matching the numbering With uses.
    for (int k = 1; k <= kPatternCount; ++k) {
      if (p.state.PatternOn.at(static_cast<std::size_t>(k))) {
        ++on;
        last = k;
      }
    }
    if (on == 1) alone.insert(last);
    if (last == 6) colours.insert(p.state.ColourIndex);
  }
  EXPECT_EQ(alone, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // A set drops repeats, so 16 means that many different colour indices among the pictures whose
  // highest pattern is 6.
  EXPECT_EQ(colours.size(), 16U);
  EXPECT_TRUE(names.contains("grid-12.png"));
  EXPECT_TRUE(names.contains("colour-01-blue.png"));
  EXPECT_TRUE(names.contains("colour-15-white.png"));
}

// The set as docs/usage.md and the man page list it, in the order it is written.
TEST(RenderOptionsTest, AllSetNamesAreTheDocumentedOnesInOrder) {
  // The 12 in these names is the first argument given to AllPictures below; change both together.
  std::vector<std::string> want = {"grid-12.png", "rows-12.png",         "columns-12.png",
                                   "circles.png", "grid-12-circles.png", "bars.png"};
  for (const char* colour :
       {"00-black", "01-blue", "02-green", "03-cyan", "04-red", "05-magenta", "06-dark-yellow",
        "07-light-grey", "08-grey", "09-light-blue", "10-light-green", "11-light-cyan",
        "12-light-red", "13-light-magenta", "14-light-yellow", "15-white"}) {
    // The std::string is needed: a literal and a char pointer cannot be added.
    want.push_back("colour-" + std::string(colour) + ".png");
  }
  for (const char* name : {"pixels.png", "gradients.png", "levels.png"}) want.push_back(name);
  std::vector<std::string> got;
  for (const NamedPicture& p : AllPictures(12, 2)) got.push_back(p.file_name);
  // Comparing whole vectors catches a missing, extra or misplaced name; the list comes to 6 + 16 +
  // 3 = 25.
  EXPECT_EQ(got, want);
}

TEST(RenderOptionsTest, HelpExplainsEveryOption) {
  const std::string help = RenderHelpText();
  for (const char* option :
       {"--size", "--patterns", "--pen", "--grid", "--color", "--hint", "--help-failure PATH",
        "--scale", "-o FILE",
        "-o -", "--all", "--help", "--version", "Exit status"}) {
    // Searches for plain substrings and carries on after a miss, so one run names every absent
    // entry.
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}
}  // namespace
