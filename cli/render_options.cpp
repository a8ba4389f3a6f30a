/*
 * Turns vistrel-render's command line into a checked set of options, builds the list of pictures
 * for a whole set, and writes the help text. Parsing goes over the arguments first as bare text,
 * sorting them into options, values, unknown names and stray arguments, and converts values only
 * once that shape is known to be good. The helper parsers return an error message, empty on
 * success, and write their result through a reference. One option table drives the scan, the
 * search for missing values and the names in messages. Nothing is read, drawn or written to disk
 * here.
 */
#include "render_options.h"

#include <array>
#include <charconv>
#include <optional>
#include <string_view>

namespace {
// The position in this list is the palette index, so the order matters: entry 7 is light-grey. The
// names appear in the help and also in the file names of a whole set, so renaming one renames a
// file. A missing name would compile and leave an empty one at the end.
constexpr std::array<std::string_view, kPaletteSize> kColourNames = {
    "black",       "blue",          "green",        "cyan",       "red",         "magenta",
    "dark-yellow", "light-grey",    "grey",         "light-blue", "light-green", "light-cyan",
    "light-red",   "light-magenta", "light-yellow", "white",
};

constexpr std::string_view kTryHelp = " (try --help)";

// Digits only: no sign, no blanks, no "0x". Longer numbers than any limit needs read as a
// billion, which every range check refuses.
std::optional<long long> ParseWhole(std::string_view text) {
  // The empty case needs its own test, because a search for a non-digit finds none in an empty
  // text.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  // Counts characters, not value, so leading zeros count too: "0000000005" has ten digits and
  // reads as a billion. Nine digits are at most 999,999,999, so the conversion below cannot
  // overflow and its result needs no check.
  if (text.size() > 9) return 1'000'000'000LL;
  long long value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Returns an empty string and sets out on success; on failure out keeps what it had. The limits
// must fit in 16 bits, as the range check is what makes the narrowing cast lose nothing. "-3" is
// refused for its sign before any range is looked at.
std::string ParseRanged(std::string_view option, std::string_view text, int low, int high,
                        std::int16_t& out) {
  const std::optional<long long> value = ParseWhole(text);
  if (!value || *value < low || *value > high) {
    return std::string(option) + " must be a whole number from " + std::to_string(low) + " to " +
           std::to_string(high) + ", not '" + std::string(text) + "'";
  }
  out = static_cast<std::int16_t>(*value);
  return {};
}

// Splits at the first x of either case: "1920x1080" gives "1920" and "1080". A second x stays in
// the right half and fails as a non-digit, and a missing side fails as an empty number. Width and
// height are set together, after all checks have passed.
std::string ParseSize(std::string_view text, int& width, int& height) {
  const std::size_t x = text.find_first_of("xX");
  const std::optional<long long> w =
      x == std::string_view::npos ? std::nullopt : ParseWhole(text.substr(0, x));
  const std::optional<long long> h =
      x == std::string_view::npos ? std::nullopt : ParseWhole(text.substr(x + 1));
  if (!w || !h) {
    return "--size must be WIDTHxHEIGHT in pixels, such as 1920x1080, not '" + std::string(text) +
           "'";
  }
  if (*w < kMinSide || *h < kMinSide) {
    return "--size " + std::string(text) + " is too small: the least is 16x16";
  }
  // The area is limited as well as each side, so two sides that are each allowed can still be too
  // large together. The product is taken in long long, and only once both sides are known to be
  // within their limit.
  if (*w > kMaxSide || *h > kMaxSide || *w * *h > kMaxPixels) {
    return "--size " + std::string(text) +
           " is too large: the most is 15360x8640 (or 8640x15360 upright)";
  }
  width = static_cast<int>(*w);
  height = static_cast<int>(*h);
  return {};
}

// A decimal such as 1, 1.25 or 1.5, whatever the locale.
std::string ParseScale(std::string_view text, double& scale) {
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // The end must be the end of the text, otherwise "1.5x" would pass as 1.5; "1e0" stops at the e
  // and fails the same way, since fixed format takes no exponent. The range is written as a
  // negated "inside" test because from_chars accepts "nan", for which every comparison is false:
  // this way it is refused.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !(value >= kMinScale && value <= kMaxScale)) {
    return "--scale must be a number from 0.5 to 4, such as 1.5 for 144 dpi, not '" +
           std::string(text) + "'";
  }
  scale = value;
  return {};
}

// Replaces the selection rather than adding to it. On a bad item the patterns before it stay
// switched on in state, so the state is of use only when the returned message is empty.
std::string ParsePatterns(std::string_view text, PatternState& state) {
  state.PatternOn.fill(false);
  if (text.empty() || text == "none") return {};
  const std::string bad = "--patterns takes numbers from " + std::string(1, kPatterns.front().Key) +
                          " to " + std::string(1, kPatterns.back().Key) +
                          " separated by commas, or 'none', not '" + std::string(text) + "'";
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // At the last item comma is npos, and the huge length that results is cut by substr to what is
    // left. For "1,4" the items are "1" from 0 and "4" from 2. A trailing comma leaves an empty
    // item, which is refused, as is " 4" with its blank; a repeated number just sets the same flag
    // again.
    const std::string_view item = text.substr(start, comma - start);
    const int k = item.size() == 1 ? PatternOfKey(item[0]) : 0;
    if (k == 0) return bad;
    state.PatternOn.at(static_cast<std::size_t>(k)) = true;
    if (comma == std::string_view::npos) return {};
    start = comma + 1;
  }
}

