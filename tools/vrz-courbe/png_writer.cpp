/*
 * Builds a palette PNG in memory with its own deflate compressor. IndexedPng checks the picture,
 * packs its rows, has ZlibCompress shrink them and wraps each part in a chunk with its length and
 * CRC. The compressor looks for earlier copies of the next bytes through hash chains and codes
 * them as matches, the rest as literals, all in one block of fixed Huffman codes. BitWriter turns
 * those codes into bytes and holds back an incomplete one until Flush.
 */
#include "vrz-courbe/png_writer.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace vrz::courbe {

namespace {

// Bits of the deflate stream, least significant first.
class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  // The value must have no bits set above count, or they would spoil the bits that follow. Fewer
  // than 8 bits stay pending between calls, so the 64-bit buffer has ample room for any 32-bit
  // value.
  void Bits(uint32_t value, int count) {
    buffer_ |= static_cast<uint64_t>(value) << filled_;
    filled_ += count;
    while (filled_ >= 8) {
      out_.push_back(static_cast<char>(buffer_ & 0xFF));
      buffer_ >>= 8;
      filled_ -= 8;
    }
  }
  // A Huffman code goes most significant bit first.
  void Code(uint32_t code, int length) {
    uint32_t reversed = 0;
    // Bits sends the low bit first, so the code is mirrored beforehand: the 7-bit code 0000001 is
    // passed on as 1000000.
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
    Bits(reversed, length);
  }
  void Flush() {
    if (filled_ > 0) Bits(0, 8 - filled_);
  }

 private:
  std::string& out_;
  uint64_t buffer_ = 0;
  int filled_ = 0;
};

// The fixed literal/length code of deflate.
void Symbol(BitWriter& bits, int symbol) {
  // Takes literals 0 to 255, the end of block 256 and the length symbols above it. The letter 'A'
  // (65) becomes 0x30 + 65 = 0x71 in 8 bits; byte 200 becomes 0x190 + 56 = 0x1C8 in 9.
  if (symbol < 144) {
    bits.Code(0x30 + symbol, 8);
  } else if (symbol < 256) {
    bits.Code(0x190 + (symbol - 144), 9);
  } else if (symbol < 280) {
    bits.Code(symbol - 256, 7);
  } else {
    bits.Code(0xC0 + (symbol - 280), 8);
  }
}

// Entry i is the shortest length of symbol 257 + i, and kLengthExtra gives the number of bits that
// follow it. Match searches from the top, so the bases must stay in ascending order.
constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                             15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Length must be 3 to 258 and distance 1 to 32768. Length 14 at distance 100 gives symbol 266
// (base 13) with 1 in one extra bit, then distance code 13 (base 97) with 3 in five extra bits.
void Match(BitWriter& bits, int length, int distance) {
  int code = 28;
  while (kLengthBase[static_cast<size_t>(code)] > length) --code;
  Symbol(bits, 257 + code);
  bits.Bits(static_cast<uint32_t>(length - kLengthBase[static_cast<size_t>(code)]),
            kLengthExtra[static_cast<size_t>(code)]);
  int distanceCode = 29;
  while (kDistanceBase[static_cast<size_t>(distanceCode)] > distance) --distanceCode;
  bits.Code(static_cast<uint32_t>(distanceCode), 5);
  bits.Bits(static_cast<uint32_t>(distance - kDistanceBase[static_cast<size_t>(distanceCode)]),
            kDistanceExtra[static_cast<size_t>(distanceCode)]);
}

// The farthest distance deflate can express, and also the number of slots in the chain table of
// ZlibCompress.
constexpr int kWindow = 32768;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr int kHashBits = 15;
// Enough for pictures of lines on a plain paper; bounds the time on any.
constexpr int kChainLimit = 48;

// Reads three bytes, so the caller must have checked that they exist. Different triples may share
// a hash; that costs time but no correctness, since candidates are compared byte by byte.
uint32_t Hash(const unsigned char* at) {
  const uint32_t key = at[0] | (at[1] << 8) | (static_cast<uint32_t>(at[2]) << 16);
  return (key * 2654435761u) >> (32 - kHashBits);
}

uint32_t Adler32(const std::string& bytes) {
  uint32_t a = 1, b = 0;
  // 5552 bytes at most between two reductions keep b within 32 bits.
  for (size_t start = 0; start < bytes.size(); start += 5552) {
    const size_t end = std::min(bytes.size(), start + 5552);
    for (size_t i = start; i < end; ++i) {
      a += static_cast<unsigned char>(bytes[i]);
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  // Both sums were just reduced below 65521, so each fits its 16 bits. Empty input gives 1.
  return (b << 16) | a;
}

// The start offset lets Chunk compute the sum over the tail of the growing PNG without copying it.
// The table is built on the first call.
uint32_t Crc32(const std::string& bytes, size_t from) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = from; i < bytes.size(); ++i) {
    crc = table[(crc ^ static_cast<unsigned char>(bytes[i])) & 0xFF] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFu;
}

void BigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

void Chunk(std::string& png, const char* type, const std::string& data) {
  BigEndian(png, static_cast<uint32_t>(data.size()));
  // Taken after the length is written: the CRC covers the type and the data but not the length,
  // and the length counts the data alone.
  const size_t start = png.size();
  png += type;
  png += data;
  BigEndian(png, Crc32(png, start));
}

}  // namespace

