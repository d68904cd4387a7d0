/*
 * Turns doubles and 32-bit integers into text and parses them back. On the way out, Expand scales
 * the double's exact value with BigUnsigned and cuts it to twelve decimal digits and an exponent;
 * RoundDigits rounds these, and DigitAt hands them to the two real formatters. NaN and the
 * infinities must be turned aside before Expand, which reads the bits as those of a finite number.
 * On the way in, the parsers walk the text with one index and turn it into a 1-based position on
 * failure. No state is kept between calls.
 */
#include "data/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace vrz {

namespace {

constexpr size_t kTextLimit = 255;
constexpr int kDigitCount = 12;  // digits of the expansion
constexpr uint64_t kDigitsLimit = 1'000'000'000'000;  // 10^12

// Entry i is 10^i, up to 10^19, the largest power below 2^64. The last multiplication wraps, which
// is defined for unsigned values, and its result is not stored.
constexpr std::array<uint64_t, 20> kPowersOfTen = [] {
  std::array<uint64_t, 20> powers{};
  uint64_t power = 1;
  for (uint64_t& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// Unsigned integer wide enough for a double's mantissa times 2^971, or times
// the 10^337 that the smallest subnormal needs: under 1200 bits.
class BigUnsigned {
 public:
  explicit BigUnsigned(uint64_t value) {
    words_[0] = static_cast<uint32_t>(value);
    words_[1] = static_cast<uint32_t>(value >> 32);
    size_ = 2;
    Trim();
  }

  void MultiplyBy(uint32_t factor) {
    uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      // Cannot overflow: (2^32-1)^2 plus a carry below 2^32 stays below 2^64.
      carry += static_cast<uint64_t>(words_[i]) * factor;
      words_[i] = static_cast<uint32_t>(carry);
      carry >>= 32;
    }
    if (carry != 0) words_[size_++] = static_cast<uint32_t>(carry);
  }

  // Floor division.
  void DivideBy(uint32_t divisor) {
    uint64_t remainder = 0;
    for (int i = size_ - 1; i >= 0; --i) {
      // The remainder is below the divisor, so each quotient fits in one 32-bit word.
      const uint64_t current = remainder << 32 | words_[i];
      words_[i] = static_cast<uint32_t>(current / divisor);
      remainder = current % divisor;
    }
    Trim();
  }

  // Works in place from the top word down, so a word is read before its slot is overwritten; the
  // extra zero word on top receives the bits pushed out of the old top word.
  void ShiftLeft(int bits) {
    if (size_ == 0) return;
    const int wordShift = bits / 32;
    const int bitShift = bits % 32;
    words_[size_] = 0;
    for (int i = size_; i >= 0; --i) {
      uint32_t word = words_[i] << bitShift;
      // With a bitShift of 0 the other shift would be by 32, which is undefined for a 32-bit word.
      if (bitShift != 0 && i > 0) word |= words_[i - 1] >> (32 - bitShift);
      words_[i + wordShift] = word;
    }
    std::fill(words_.begin(), words_.begin() + wordShift, 0u);
    size_ += wordShift + 1;
    Trim();
  }

  // Floor division by 2^bits.
  void ShiftRight(int bits) {
    const int wordShift = bits / 32;
    const int bitShift = bits % 32;
    if (wordShift >= size_) {
      size_ = 0;
      return;
    }
    // Upwards this time: the words are read at or above the one written. Bits shifted out at the
    // bottom are lost, which makes the floor.
    for (int i = 0; i + wordShift < size_; ++i) {
      uint32_t word = words_[i + wordShift] >> bitShift;
      if (bitShift != 0 && i + wordShift + 1 < size_) {
        word |= words_[i + wordShift + 1] << (32 - bitShift);
      }
      words_[i] = word;
    }
    size_ -= wordShift;
    Trim();
  }

  // The value, which the caller knows to be below 2^64.
  uint64_t Low64() const {
    return (size_ > 1 ? static_cast<uint64_t>(words_[1]) << 32 : 0) | (size_ > 0 ? words_[0] : 0);
  }

 private:
  // Keeps size_ free of leading zero words, so zero has size 0; ShiftLeft and Low64 rely on size_
  // to tell which words count.
  void Trim() {
    while (size_ > 0 && words_[size_ - 1] == 0) --size_;
  }

  // Least significant word first; words at size_ and above may hold leftovers.
  std::array<uint32_t, 48> words_{};
  int size_ = 0;
};

// The first twelve significant decimal digits of |x|, cut, as an integer in
// [10^11, 10^12) (0 for zero), and E with 1 <= |x| / 10^E < 10.
struct Expansion {
  uint64_t digits = 0;
  int exponent = 0;
};

// For 12.5, log2 is 3, the starting exponent -1 and the scale 12: the product 12500000000000 has
// 14 digits, and two divisions by 10 leave 125000000000 with exponent 1.
Expansion Expand(Real x) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const int biased = static_cast<int>(bits >> 52 & 0x7FF);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  if (biased == 0 && mantissa == 0) return {};
  int binaryExponent = -1074;  // |x| = mantissa * 2^binaryExponent
  if (biased != 0) {
    // A normal number has an implicit leading 1 bit that is not stored; a subnormal has none and
    // keeps -1074.
    mantissa |= uint64_t{1} << 52;
    binaryExponent = biased - 1075;
  }
  // Start one decade low so that the estimate never exceeds E; the twelve
  // digits then come out with one to three digits too many, cut by /10.
  const int log2 = binaryExponent + 63 - std::countl_zero(mantissa);
  int exponent = static_cast<int>(std::floor(log2 * 0.30102999566398120)) - 1;
  const int scale = kDigitCount - 1 - exponent;  // digits = floor(|x| * 10^scale)

  BigUnsigned value(mantissa);
  if (binaryExponent > 0) value.ShiftLeft(binaryExponent);
  // Steps of at most 9, since 10^9 is the largest power of ten that fits the 32-bit factor.
  // Multiplying comes before the right shift, so that no bit is dropped while it can still reach a
  // wanted digit.
  for (int left = scale; left > 0; left -= 9) {
    value.MultiplyBy(static_cast<uint32_t>(kPowersOfTen[static_cast<size_t>(std::min(left, 9))]));
  }
  if (binaryExponent < 0) value.ShiftRight(-binaryExponent);
  for (int left = -scale; left > 0; left -= 9) {
    value.DivideBy(static_cast<uint32_t>(kPowersOfTen[static_cast<size_t>(std::min(left, 9))]));
  }
  uint64_t digits = value.Low64();
  while (digits >= kDigitsLimit) {
    digits /= 10;
    ++exponent;
  }
  return {digits, exponent};
}

// Rounds the digits to k (0..11): the first dropped digit, 5 or more, adds
// one to the last kept digit; a carry past the first digit leaves the single
// digit 1 and raises E. Dropped positions become 0.
void RoundDigits(Expansion& expansion, int k) {
  // With k = 0 nothing is kept and the first digit alone decides: 0.75 shown without decimals
  // carries to the digit 1 with exponent 0, while 0.25 becomes all zeros.
  const uint64_t dropped = kPowersOfTen[static_cast<size_t>(kDigitCount - k)];
  uint64_t kept = expansion.digits / dropped;
  if (expansion.digits / (dropped / 10) % 10 >= 5) ++kept;
  if (kept == kPowersOfTen[static_cast<size_t>(k)]) {
    expansion.digits = kDigitsLimit / 10;
    ++expansion.exponent;
  } else {
    expansion.digits = kept * dropped;
  }
}

// Digit `index` (from 0) of the digit string; "0" beyond it.
char DigitAt(const Expansion& expansion, int64_t index) {
  if (index < 0 || index >= kDigitCount) return '0';
  return static_cast<char>('0' + expansion.digits / kPowersOfTen[static_cast<size_t>(kDigitCount - 1 - index)] % 10);
}

// The sign bit, unlike x < 0, also catches -0.0: FormatFixed shows it, FormatScientific excludes
// it.
bool IsNegative(Real x) { return std::signbit(x); }

// The width is a minimum: a longer text is kept whole, up to the 255-character limit.
std::string PadInFront(std::string text, int width) {
  const size_t wanted = static_cast<size_t>(std::clamp(width, 0, static_cast<int>(kTextLimit)));
  if (text.size() < wanted) text.insert(0, wanted - text.size(), ' ');
  if (text.size() > kTextLimit) text.resize(kTextLimit);
  return text;
}

std::string NonFiniteText(Real x) {
  if (std::isnan(x)) return "NAN";
  return IsNegative(x) ? "-INF" : "INF";
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// value * 10^power, one rounding for |power| <= 22 (exact powers of ten).
Real ScaleByPowerOfTen(Real value, int power) {
  static constexpr std::array<double, 23> kExact = {
      1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  for (; power > 22; power -= 22) value *= kExact[22];
  for (; power < -22; power += 22) value /= kExact[22];
  // Divides for a negative power because 10^-n has no exact double, whereas 10^n has one up to 22:
  // 1250 with power -2 gives 12.5 in one rounding.
  return power >= 0 ? value * kExact[static_cast<size_t>(power)]
                    : value / kExact[static_cast<size_t>(-power)];
}

}  // namespace

std::string FormatScientific(Real x) {
  if (!std::isfinite(x)) return PadInFront(NonFiniteText(x), 17);
  const Expansion exact = Expand(x);
  Expansion shown = exact;
  RoundDigits(shown, 11);
  int fractionDigits = 10;
  if (shown.exponent >= 100 || shown.exponent <= -100) {
    // Starts again from the unrounded digits: rounding the eleven-digit result to ten could round
    // up twice.
    shown = exact;
    RoundDigits(shown, 10);
    // Rounding to ten digits can bring the exponent back to two digits: 9.9999999996E-100 becomes
    // 1E-99. The tenth fraction digit then stays, and the text is still 17 characters.
    if (shown.exponent >= 100 || shown.exponent <= -100) fractionDigits = 9;
  }
  std::string text;
  text.reserve(17);
  text += (IsNegative(x) && x != 0) ? '-' : ' ';
  text += DigitAt(shown, 0);
  text += '.';
  for (int i = 1; i <= fractionDigits; ++i) text += DigitAt(shown, i);
  text += 'E';
  text += shown.exponent >= 0 ? '+' : '-';
  const int magnitude = std::abs(shown.exponent);
  if (fractionDigits == 9) text += static_cast<char>('0' + magnitude / 100);
  text += static_cast<char>('0' + magnitude / 10 % 10);
  text += static_cast<char>('0' + magnitude % 10);
  return text;
}

std::string FormatFixed(Real x, int width, int decimals) {
  if (!std::isfinite(x)) return PadInFront(NonFiniteText(x), width);
  // Past 1000 decimals every digit kept lies inside the text, which is cut
  // at 255 characters anyway: the same text as for 1000.
  const int64_t d = std::clamp(decimals, 0, 1000);
  Expansion shown = Expand(x);
  // Digits before the point plus decimals: 12.5 with 2 decimals gives k = 4 and "12.50". At most
  // 11 are kept, the twelfth serving only to round; positions further right show 0.
  const int64_t k = std::min<int64_t>(shown.exponent + 1 + d, 11);
  if (k < 0) {
    // The value is below a tenth of the last place shown, as 0.0004 with 2 decimals (k = -1), so
    // it cannot round up.
    shown.digits = 0;
  } else {
    RoundDigits(shown, static_cast<int>(k));
  }
  std::string text;
  if (IsNegative(x)) text += '-';
  // Tested after rounding, because a carry may have raised the exponent: 9.96 with 1 decimal
  // becomes "10.0".
  if (shown.exponent < 0) {
    text += '0';
  } else {
    for (int64_t i = 0; i <= shown.exponent; ++i) text += DigitAt(shown, i);
  }
  if (d > 0) {
    text += '.';
    for (int64_t j = 1; j <= d; ++j) text += DigitAt(shown, shown.exponent + j);
  }
  return PadInFront(std::move(text), width);
}

std::string FormatInteger(int32_t n, int width) {
  return PadInFront(std::to_string(static_cast<long long>(n)), width);
}

// The digits on both sides of the point build one integer, and the count of fraction digits is
// taken off the exponent: "12.5E1" gives 125, one fraction digit and exponent 1, hence a scale of
// 10^0 and 125.
RealParse ParseReal(std::string_view text) {
  text = text.substr(0, std::min(text.size(), kTextLimit));
  const int length = static_cast<int>(text.size());
  const auto fail = [](int position) { return RealParse{0, static_cast<int16_t>(position)}; };
  int i = 0;
  while (i < length && text[i] == ' ') ++i;
  // Empty or blank text fails just past its end: position 1 for "".
  if (i == length) return fail(length + 1);
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  // 255 digits stay far below the double's largest value, so only the scaled
  // result can leave its range.
  Real value = 0;
  int integerDigits = 0;
  for (; i < length && IsDigit(text[i]); ++i, ++integerDigits) value = value * 10 + (text[i] - '0');
  int fractionDigits = 0;
  // Digits before the point may be missing, so ".5" reads as 0.5.
  if (integerDigits == 0 && (i == length || text[i] != '.')) return fail(i + 1);
  if (i < length && text[i] == '.') {
    for (++i; i < length && IsDigit(text[i]); ++i, ++fractionDigits) {
      value = value * 10 + (text[i] - '0');
    }
  }
  int exponent = 0;
  if (i < length && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool exponentNegative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
      exponentNegative = text[i] == '-';
      ++i;
    }
    if (i == length || !IsDigit(text[i])) return fail(i + 1);
    int magnitude = 0;
    // Capped at 1000 so that a long run of exponent digits cannot overflow the int, yet still
    // exceeds 63 below. The position reported is the one after those digits: 5 for "1E99".
    for (; i < length && IsDigit(text[i]); ++i) magnitude = std::min(magnitude * 10 + (text[i] - '0'), 1000);
    if (magnitude > 63) return fail(i + 1);
    exponent = exponentNegative ? -magnitude : magnitude;
  }
  // Trailing spaces count as leftover text and fail too.
  if (i < length) return fail(i + 1);
  const Real result = ScaleByPowerOfTen(value, exponent - fractionDigits);
  if (!std::isfinite(result)) return fail(length + 1);
  // Returning the default drops the sign, so no negative zero gets out.
  if (result == 0) return {};
  return {negative ? -result : result, 0};
}

IntegerParse ParseInteger(std::string_view text) {
  text = text.substr(0, std::min(text.size(), kTextLimit));
  const int length = static_cast<int>(text.size());
  const auto fail = [](int position) { return IntegerParse{0, static_cast<int16_t>(position)}; };
  int i = 0;
  while (i < length && text[i] == ' ') ++i;
  if (i == length) return fail(length + 1);
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    if (++i == length) return fail(length + 1);
  }
  if (!IsDigit(text[i])) return fail(i + 1);
  int64_t magnitude = 0;
  for (; i < length && IsDigit(text[i]); ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    // Checked after each digit, long before the 64-bit magnitude could overflow, and the position
    // is that of the digit that went too far: 10 for "2147483648". The limit ignores the sign, so
    // "-2147483648" fails as well.
    if (magnitude > 2147483647) return fail(i + 1);
  }
  if (i < length) return fail(i + 1);
  return {static_cast<int32_t>(negative ? -magnitude : magnitude), 0};
}

}  // namespace vrz
