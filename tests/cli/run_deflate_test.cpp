// Our compressor against zlib's inflate: every stream must come back byte for byte, whatever the
// runs, the pieces it is fed in and the number of blocks.
#include "run_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;

Bytes Compress(const Bytes& data, std::size_t piece) {
  Bytes stream;
  RunDeflate deflate([&stream](const std::uint8_t* bytes, std::size_t size) {
    stream.insert(stream.end(), bytes, bytes + size);
  });
  for (std::size_t at = 0; at < data.size(); at += piece) {
    deflate.Add(data.data() + at, std::min(piece, data.size() - at));
  }
  deflate.Finish();
  return stream;
}

// zlib's inflate checks the stream's header and Adler-32 too.
std::string Inflate(const Bytes& stream, std::size_t expected_size, Bytes& data) {
  data.assign(expected_size + 1, 0);
  uLongf size = static_cast<uLongf>(data.size());
  const int status =
      uncompress(data.data(), &size, stream.data(), static_cast<uLong>(stream.size()));
  data.resize(size);
  return status == Z_OK ? std::string() : "zlib says " + std::to_string(status);
}

// A run of value n long.
void AddRun(Bytes& data, std::uint8_t value, std::size_t n) { data.insert(data.end(), n, value); }

TEST(RunDeflateTest, InflatesToTheSameBytes) {
  std::mt19937 random(7);
  const auto noise = [&random](std::size_t n) {
    Bytes bytes(n);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
  };
  Bytes runs;  // every length around the length codes' edges, each after a different byte
  for (std::size_t n = 1; n <= 600; ++n) {
    AddRun(runs, static_cast<std::uint8_t>(n), n);
  }
  Bytes mixed;  // more symbols than one block holds, some runs among them
  for (int i = 0; i < 300; ++i) {
    const Bytes part = noise(400);
    mixed.insert(mixed.end(), part.begin(), part.end());
    AddRun(mixed, 0, static_cast<std::size_t>(i));
  }
  const struct {
    const char* name;
    Bytes data;
  } cases[] = {
      {"nothing", {}},
      {"one byte", {42}},
      {"two bytes alike", {0, 0}},
      {"one long run", Bytes(1'000'000, 0)},
      {"runs of every length", runs},
      {"noise", noise(100'000)},
      {"noise and runs, several blocks", mixed},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{257}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", fed " + std::to_string(piece) + " at a time");
      const Bytes stream = Compress(c.data, piece);
      Bytes back;
      ASSERT_EQ(Inflate(stream, c.data.size(), back), "");
      EXPECT_TRUE(back == c.data);
    }
  }
}

// What it is for: a megabyte of one byte is a few hundred bytes.
TEST(RunDeflateTest, PacksRunsTight) {
  EXPECT_LT(Compress(Bytes(1'000'000, 0), 4096).size(), 1000U);
}
}  // namespace