// The options, each under all its names; the first is the one messages use.
enum OptionId {
  // These values index the option table and the arrays of scanned values, so they must run from 0
  // without gaps and in the table's order.
  kHelp,
  kVersion,
  kSize,
  kPatternList,
  kPen,
  kGrid,
  kColour,
  kHint,
  kHelpFailure,
  kScale,
  kOutput,
  kAll
};
// Counts from the last enumerator: a new option goes before kAll, or this must name the new last
// one.
constexpr std::size_t kOptionCount = kAll + 1;
struct OptionSpec {
  OptionId id;
  std::array<std::string_view, 2> names;  // the second may be empty
  bool takes_value;
};
// Row n must hold the option whose id is n, because Shown looks a row up by id while FindOption
// searches by name.
constexpr std::array<OptionSpec, kOptionCount> kOptions = {{
    {kHelp, {"h", "help"}, false},
    {kVersion, {"version", ""}, false},
    {kSize, {"size", ""}, true},
    {kPatternList, {"patterns", ""}, true},
    {kPen, {"pen", ""}, true},
    {kGrid, {"grid", ""}, true},
    {kColour, {"color", "colour"}, true},
    {kHint, {"hint", ""}, false},
    {kHelpFailure, {"help-failure", ""}, true},
    {kScale, {"scale", ""}, true},
    {kOutput, {"o", "output"}, true},
    {kAll, {"all", ""}, true},
}};

const OptionSpec* FindOption(std::string_view name) {
  for (const OptionSpec& option : kOptions) {
    // Without the test for an empty name, "--=x" or a lone "-" would match the first option that
    // has an empty second name.
    if (!name.empty() && (option.names[0] == name || option.names[1] == name)) return &option;
  }
  return nullptr;
}

// "--pen", "-o", "--color".
std::string Shown(OptionId id) {
  const std::string_view name = kOptions.at(id).names[0];
  return (name.size() == 1 ? "-" : "--") + std::string(name);
}

// Cuts at the first '=' only, so "--output=a=b" keeps "a=b" as its value; without '=' the whole
// text comes back. The result is a view into the caller's text and must not outlive it.
std::string_view BeforeEquals(std::string_view text) { return text.substr(0, text.find('=')); }

// What the arguments say, before any value is checked. "-size" is "--size", one-letter options
// are not bundled, "--" makes the rest arguments, and "-" alone is an argument. An unknown
// option takes no value, so whatever follows it is read on its own.
struct Scanned {
  std::array<std::vector<std::string>, kOptionCount> values;
  std::array<bool, kOptionCount> given{};
  std::vector<std::string> unknown;  // names without their dashes
  std::vector<std::string> arguments;
};

