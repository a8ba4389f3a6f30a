/*
 * Packs bytes into a zlib stream using only literals and copies from one byte back. Incoming bytes
 * become symbols, which gather with their frequencies until a block is full; the block is then
 * written with Huffman codes built from those frequencies. Bits collect into bytes, and bytes into
 * larger pieces for the sink. The current run, the checksum and any unfinished byte carry over
 * from block to block, so input may arrive in pieces of any size. Finishing the stream must come
 * last, as it writes the final block and the checksum.
 */
#include "run_deflate.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <utility>

namespace {
constexpr std::size_t kBlockSymbols = std::size_t{1} << 16;
// Output waits until there is this much. The size is looked at after each block, so a piece may be
// larger.
constexpr std::size_t kHandOver = 256 * 1024;
constexpr std::uint16_t kEndOfBlock = 256;
// Deflate's length codes cover 3 to 258 bytes; EndRun and Add keep runs within that.
constexpr std::size_t kMinRun = 3;
constexpr std::size_t kMaxRun = 258;
// The order the code-length code's lengths are written in.
constexpr std::array<int, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                  11, 4,  12, 3, 13, 2, 14, 1, 15};

struct LengthCode {
  std::uint16_t symbol = 0;
  int extra_bits = 0;
  std::uint32_t extra = 0;
};

// The length symbol and its extra bits for each run length.
const std::array<LengthCode, kMaxRun + 1>& LengthCodes() {
  // Built on first use. Entries 0 to 2 stay blank, as no length code exists for them. A run of 20
  // falls under base 19, the 13th entry, giving symbol 269 with 2 extra bits of value 1.
  static const std::array<LengthCode, kMaxRun + 1> table = [] {
    constexpr std::array<int, 29> kBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
    constexpr std::array<int, 29> kExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    std::array<LengthCode, kMaxRun + 1> t{};
    // In order, so that 258 ends with its own symbol rather than the last of 227's.
    for (std::size_t code = 0; code < kBase.size(); ++code) {
      for (int k = 0; k < (1 << kExtra[code]); ++k) {
        const auto length = static_cast<std::size_t>(kBase[code] + k);
        if (length > kMaxRun) break;
        t[length] = {static_cast<std::uint16_t>(257 + code), kExtra[code],
                     static_cast<std::uint32_t>(k)};
      }
    }
    return t;
  }();
  return table;
}

// Huffman code lengths for the frequencies, none over limit. At least two symbols get a code,
// so that the code is complete, as inflaters require.
std::vector<int> CodeLengths(std::vector<std::uint32_t> frequencies, int limit) {
  std::size_t used = static_cast<std::size_t>(
      std::count_if(frequencies.begin(), frequencies.end(), [](std::uint32_t f) { return f > 0; }));
  // Lends a count of 1 to the lowest unused symbols until two are used. A block with nothing but
  // its end mark thus gives symbol 0 a code too.
  for (std::uint32_t& f : frequencies) {
    if (used >= 2) break;
    if (f == 0) {
      f = 1;
      ++used;
    }
  }
  // Builds a Huffman tree by joining the two lightest nodes until one is left, then tries again
  // with flatter frequencies if a code came out too long. Frequencies 5, 1, 1 join the ones first
  // and give lengths 1, 2, 2.
  while (true) {
    std::vector<int> parent;
    std::vector<int> leaf(frequencies.size(), -1);
    using Node = std::pair<std::uint64_t, int>;
    std::priority_queue<Node, std::vector<Node>, std::greater<>> queue;
    for (std::size_t s = 0; s < frequencies.size(); ++s) {
      if (frequencies[s] == 0) continue;
      leaf[s] = static_cast<int>(parent.size());
      parent.push_back(-1);
      queue.emplace(frequencies[s], leaf[s]);
    }
    while (queue.size() > 1) {
      const Node a = queue.top();
      queue.pop();
      const Node b = queue.top();
      queue.pop();
      const int node = static_cast<int>(parent.size());
      parent.push_back(-1);
      parent[static_cast<std::size_t>(a.second)] = node;
      parent[static_cast<std::size_t>(b.second)] = node;
      queue.emplace(a.first + b.first, node);
    }
    std::vector<int> lengths(frequencies.size(), 0);
    int longest = 0;
    for (std::size_t s = 0; s < frequencies.size(); ++s) {
      // A code's length is the number of steps from its leaf up to the root, whose parent is -1.
      // Unused symbols have leaf -1 and keep length 0.
      for (int n = leaf[s]; n >= 0 && parent[static_cast<std::size_t>(n)] >= 0;
           n = parent[static_cast<std::size_t>(n)]) {
        ++lengths[s];
      }
      longest = std::max(longest, lengths[s]);
    }
    if (longest <= limit) return lengths;
    // Evener frequencies make a flatter tree; all equal, 286 symbols need 9 bits.
    for (std::uint32_t& f : frequencies) f = f == 0 ? 0 : (f + 1) / 2;
  }
}

