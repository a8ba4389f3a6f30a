#include "render_options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>

namespace {
constexpr std::array<std::string_view, kPaletteSize> kColourNames = {
    "black",       "blue",          "green",        "cyan",       "red",         "magenta",
    "dark-yellow", "light-grey",    "grey",         "light-blue", "light-green", "light-cyan",
    "light-red",   "light-magenta", "light-yellow", "white",
};

constexpr std::string_view kTryHelp = " (try --help)";

// Digits only: no sign, no blanks, no "0x". Longer numbers than any limit needs read as a
// billion, which every range check refuses.
std::optional<long long> ParseWhole(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  if (text.size() > 9) return 1'000'000'000LL;
  long long value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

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
  if (*w > kMaxSide || *h > kMaxSide || *w * *h > kMaxPixels) {
    return "--size " + std::string(text) +
           " is too large: the most is 15360x8640 (or 8640x15360 upright)";
  }
  width = static_cast<int>(*w);
  height = static_cast<int>(*h);
  return {};
}

std::string ParsePatterns(std::string_view text, PatternState& state) {
  state.PatternOn.fill(false);
  if (text.empty() || text == "none") return {};
  const std::string bad = "--patterns takes numbers from " + std::string(1, kPatterns.front().Key) +
                          " to " + std::string(1, kPatterns.back().Key) +
                          " separated by commas, or 'none', not '" + std::string(text) + "'";
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string_view item = text.substr(start, comma - start);
    const int k = item.size() == 1 ? PatternOfKey(item[0]) : 0;
    if (k == 0) return bad;
    state.PatternOn.at(static_cast<std::size_t>(k)) = true;
    if (comma == std::string_view::npos) return {};
    start = comma + 1;
  }
}

// A following option is a forgotten value, not a value: "-o --pen 3" would otherwise write a
// file called "--pen". QCommandLineParser takes whatever follows, so this is looked for apart.
std::string ForgottenValue(const QStringList& args, const QList<QCommandLineOption>& with_value) {
  for (qsizetype i = 0; i < args.size() && args[i] != "--"; ++i) {
    const QString& arg = args[i];
    const QString name = arg.startsWith('-') ? arg.mid(arg.startsWith("--") ? 2 : 1) : QString();
    const bool takes_value = std::any_of(
        with_value.begin(), with_value.end(),
        [&name](const QCommandLineOption& option) { return option.names().contains(name); });
    if (!takes_value) continue;
    if (i + 1 >= args.size() || args[i + 1].startsWith("--")) {
      return "option '" + arg.toStdString() + "' needs a value" + std::string(kTryHelp);
    }
    ++i;
  }
  return {};
}
}  // namespace

std::string_view ColourName(std::int16_t index) {
  return kColourNames.at(static_cast<std::size_t>(index));
}

