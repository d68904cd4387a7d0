/*
 * Writes pictures and zlib streams with the writer, decodes them with independent code here and
 * compares the result with the input. Decode walks the PNG chunks, hands the joined IDAT bytes to
 * Inflater and turns the unpacked rows into one palette index per pixel. Malformed input surfaces
 * as an exception, so a decode that returns has already passed the checksums and size checks. The
 * tests cover synthetic pictures at the edges of the bit depths, refused input, bare streams, and
 * real curves compared with the pixel arrays they are drawn from. Where libpng's header is
 * available, the single curve is read a second time through it.
 */
#include "vrz-courbe/png_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "devices/meter_model.h"
#include "vrz-courbe/analysis.h"
#include "vrz-courbe/curve_picture.h"

#if __has_include(<png.h>)
#include <png.h>
// Defined when the header is found, so the libpng comparison at the end drops out at compile time
// on machines that lack it.
#define VRZ_HAVE_LIBPNG 1
#endif

namespace vrz::courbe {
namespace {

// A decoder of our own, written from the deflate format: stored and
// fixed-Huffman blocks (all the writer makes), every length and distance
// code checked. Throws on anything malformed.
class Inflater {
 public:
  // Keeps a reference, not a copy: the stream must outlive the object. A temporary works in a
  // one-expression call such as Inflater(ZlibCompress(text)).ZlibPayload(), because it lives until
  // the full expression ends.
  explicit Inflater(const std::string& stream) : in_(stream) {}

  std::string ZlibPayload() {
    // Two header bytes and the four of the Adler-32 are the least a zlib stream can hold.
    if (in_.size() < 6) throw std::runtime_error("too short");
    const unsigned cmf = Byte(0), flg = Byte(1);
    // Low nibble 8 means deflate, the two bytes read as a big-endian number must divide by 31, and
    // bit 0x20 would announce a preset dictionary, which this decoder does not support. For
    // example 0x78 0x01 is 30721 = 31 * 991, which passes.
    if ((cmf & 0x0F) != 8 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20))
      throw std::runtime_error("zlib header");
    // Counted in bits: decoding starts just after the two header bytes.
    position_ = 16;
    std::string out;
    for (bool last = false; !last;) {
      last = Bits(1) == 1;
      const unsigned type = Bits(2);
      if (type == 0) {
        // A stored block's length starts on a byte boundary, so the rest of the current byte is
        // skipped: position 19 becomes 24, while 24 stays 24.
        position_ = (position_ + 7) / 8 * 8;
        const unsigned length = Bits(16), complement = Bits(16);
        if ((length ^ 0xFFFF) != complement) throw std::runtime_error("stored length");
        for (unsigned i = 0; i < length; ++i) out.push_back(static_cast<char>(Bits(8)));
      } else if (type == 1) {
        FixedBlock(out);
      } else {
        throw std::runtime_error("block type");
      }
    }
    // The checksum is byte-aligned too. Its bytes come most significant first, unlike the deflate
    // fields, hence the shift by whole bytes.
    position_ = (position_ + 7) / 8 * 8;
    uint32_t adler = 0;
    for (int i = 0; i < 4; ++i) adler = adler << 8 | Bits(8);
    uint32_t a = 1, b = 0;
    for (unsigned char c : out) {
      a = (a + c) % 65521;
      b = (b + a) % 65521;
    }
    if (adler != (b << 16 | a)) throw std::runtime_error("adler-32");
    // Without this a stream followed by stray bytes would pass, since decoding stops at the block
    // marked last.
    if (position_ / 8 != in_.size()) throw std::runtime_error("bytes after the stream");
    return out;
  }