// Canonical codes for the lengths, bit-reversed as deflate writes them.
std::vector<std::uint32_t> Codes(const std::vector<int>& lengths) {
  // Lengths may be at most 15, as they index this array.
  std::array<std::uint32_t, 16> count{};
  for (int length : lengths) {
    if (length > 0) ++count[static_cast<std::size_t>(length)];
  }
  std::array<std::uint32_t, 16> next{};
  std::uint32_t code = 0;
  for (std::size_t bits = 1; bits < next.size(); ++bits) {
    // Gives the first code of each length. Lengths 1, 2, 2 start at 0 for one bit and at binary 10
    // for two, so the codes are 0, 10 and 11.
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  next[0] = 0;
  std::vector<std::uint32_t> codes(lengths.size(), 0);
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    const int length = lengths[s];
    if (length == 0) continue;
    const std::uint32_t value = next[static_cast<std::size_t>(length)]++;
    std::uint32_t reversed = 0;
    // PutBits sends the lowest bit first, but a Huffman code must go out from its top bit, so 10
    // is stored as 01.
    for (int bit = 0; bit < length; ++bit) reversed |= ((value >> bit) & 1U) << (length - 1 - bit);
    codes[s] = reversed;
  }
  return codes;
}
}  // namespace

RunDeflate::RunDeflate(Sink sink) : sink_(std::move(sink)) {
  symbols_.reserve(kBlockSymbols);
  // Deflate with a 32 KiB window, no dictionary; the two bytes are a multiple of 31.
  out_ = {0x78, 0x01};
}

void RunDeflate::Add(const std::uint8_t* data, std::size_t size) {
  // Adler-32, reduced before its sums can overflow.
  for (std::size_t start = 0; start < size; start += 5552) {
    const std::size_t end = std::min(size, start + 5552);
    for (std::size_t i = start; i < end; ++i) {
      adler_a_ += data[i];
      adler_b_ += adler_a_;
    }
    adler_a_ %= 65521;
    adler_b_ %= 65521;
  }
  // The run is counted apart from the byte that starts it, and goes on across calls. 600 equal
  // bytes become one literal and runs of 258, 258 and 83.
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = data[i];
    // previous_ starts at -1, which equals no byte, so the first byte of the stream is always a
    // literal.
    if (byte == previous_) {
      // previous_ is kept when a full run ends, so the next equal byte starts another run without
      // a new literal.
      if (++run_ == kMaxRun) EndRun();
    } else {
      EndRun();
      Emit(byte);
      previous_ = byte;
    }
  }
}

void RunDeflate::Finish() {
  // The pending run must go out before the last block is written. That block is written even when
  // it holds no symbols, as the stream needs one marked as last.
  EndRun();
  WriteBlock(true);
  // The checksum starts on a whole byte, so the last byte is filled up with zero bits.
  if (bit_count_ > 0) PutBits(0, 8 - bit_count_);
  // zlib wants the checksum with its highest byte first, and adler_b_ is the upper half.
  for (const std::uint32_t sum : {adler_b_, adler_a_}) {
    out_.push_back(static_cast<std::uint8_t>(sum >> 8));
    out_.push_back(static_cast<std::uint8_t>(sum));
  }
  Hand(true);
}

void RunDeflate::Emit(std::uint16_t symbol) {
  symbols_.push_back(symbol);
  // A run is stored by its length but counted under its deflate symbol: a run of 4 is kept as 260
  // and counted as 258.
  ++frequencies_[symbol < 256 ? symbol : LengthCodes()[symbol - 256U].symbol];
  if (symbols_.size() == kBlockSymbols) WriteBlock(false);
}

// A run shorter than a length code can say is its bytes over again.
void RunDeflate::EndRun() {
  if (run_ >= kMinRun) {
    Emit(static_cast<std::uint16_t>(256 + run_));
  } else {
    for (std::size_t k = 0; k < run_; ++k) Emit(static_cast<std::uint16_t>(previous_));
  }
  run_ = 0;
}

