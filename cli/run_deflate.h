#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// A zlib stream of runs only: each byte is either itself or continues a run of the byte before
// it, coded with Huffman codes made for each block. Filtered test pictures are almost all runs,
// so this packs them as small as zlib's own run-length strategy, and quicker, in plain C++ that
// needs no library on any system. The stream goes to sink in pieces as it is made.
class RunDeflate {
 public:
  using Sink = std::function<void(const std::uint8_t* data, std::size_t size)>;

  explicit RunDeflate(Sink sink);

  void Add(const std::uint8_t* data, std::size_t size);
  // Ends the stream; nothing may be added after.
  void Finish();

 private:
  void Emit(std::uint16_t symbol);
  void EndRun();
  void WriteBlock(bool last);
  void PutBits(std::uint32_t bits, int count);
  void Hand(bool all);

  Sink sink_;
  // The block's symbols: a byte as itself, a run of n bytes as 256 + n.
  std::vector<std::uint16_t> symbols_;
  std::array<std::uint32_t, 286> frequencies_{};
  int previous_ = -1;
  std::size_t run_ = 0;
  std::uint32_t adler_a_ = 1;
  std::uint32_t adler_b_ = 0;
  std::vector<std::uint8_t> out_;
  std::uint64_t bit_buffer_ = 0;
  int bit_count_ = 0;
};