std::string ZlibCompress(const std::string& bytes) {
  std::string out = "\x78\x01";  // deflate, 32 KiB window, no dictionary
  BitWriter bits(out);
  bits.Bits(1, 1);  // the last block
  bits.Bits(1, 2);  // fixed Huffman codes
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // Positions are ints throughout, so the input must stay below 2 GiB.
  const int size = static_cast<int>(bytes.size());
  std::vector<int> head(size_t{1} << kHashBits, -1);
  // head holds the latest position of each hash, and previous links a position to the one before
  // it with the same hash. Slots are reused every kWindow positions, so memory stays fixed
  // whatever the input's size.
  std::vector<int> previous(kWindow, -1);
  auto insert = [&](int at) {
    // The last two positions have no full triple to hash and can't start a match.
    if (at + kMinMatch > size) return;
    const uint32_t hash = Hash(data + at);
    previous[static_cast<size_t>(at % kWindow)] = head[hash];
    head[hash] = at;
  };
  int at = 0;
  while (at < size) {
    int bestLength = 0, bestDistance = 0;
    if (at + kMinMatch <= size) {
      const int limit = std::min(kMaxMatch, size - at);
      int candidate = head[Hash(data + at)];
      // A distance of exactly kWindow is still usable: that candidate shares its slot with at,
      // which is inserted only after the search.
      for (int chain = 0; candidate >= 0 && at - candidate <= kWindow && chain < kChainLimit;
           ++chain) {
        // The copy may run on into the bytes it is producing, as deflate allows. A run of 100
        // equal bytes becomes one literal and a match of length 99 at distance 1.
        int length = 0;
        while (length < limit && data[candidate + length] == data[at + length]) ++length;
        // Candidates come nearest first, so on equal lengths the shorter distance is kept, which
        // never needs more extra bits.
        if (length > bestLength) {
          bestLength = length;
          bestDistance = at - candidate;
          if (length == limit) break;
        }
        const int next = previous[static_cast<size_t>(candidate % kWindow)];
        // Going strictly backwards also guarantees that the walk ends.
        if (next >= candidate) break;  // an entry the window has overwritten
        candidate = next;
      }
    }
    if (bestLength >= kMinMatch) {
      Match(bits, bestLength, bestDistance);
      // Positions inside the match are entered too, so that later matches can start at any of
      // them.
      for (int i = 0; i < bestLength; ++i) insert(at + i);
      at += bestLength;
    } else {
      Symbol(bits, data[at]);
      insert(at);
      ++at;
    }
  }
  Symbol(bits, 256);  // end of block
  // The checksum is appended straight to out, past the BitWriter, so the pending bits must be
  // padded to a whole byte first.
  bits.Flush();
  BigEndian(out, Adler32(bytes));
  return out;
}

// Returns an empty string for a size, palette or pixel count that doesn't fit together. The pixels
// come row by row without padding, one index a byte.
std::string IndexedPng(int width, int height, const std::vector<uint8_t>& indices,
                       const std::vector<uint32_t>& palette) {
  if (width <= 0 || height <= 0 || palette.empty() || palette.size() > 256 ||
      indices.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return {};
  }
  // An index beyond the palette has no colour, and at 4 bits a value over 15 would also spill into
  // its neighbour.
  for (uint8_t index : indices) {
    if (index >= palette.size()) return {};
  }
  // Each row: filter "none", then the pixels; at 4 bits, two a byte, the
  // first in the high nibble.
  const bool nibbles = palette.size() <= 16;
  // Rounded up to whole bytes: 5 pixels at 4 bits take 3.
  const size_t rowBytes = nibbles ? (static_cast<size_t>(width) + 1) / 2 : static_cast<size_t>(width);
  std::string raw;
  raw.reserve((rowBytes + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back('\0');
    const uint8_t* row = indices.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    if (!nibbles) {
      raw.append(reinterpret_cast<const char*>(row), static_cast<size_t>(width));
      continue;
    }
    for (int x = 0; x < width; x += 2) {
      // With an odd width the last low nibble is filled with 0 and isn't shown.
      const uint8_t second = x + 1 < width ? row[x + 1] : 0;
      raw.push_back(static_cast<char>((row[x] << 4) | second));
    }
  }
  std::string header;
  BigEndian(header, static_cast<uint32_t>(width));
  BigEndian(header, static_cast<uint32_t>(height));
  header.push_back(nibbles ? '\x04' : '\x08');  // bits a pixel
  // The length is given explicitly because the text contains null bytes, at which it would
  // otherwise be cut.
  header += std::string("\x03\x00\x00\x00", 4);  // palette, deflate, no interlace
  std::string colours;
  for (uint32_t colour : palette) {
    // Colours are 0xRRGGBB, written red first; the casts keep the low 8 bits.
    colours.push_back(static_cast<char>(colour >> 16));
    colours.push_back(static_cast<char>(colour >> 8));
    colours.push_back(static_cast<char>(colour));
  }
  std::string png = "\x89PNG\r\n\x1A\n";
  // IHDR must come first, PLTE before IDAT, and IEND last.
  Chunk(png, "IHDR", header);
  Chunk(png, "PLTE", colours);
  Chunk(png, "IDAT", ZlibCompress(raw));
  Chunk(png, "IEND", "");
  return png;
}

}  // namespace vrz::courbe