// Never fails: problems are recorded for ParseRenderOptions to report in its own order. Repeated
// values are all kept, so that a repetition can be noticed later.
Scanned Scan(const std::vector<std::string>& args) {
  Scanned scanned;
  bool only_arguments = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (only_arguments || !arg.starts_with('-') || arg == "-") {
      scanned.arguments.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      only_arguments = true;
      continue;
    }
    const std::string_view written = arg.substr(arg.starts_with("--") ? 2 : 1);
    const std::string_view name = BeforeEquals(written);
    const OptionSpec* option = FindOption(name);
    if (option == nullptr) {
      scanned.unknown.emplace_back(name);
      continue;
    }
    // Set even when no value follows, so being given does not yet prove that there is a value to
    // read.
    scanned.given.at(option->id) = true;
    if (!option->takes_value) continue;
    if (name.size() < written.size()) {
      scanned.values.at(option->id).emplace_back(written.substr(name.size() + 1));
    } else if (i + 1 < args.size()) {
      // Takes the next argument whatever it looks like, which is how "-o -" works. It also means
      // that "-o --help" does not count as a request for help; ForgottenValue refuses it
      // afterwards.
      scanned.values.at(option->id).push_back(args[++i]);
    }
  }
  return scanned;
}

// A following option is a forgotten value, not a value: "-o --pen 3" would otherwise write a
// file called "--pen".
std::string ForgottenValue(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
    const std::string_view arg = args[i];
    if (!arg.starts_with('-')) continue;
    const OptionSpec* option = FindOption(arg.substr(arg.starts_with("--") ? 2 : 1));
    if (option == nullptr || !option->takes_value) continue;
    // Only two dashes mark a forgotten value: "-" must stay usable as an output, and "--pen -5"
    // goes on to the range check, whose message is clearer. "--pen=3" never gets here, since the
    // name is looked up with its "=3" and not found.
    if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
      return "option '" + std::string(arg) + "' needs a value" + std::string(kTryHelp);
    }
    ++i;
  }
  return {};
}

// An unknown option named as it was written, with its dashes.
std::string WrittenName(const std::vector<std::string>& args, const std::string& unknown) {
  for (const std::string& arg : args) {
    const std::string_view name = BeforeEquals(arg);
    if (name == "-" + unknown || name == "--" + unknown) return std::string(name);
  }
  return "--" + unknown;
}
}  // namespace

std::string_view ColourName(std::int16_t index) {
  return kColourNames.at(static_cast<std::size_t>(index));
}

// Reports one error, the first in a fixed order: missing values, unknown options, stray arguments,
// repetitions, bad values, then options that do not go together. Help and version come before all
// of these, so "--help --bogus" still shows the help. When an error is set, the options may be
// half filled.
ParsedOptions ParseRenderOptions(const std::vector<std::string>& args) {
  ParsedOptions result;
  RenderOptions& o = result.options;
  const auto fail = [&result](std::string message) {
    result.error = std::move(message);
    return result;
  };

  const Scanned scanned = Scan(args);
  const auto given = [&scanned](OptionId id) { return scanned.given.at(id); };
  // Needs an option that takes a value and was given, and ForgottenValue must have passed first:
  // back() on an empty list is undefined.
  const auto value = [&scanned](OptionId id) -> const std::string& {
    return scanned.values.at(id).back();
  };
  if (given(kHelp)) {
    o.action = RenderOptions::Action::kHelp;
    return result;
  }
  if (given(kVersion)) {
    o.action = RenderOptions::Action::kVersion;
    return result;
  }
  if (std::string error = ForgottenValue(args); !error.empty()) return fail(error);
  if (!scanned.unknown.empty()) {
    return fail("unknown option '" + WrittenName(args, scanned.unknown.front()) + "'" +
                std::string(kTryHelp));
  }
  if (!scanned.arguments.empty()) {
    return fail("unexpected argument '" + scanned.arguments.front() + "'" + std::string(kTryHelp));
  }
  for (const OptionSpec& option : kOptions) {
    if (scanned.values.at(option.id).size() > 1) {
      return fail("option '" + Shown(option.id) + "' is given more than once");
    }
  }

  std::string error;
  // Each later step runs only while error is empty, so the first bad value is the one reported.
  if (given(kSize)) error = ParseSize(value(kSize), o.width, o.height);
  if (error.empty() && given(kPatternList)) error = ParsePatterns(value(kPatternList), o.state);
  if (error.empty() && given(kPen)) {
    error = ParseRanged("--pen", value(kPen), kMinPenWidth, kMaxPenWidth, o.state.PenWidth);
  }
  if (error.empty() && given(kGrid)) {
    error = ParseRanged("--grid", value(kGrid), kMinGridCount, kMaxGridCount, o.state.GridCount);
  }
  if (error.empty() && given(kColour)) {
    error = ParseRanged("--color", value(kColour), 0, kPaletteSize - 1, o.state.ColourIndex);
  }
  if (error.empty() && given(kScale)) error = ParseScale(value(kScale), o.scale);
  if (!error.empty()) return fail(error);
  o.hint = given(kHint);
  if (given(kHelpFailure)) {
    if (value(kHelpFailure).empty()) {
      return fail("option '--help-failure' needs the help page's path");
    }
    o.help_failure = value(kHelpFailure);
  }

  if (given(kOutput) && given(kAll)) return fail("-o and --all cannot be used together");
  for (const OptionId place : {kOutput, kAll}) {
    if (!given(place)) continue;
    if (value(place).empty()) return fail("option '" + Shown(place) + "' needs a value");
    o.output = value(place);
    o.action = place == kOutput ? RenderOptions::Action::kRender : RenderOptions::Action::kAll;
  }
  // A whole set chooses its own patterns and colours, so giving either would have no effect and is
  // refused. Pen width and grid divisions do apply to the set and are let through.
  if (o.action == RenderOptions::Action::kAll) {
    for (const OptionId fixed : {kPatternList, kColour}) {
      if (given(fixed)) {
        return fail(Shown(fixed) + " cannot be used with --all, which draws every pattern");
      }
    }
  }
  // An empty value for -o or --all has already had its own message, so here neither option was
  // given.
  if (o.output.empty()) {
    return fail("no output given: use -o FILE, -o - for standard output, or --all DIR");
  }
  return result;
}