 private:
  unsigned Byte(size_t at) const { return static_cast<unsigned char>(in_.at(at)); }
  // Reads a number least significant bit first, as deflate stores everything but Huffman codes. A
  // count of 0 gives 0 and moves nothing, which codes without extra bits rely on. Running past the
  // end throws from at().
  unsigned Bits(int count) {
    unsigned value = 0;
    for (int i = 0; i < count; ++i, ++position_) value |= ((Byte(position_ / 8) >> (position_ % 8)) & 1u) << i;
    return value;
  }
  // A Huffman code, most significant bit first.
  unsigned Code(int count, unsigned start = 0) {
    // start carries the bits already read, so a code can be lengthened one bit at a time without
    // going back.
    unsigned value = start;
    for (int i = 0; i < count; ++i, ++position_) value = value << 1 | ((Byte(position_ / 8) >> (position_ % 8)) & 1u);
    return value;
  }
  // Tries 7 bits, then 8, then 9; the ranges do not overlap, so the first match is the symbol. For
  // 'a' (97) the code is 0x91: its first 7 bits give 0x48, above 0x17, then the eighth gives 0x91,
  // and 0x91 - 0x30 = 97.
  int FixedSymbol() {
    unsigned code = Code(7);
    if (code <= 0x17) return 256 + static_cast<int>(code);
    code = Code(1, code);
    if (code >= 0x30 && code <= 0xBF) return static_cast<int>(code - 0x30);
    if (code >= 0xC0 && code <= 0xC7) return 280 + static_cast<int>(code - 0xC0);
    code = Code(1, code);
    if (code >= 0x190 && code <= 0x1FF) return 144 + static_cast<int>(code - 0x190);
    throw std::runtime_error("literal code");
  }
  void FixedBlock(std::string& out) {
    static const int lengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int distanceBase[] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                       33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                       1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
    for (;;) {
      const int symbol = FixedSymbol();
      if (symbol < 256) {
        out.push_back(static_cast<char>(symbol));
        continue;
      }
      if (symbol == 256) return;
      const int lengthCode = symbol - 257;
      // The fixed code can also spell symbols 286 and 287, which have no length; refusing them
      // keeps the table index within its 29 entries.
      if (lengthCode > 28) throw std::runtime_error("length code");
      // From code 8 on, each group of four codes takes one more extra bit, except the last, which
      // is exactly 258. Symbol 266 is code 9: one extra bit on base 13, so length 13 or 14.
      const int lengthExtra = lengthCode < 8 || lengthCode == 28 ? 0 : (lengthCode - 4) / 4;
      const int length = lengthBase[lengthCode] + static_cast<int>(Bits(lengthExtra));
      const int distanceCode = static_cast<int>(Code(5));
      if (distanceCode > 29) throw std::runtime_error("distance code");
      // Here the extra bits grow every two codes: code 10 has base 33 and 4 extra bits, so
      // distances 33 to 48.
      const int distanceExtra = distanceCode < 4 ? 0 : (distanceCode - 2) / 2;
      const int distance = distanceBase[distanceCode] + static_cast<int>(Bits(distanceExtra));
      if (distance > static_cast<int>(out.size()) || distance > 32768)
        throw std::runtime_error("distance beyond the window");
      // Copied byte by byte because the source may overlap what is being written: after "a",
      // length 5 at distance 1 must read the bytes it has just added and give "aaaaaa".
      for (int i = 0; i < length; ++i) out.push_back(out[out.size() - static_cast<size_t>(distance)]);
    }
  }