ParsedOptions ParseRenderOptions(const QStringList& args) {
  ParsedOptions result;
  RenderOptions& o = result.options;
  const auto fail = [&result](std::string message) {
    result.error = std::move(message);
    return result;
  };

  // The value names only mark the options that take a value; the help text is written out below.
  const QCommandLineOption help({"h", "help"}, {});
  const QCommandLineOption version("version", {});
  const QCommandLineOption size("size", {}, "WxH");
  const QCommandLineOption patterns("patterns", {}, "LIST");
  const QCommandLineOption pen("pen", {}, "N");
  const QCommandLineOption grid("grid", {}, "N");
  const QCommandLineOption colour({"color", "colour"}, {}, "N");
  const QCommandLineOption output({"o", "output"}, {}, "FILE");
  const QCommandLineOption all("all", {}, "DIR");
  const QList<QCommandLineOption> with_value = {size, patterns, pen, grid, colour, output, all};

  QCommandLineParser parser;
  // "-size" is "--size", as for Qt's own programs; no bundling of one-letter options.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addOptions({help, version, size, patterns, pen, grid, colour, output, all});
  const bool parsed = parser.parse(QStringList{"vistrel-render"} + args);
  if (parser.isSet(help)) {
    o.action = RenderOptions::Action::kHelp;
    return result;
  }
  if (parser.isSet(version)) {
    o.action = RenderOptions::Action::kVersion;
    return result;
  }
  if (std::string error = ForgottenValue(args, with_value); !error.empty()) return fail(error);
  if (!parser.unknownOptionNames().isEmpty()) {
    // Named as it was written, with its dashes.
    const QString unknown = parser.unknownOptionNames().first();
    QString written = "--" + unknown;
    for (const QString& arg : args) {
      const QString name = arg.section('=', 0, 0);
      if (name == "-" + unknown || name == "--" + unknown) {
        written = name;
        break;
      }
    }
    return fail("unknown option '" + written.toStdString() + "'" + std::string(kTryHelp));
  }
  if (!parser.positionalArguments().isEmpty()) {
    return fail("unexpected argument '" + parser.positionalArguments().first().toStdString() + "'" +
                std::string(kTryHelp));
  }
  // Anything else the parser refuses ("--pen" at the very end is caught above).
  if (!parsed) return fail(parser.errorText().toStdString());

  // The name an option is known by in messages: "--pen", "-o", "--color".
  const auto shown = [](const QCommandLineOption& option) {
    const QString name = option.names().first();
    return (name.size() == 1 ? "-" : "--") + name.toStdString();
  };
  for (const QCommandLineOption& option : with_value) {
    if (parser.values(option).size() > 1) {
      return fail("option '" + shown(option) + "' is given more than once");
    }
  }

  std::string error;
  if (parser.isSet(size)) {
    error = ParseSize(parser.value(size).toStdString(), o.width, o.height);
  }
  if (error.empty() && parser.isSet(patterns)) {
    error = ParsePatterns(parser.value(patterns).toStdString(), o.state);
  }
  if (error.empty() && parser.isSet(pen)) {
    error = ParseRanged("--pen", parser.value(pen).toStdString(), kMinPenWidth, kMaxPenWidth,
                        o.state.PenWidth);
  }
  if (error.empty() && parser.isSet(grid)) {
    error = ParseRanged("--grid", parser.value(grid).toStdString(), kMinGridCount, kMaxGridCount,
                        o.state.GridCount);
  }
  if (error.empty() && parser.isSet(colour)) {
    error = ParseRanged("--color", parser.value(colour).toStdString(), 0, kPaletteSize - 1,
                        o.state.ColourIndex);
  }
  if (!error.empty()) return fail(error);

  if (parser.isSet(output) && parser.isSet(all)) {
    return fail("-o and --all cannot be used together");
  }
  for (const QCommandLineOption* given : {&output, &all}) {
    if (!parser.isSet(*given)) continue;
    const QString value = parser.value(*given);
    if (value.isEmpty()) return fail("option '" + shown(*given) + "' needs a value");
    o.output = QFile::encodeName(value).toStdString();
    o.action = given == &output ? RenderOptions::Action::kRender : RenderOptions::Action::kAll;
  }
  if (o.action == RenderOptions::Action::kAll) {
    for (const QCommandLineOption* fixed : {&patterns, &colour}) {
      if (parser.isSet(*fixed)) {
        return fail(shown(*fixed) + " cannot be used with --all, which draws every pattern");
      }
    }
  }
  if (o.output.empty()) {
    return fail("no output given: use -o FILE, -o - for standard output, or --all DIR");
  }
  return result;
}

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
        const std::string number = (c < 10 ? "0" : "") + std::to_string(c);
        pictures.push_back({std::string(PatternNumber(k).Name) + "-" + number + "-" +
                                std::string(ColourName(c)) + ".png",
                            with({k}, c)});
      }
    } else {
      pictures.push_back({name(k) + ".png", with({k})});
    }
    for (const std::vector<int>& combination : combinations) {
      if (combination.back() != k) continue;
      std::string joined;
      for (int part : combination) joined += (joined.empty() ? "" : "-") + name(part);
      pictures.push_back({joined + ".png", with(combination)});
    }
  }
  return pictures;
}

std::string RenderHelpText() {
  // The palette under --color, four entries a line.
  std::string colours;
  for (std::int16_t c = 0; c < kPaletteSize; ++c) {
    colours += (c % 4 == 0 ? "\n                       " : "  ");
    std::string entry = std::to_string(c) + " " + std::string(ColourName(c));
    if (c % 4 != 3) entry.resize(16, ' ');  // in columns, with no blanks at the line's end
    colours += entry;
  }

  return R"(Usage: vistrel-render [--size WxH] [--patterns LIST] [--pen N] [--grid N] [--color N] -o FILE
       vistrel-render [--size WxH] [--pen N] [--grid N] --all DIR

Draws Vistrel's test pictures into PNG files, pixel for pixel as the Vistrel window shows
them on a screen of that size: for displays that cannot run Vistrel, such as a TV's media
player, a projector's built-in viewer or a phone. Reads nothing and needs no display.

Options:
  --size WxH         Picture size in pixels, from 16x16 up to 15360x8640 (8640x15360 for an
                     upright display). Default 1920x1080.
  --patterns LIST    The patterns to draw, comma separated, e.g. 1,4. Whatever the order given,
                     they are painted 1 to 6, each over the ones before:
                       1 full grid   2 grid rows   3 grid columns   4 concentric circles
                       5 sixteen colour bars (cover 1 to 4)
                       6 the whole picture in the --color colour (covers everything)
                     'none' or an empty list gives a black picture. Default none, as Vistrel
                     starts.
  --pen N            Line width of the grids in pixels, 1 to 10. Default 2. The circles are
                     always 1 pixel wide.
  --grid N           Grid divisions, 2 to 60: rows of height/N, columns of width/N. Default 20.
  --color N          The palette entry that pattern 6 shows, 0 to 15. Default 0 (black):)" +
         colours + R"(
                     (--colour is the same option.)
  -o FILE            Write the PNG to FILE, which is replaced only once the new picture is
                     complete. '-o -' writes it to standard output. (--output is the same.)
  --all DIR          Write a set of PNGs into DIR (made if missing), with --size, --pen and
                     --grid applied to all: grid-N.png, rows-N.png, columns-N.png, circles.png,
                     grid-N-circles.png, bars.png, and colour-00-black.png up to
                     colour-15-white.png, one for each palette entry.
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