// Gives the pictures in pattern order, one for each pattern, except that the pattern showing the
// palette colour gives one for each palette entry. File names carry no directory; the caller adds
// it.
std::vector<NamedPicture> AllPictures(std::int16_t grid_count, std::int16_t pen_width) {
  const std::string grid = std::to_string(grid_count);
  const auto with = [grid_count, pen_width](const std::vector<int>& patterns,
                                            std::int16_t colour = 0) {
    PatternState state;
    state.GridCount = grid_count;
    state.PenWidth = pen_width;
    state.ColourIndex = colour;
    for (int k : patterns) state.PatternOn.at(static_cast<std::size_t>(k)) = true;
    return state;
  };
  // "grid-20" for a pattern that shows the grid's divisions, "circles" for one that shows none.
  const auto name = [&grid](int k) {
    const Pattern& pattern = PatternNumber(k);
    return std::string(pattern.Name) +
           (pattern.Shows == PatternSetting::kGridCount ? "-" + grid : "");
  };
  // Besides every pattern alone, the grid with the circles, written after its last pattern.
  const std::vector<std::vector<int>> combinations = {{PatternOfKey('1'), PatternOfKey('4')}};
  std::vector<NamedPicture> pictures;
  for (int k = 1; k <= kPatternCount; ++k) {
    if (PatternNumber(k).Shows == PatternSetting::kColourIndex) {
      for (std::int16_t c = 0; c < kPaletteSize; ++c) {
        // Appended, not "0" + to_string(c): mingw's GCC 12 warns falsely on that at -O3.
        std::string number = c < 10 ? "0" : "";
        // Two digits keep the files in palette order when sorted by name: entry 7 ends in
        // "-07-light-grey.png" and comes before entry 10.
        number += std::to_string(c);
        pictures.push_back({std::string(PatternNumber(k).Name) + "-" + number + "-" +
                                std::string(ColourName(c)) + ".png",
                            with({k}, c)});
      }
    } else {
      pictures.push_back({name(k) + ".png", with({k})});
    }
    for (const std::vector<int>& combination : combinations) {
      // A combination is added when the loop reaches its last member, so it appears once. With 20
      // divisions its name joins "grid-20" and "circles" into "grid-20-circles.png".
      if (combination.back() != k) continue;
      std::string joined;
      for (int part : combination) {
        if (!joined.empty()) joined += '-';
        joined += name(part);
      }
      pictures.push_back({joined + ".png", with(combination)});
    }
  }
  return pictures;
}