void RunDeflate::WriteBlock(bool last) {
  // The end mark is not in symbols_, so it is counted here; without this it would have no code.
  frequencies_[kEndOfBlock] = 1;
  const std::vector<int> lengths = CodeLengths({frequencies_.begin(), frequencies_.end()}, 15);
  const std::vector<std::uint32_t> codes = Codes(lengths);
  std::size_t literal_codes = lengths.size();
  while (literal_codes > 257 && lengths[literal_codes - 1] == 0) --literal_codes;

  // The lengths of both codes, zeros in runs; the one distance code (1 back) is 1 bit long.
  std::vector<int> all(lengths.begin(),
                       lengths.begin() + static_cast<std::ptrdiff_t>(literal_codes));
  all.push_back(1);
  std::vector<std::pair<int, std::uint32_t>> length_symbols;  // symbol, extra
  // Symbol 18 stands for 11 to 138 zeros and 17 for 3 to 10: 20 zeros become 18 with extra 9, and
  // 5 become 17 with extra 2. Other lengths are written singly.
  for (std::size_t i = 0; i < all.size();) {
    std::size_t zeros = 0;
    while (i + zeros < all.size() && all[i + zeros] == 0 && zeros < 138) ++zeros;
    if (zeros >= 11) {
      length_symbols.emplace_back(18, zeros - 11);
      i += zeros;
    } else if (zeros >= 3) {
      length_symbols.emplace_back(17, zeros - 3);
      i += zeros;
    } else {
      length_symbols.emplace_back(all[i], 0);
      ++i;
    }
  }
  std::vector<std::uint32_t> length_frequencies(19, 0);
  for (const auto& [symbol, extra] : length_symbols) {
    ++length_frequencies[static_cast<std::size_t>(symbol)];
  }
  const std::vector<int> length_lengths = CodeLengths(length_frequencies, 7);
  const std::vector<std::uint32_t> length_codes = Codes(length_lengths);
  std::size_t length_count = kCodeLengthOrder.size();
  // Unused lengths at the end of the fixed order are left out, but the format needs at least 4.
  while (length_count > 4 &&
         length_lengths[static_cast<std::size_t>(kCodeLengthOrder[length_count - 1])] == 0) {
    --length_count;
  }

  // The order and widths of these fields are fixed by the deflate format; each count is sent less
  // its least value, 257 or 4.
  PutBits(last ? 1 : 0, 1);
  PutBits(2, 2);  // Huffman codes of its own
  PutBits(static_cast<std::uint32_t>(literal_codes - 257), 5);
  PutBits(0, 5);  // one distance code
  PutBits(static_cast<std::uint32_t>(length_count - 4), 4);
  for (std::size_t i = 0; i < length_count; ++i) {
    PutBits(
        static_cast<std::uint32_t>(length_lengths[static_cast<std::size_t>(kCodeLengthOrder[i])]),
        3);
  }
  for (const auto& [symbol, extra] : length_symbols) {
    const auto s = static_cast<std::size_t>(symbol);
    PutBits(length_codes[s], length_lengths[s]);
    if (symbol == 17) PutBits(extra, 3);
    if (symbol == 18) PutBits(extra, 7);
  }

  for (const std::uint16_t symbol : symbols_) {
    if (symbol < 256) {
      PutBits(codes[symbol], lengths[symbol]);
      continue;
    }
    const LengthCode& run = LengthCodes()[symbol - 256U];
    PutBits(codes[run.symbol], lengths[run.symbol]);
    PutBits(run.extra, run.extra_bits);
    PutBits(0, 1);  // distance 1: the one distance code
  }
  PutBits(codes[kEndOfBlock], lengths[kEndOfBlock]);

  // Only the block's own data is reset. Leftover bits stay in the buffer, since the next block
  // starts right after them and not on a new byte.
  symbols_.clear();
  frequencies_.fill(0);
  Hand(false);
}

// Adds count bits above those waiting, lowest first. bits must have nothing set beyond count, or
// it would spill into what follows. With 6 bits waiting, adding 5 makes one byte and leaves 3.
void RunDeflate::PutBits(std::uint32_t bits, int count) {
  bit_buffer_ |= static_cast<std::uint64_t>(bits) << bit_count_;
  bit_count_ += count;
  while (bit_count_ >= 8) {
    out_.push_back(static_cast<std::uint8_t>(bit_buffer_));
    bit_buffer_ >>= 8;
    bit_count_ -= 8;
  }
}

void RunDeflate::Hand(bool all) {
  if (out_.empty() || (!all && out_.size() < kHandOver)) return;
  // The buffer is cleared and used again after this call, so the sink must be done with the data,
  // or have copied it, before it returns.
  sink_(out_.data(), out_.size());
  out_.clear();
}