  const std::string& in_;
  size_t position_ = 0;
};

// Throws from at() when fewer than four bytes remain, which is how a truncated chunk is caught.
uint32_t BigEndianAt(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

// indices holds one entry per pixel, row by row from the top, whatever the bit depth; palette
// entries are 0xRRGGBB.
struct DecodedPng {
  uint32_t width = 0, height = 0;
  int bits = 0;
  std::vector<uint32_t> palette;
  std::vector<uint8_t> indices;
};

// The chunks in order, each CRC checked against a bitwise CRC-32.
DecodedPng Decode(const std::string& png) {
  if (png.substr(0, 8) != "\x89PNG\r\n\x1A\n") throw std::runtime_error("signature");
  DecodedPng decoded;
  std::string idat, order;
  for (size_t at = 8; at < png.size();) {
    const uint32_t length = BigEndianAt(png, at);
    const std::string type = png.substr(at + 4, 4);
    const std::string data = png.substr(at + 8, length);
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : type + data) {
      crc ^= c;
      // The subtraction makes a mask of all ones when the low bit is set and zero otherwise, so
      // the polynomial is applied without a branch.
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    if ((crc ^ 0xFFFFFFFFu) != BigEndianAt(png, at + 8 + length)) throw std::runtime_error("crc " + type);
    order += type + " ";
    if (type == "IHDR") {
      decoded.width = BigEndianAt(data, 0);
      decoded.height = BigEndianAt(data, 4);
      decoded.bits = static_cast<unsigned char>(data.at(8));
      // Colour type 3 (palette), then zero for compression, filter method and interlacing. The
      // explicit length 4 keeps the zero bytes in the string, and the comparison also fixes the
      // chunk's size at 13 bytes.
      if ((decoded.bits != 4 && decoded.bits != 8) || data.substr(9) != std::string("\x03\0\0\0", 4))
        throw std::runtime_error("IHDR");
    } else if (type == "PLTE") {
      for (size_t i = 0; i + 2 < data.size(); i += 3) {
        decoded.palette.push_back(static_cast<uint32_t>(static_cast<unsigned char>(data[i])) << 16 |
                                  static_cast<unsigned char>(data[i + 1]) << 8 |
                                  static_cast<unsigned char>(data[i + 2]));
      }
    } else if (type == "IDAT") {
      idat += data;
    }
    // Length, type and CRC take four bytes each beside the data.
    at += 12 + length;
  }
  // An exact match, so a repeated, missing or additional chunk fails, a second IDAT included.
  if (order != "IHDR PLTE IDAT IEND ") throw std::runtime_error("chunks: " + order);
  const std::string raw = Inflater(idat).ZlibPayload();
  // Two pixels share a byte at 4 bits, rounded up for odd widths. A 7 by 3 picture has rows of 4
  // bytes plus the filter byte, 15 bytes in all.
  const size_t rowBytes = decoded.bits == 4 ? (decoded.width + 1) / 2 : decoded.width;
  if (raw.size() != (rowBytes + 1) * decoded.height) throw std::runtime_error("raw size");
  for (uint32_t y = 0; y < decoded.height; ++y) {
    if (raw[y * (rowBytes + 1)] != 0) throw std::runtime_error("filter");
    for (uint32_t x = 0; x < decoded.width; ++x) {
      if (decoded.bits == 8) {
        decoded.indices.push_back(static_cast<unsigned char>(raw[y * (rowBytes + 1) + 1 + x]));
        continue;
      }
      const unsigned char pair = static_cast<unsigned char>(raw[y * (rowBytes + 1) + 1 + x / 2]);
      // The left pixel sits in the high nibble. With an odd width the last low nibble is padding
      // and is not read.
      decoded.indices.push_back(x % 2 == 0 ? pair >> 4 : pair & 0x0F);
    }
  }
  return decoded;
}

TEST(PngWriter, DecodesBackToItsPixelsWhateverThePicture) {
  // A fixed seed makes a failing noisy picture come back identical on the next run.
  std::mt19937 random(1234);
  struct Case {
    const char* name;
    int width, height, colours;
    bool noisy;
    int bits;
  };
  // 16 and 17 colours straddle the step from 4 to 8 bits a pixel. The 800 by 600 picture unpacks
  // to 401 * 600 = 240600 bytes, well past deflate's 32768-byte window.
  const Case cases[] = {
      {"one pixel", 1, 1, 1, false, 4},
      {"odd width", 7, 3, 7, true, 4},
      {"plain, longer than a window", 800, 600, 2, false, 4},
      {"noise in 16 colours", 97, 61, 16, true, 4},
      {"noise in 2 colours, wider than 258", 1601, 5, 2, true, 4},
      {"17 colours, a byte a pixel", 33, 9, 17, true, 8},
      {"256 colours, odd width", 1001, 7, 256, true, 8},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> indices(static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
    for (size_t i = 0; i < indices.size(); ++i) {
      indices[i] = c.noisy ? static_cast<uint8_t>(random() % static_cast<unsigned>(c.colours))
                           : static_cast<uint8_t>((i / 1000) % static_cast<unsigned>(c.colours));
    }
    std::vector<uint32_t> palette;
    // Masked to 24 bits because a PLTE entry has three bytes; otherwise larger entries could not
    // compare equal after decoding.
    for (int i = 0; i < c.colours; ++i) palette.push_back((0x102030u * static_cast<uint32_t>(i + 1)) & 0xFFFFFFu);
    const std::string png = IndexedPng(c.width, c.height, indices, palette);
    DecodedPng decoded;
    ASSERT_NO_THROW(decoded = Decode(png)) << c.name;
    EXPECT_EQ(decoded.width, static_cast<uint32_t>(c.width)) << c.name;
    EXPECT_EQ(decoded.height, static_cast<uint32_t>(c.height)) << c.name;
    EXPECT_EQ(decoded.palette, palette) << c.name;
    EXPECT_EQ(decoded.bits, c.bits) << c.name;
    EXPECT_TRUE(decoded.indices == indices) << c.name;
  }
}

TEST(PngWriter, RefusesWhatTheFormatCannotHold) {
  // An index is at most one byte, so 256 colours is the limit. Refusal is an empty string, not an
  // exception.
  EXPECT_EQ(IndexedPng(2, 1, {0, 1}, std::vector<uint32_t>(257, 0)), "") << "257 colours";
  EXPECT_EQ(IndexedPng(2, 1, {0, 1}, {0}), "") << "an index past the palette";
  EXPECT_EQ(IndexedPng(2, 2, {0, 1}, {0, 1}), "") << "too few pixels";
  EXPECT_EQ(IndexedPng(0, 0, {}, {0}), "");
}

TEST(PngWriter, EmptyAndRepetitiveStreamsRoundTrip) {
  // Nothing at all, less than the shortest match of 3, more than the 65535 bytes one stored block
  // can hold, and a repeat of period 3 broken by its last byte.
  for (const std::string& text : {std::string(), std::string("a"), std::string(70000, 'z'),
                                  std::string("abcabcabcabcabcabd")}) {
    EXPECT_EQ(Inflater(ZlibCompress(text)).ZlibPayload(), text) << text.size();
  }
}

// The curve as written: its pixels and inks, and small enough to mail.
TEST(PngWriter, TheCurveDecodesToItsPixelsAndStaysSmall) {
  TitrationFile file;
  for (int i = 0; i <= 40; ++i) file.points.push_back({i * 0.5, MeterModel::TitrationPh(i * 0.5)});
  const CurveAnalysis analysis = AnalyseCurve(file.points);
  const std::string png = CurvePng(file, analysis);
  const DecodedPng decoded = Decode(png);
  const std::vector<Ink> pixels = CurvePixels(file, analysis);
  ASSERT_EQ(decoded.indices.size(), pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    // ASSERT stops at the first wrong pixel instead of reporting thousands. The ink's enum value
    // is expected to be its palette index.
    ASSERT_EQ(decoded.indices[i], static_cast<uint8_t>(pixels[i])) << "pixel " << i;
  }
  // Must come before the next check, which reads as many entries of kInkColours as the decoded
  // palette has.
  ASSERT_LE(decoded.palette.size(), static_cast<size_t>(kInkCount));
  EXPECT_EQ(decoded.palette, std::vector<uint32_t>(kInkColours, kInkColours + decoded.palette.size()));
  EXPECT_EQ(decoded.bits, 4) << "a single curve's inks fit in 4 bits";
  EXPECT_LT(png.size(), 40000u);
  // A class's picture, its curves in the inks beyond the sixteenth.
  TitrationFile other = file;
  for (Measurement& point : other.points) point.volume *= 1.2;
  const CurveAnalysis otherAnalysis = AnalyseCurve(other.points);
  std::vector<ClassCurve> curves;
  for (int i = 0; i < 12; ++i) {
    // The curves hold pointers to the files and analyses above, which must stay alive and in place
    // while the class picture is drawn.
    curves.push_back({"G" + std::to_string(i), i % 2 ? &other : &file, i % 2 ? &otherAnalysis : &analysis});
  }
  const DecodedPng classDecoded = Decode(ClassPng(curves));
  const std::vector<Ink> classPixels = ClassPixels(curves);
  ASSERT_EQ(classDecoded.indices.size(), classPixels.size());
  for (size_t i = 0; i < classPixels.size(); ++i) {
    ASSERT_EQ(classDecoded.indices[i], static_cast<uint8_t>(classPixels[i])) << "class pixel " << i;
  }
  EXPECT_EQ(classDecoded.bits, 8);
#ifdef VRZ_HAVE_LIBPNG
  // And as another decoder reads it.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  // Set after the header is read and before the buffer is sized, since PNG_IMAGE_SIZE depends on
  // the format: three bytes a pixel here.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t colour = kInkColours[static_cast<size_t>(pixels[i])];
    const uint32_t read = static_cast<uint32_t>(rgb[3 * i]) << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
    ASSERT_EQ(read, colour) << "pixel " << i;
  }
#endif
}

}  // namespace
}  // namespace vrz::courbe