// The limits, defaults and file names in the text are typed in, not taken from the constants, so a
// change to any of them has to be made here as well. Only the palette list is built from the
// code's own table.
std::string RenderHelpText() {
  // The palette under --color, four entries a line.
  std::string colours;
  for (std::int16_t c = 0; c < kPaletteSize; ++c) {
    colours += (c % 4 == 0 ? "\n                       " : "  ");
    std::string entry = std::to_string(c) + " " + std::string(ColourName(c));
    // Sixteen is exactly the longest padded entry, "13 light-magenta". resize also shortens, so a
    // longer name would lose its end unless the width grows with it.
    if (c % 4 != 3) entry.resize(16, ' ');  // in columns, with no blanks at the line's end
    colours += entry;
  }

  // The text is split after the --color line to let the palette in. Each palette row starts with
  // its own line break, so the first part must end without one and the second must begin with one.
  return R"(Usage: vistrel-render [--size WxH] [--patterns LIST] [--pen N] [--grid N] [--color N]
                      [--hint] [--help-failure PATH] [--scale S] -o FILE
       vistrel-render [--size WxH] [--pen N] [--grid N] [--hint] [--help-failure PATH]
                      [--scale S] --all DIR

Draws Vistrel's test pictures into PNG files, pixel for pixel as the Vistrel window shows
them on a screen of that size: for displays that cannot run Vistrel, such as a TV's media
player, a projector's built-in viewer or a phone. Reads nothing and needs no display.

Options:
  --size WxH         Picture size in pixels, from 16x16 up to 15360x8640 (8640x15360 for an
                     upright display). Default 1920x1080.
  --patterns LIST    The patterns to draw, comma separated, e.g. 1,4. Whatever the order given,
                     they are painted 1 to 9, each over the ones before:
                       1 full grid   2 grid rows   3 grid columns   4 concentric circles
                       5 sixteen colour bars (cover 1 to 4)
                       6 the whole picture in the --color colour (covers 1 to 5)
                       7 pixel check: single pixels, black and white (covers 1 to 6)
                       8 gradients: grey, red, green, blue from 0 to 255 (covers 1 to 7)
                       9 levels: greys 0 to 15 over greys 240 to 255 (covers everything)
                     'none' or an empty list gives a black picture. Default none, as Vistrel
                     starts.
  --pen N            Line width of the grids in pixels, 1 to 10. Default 2. The circles are
                     always 1 pixel wide.
  --grid N           Grid divisions, 2 to 60: rows of height/N, columns of width/N. Default 20.
  --color N          The palette entry that pattern 6 shows, 0 to 15. Default 0 (black):)" +
         colours + R"(
                     (--colour is the same option.)
  --hint             Draw the start-up hint over the picture, as the Vistrel
                     window shows it in its first 0.8 seconds.
  --help-failure PATH
                     Draw the box that says the help page could not be opened, with PATH as
                     the page's path, over the picture (and the hint), as Vistrel draws it
                     where the system has no message box of its own.
  --scale S          The screen's density for the size of the hint and the box, as the
                     desktop's scale: 1 for 96 dpi, 1.5 for 144 dpi; from 0.5 to 4. Default 1.
  -o FILE            Write the PNG to FILE, which is replaced only once the new picture is
                     complete. '-o -' writes it to standard output. (--output is the same.)
  --all DIR          Write a set of PNGs into DIR (made if missing), with --size, --pen and
                     --grid applied to all: grid-N.png, rows-N.png, columns-N.png, circles.png,
                     grid-N-circles.png, bars.png, colour-00-black.png up to
                     colour-15-white.png (one for each palette entry), pixels.png,
                     gradients.png and levels.png.
  -h, --help         Show this help and exit.
  --version          Show the version and exit.

Options take their value as the next argument or after '=' (--size=3840x2160).

Exit status: 0 when the pictures are written; 2 for a bad option or value, or an output that
cannot be written (nothing is written then); 1 when there is not enough memory.

Examples:
  vistrel-render --size 3840x2160 --patterns 1,4 -o grid-circles.png
  vistrel-render --size 1366x768 --all tv-pictures
)";
}
