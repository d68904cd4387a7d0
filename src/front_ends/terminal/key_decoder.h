#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vrz {

// One key as the PC keyboard delivers it, decoded from what a terminal sends.
struct DecodedKey {
  enum class Kind : uint8_t {
    kCharacter,  // a CP437 byte or control code (Enter 13, Backspace 8, Esc 27...)
    kExtended,   // 0 then a scan code (cursor block, function keys, Alt+letter)
    kInsert,     // the Ins key: toggles the Insert state and queues 0, 0x52
    kBreak,      // Ctrl+C, the break key
  };
  Kind kind;
  uint8_t value = 0;
  bool operator==(const DecodedKey&) const = default;
};

// Turns the bytes a terminal sends for keys into PC keys: the escape
// sequences of xterm (normal and application cursor modes), VTE, rxvt,
// tmux/screen and the Linux console, with their modifiers; UTF-8 text into
// CP437 (characters CP437 lacks and invalid UTF-8 are dropped); control bytes
// into the PC's control codes. An Esc may begin a sequence, so a lone Esc is
// held until the caller says no more bytes came in time (Timeout).
class KeyDecoder {
 public:
  // Decodes what it can; keeps an unfinished sequence for the next bytes.
  void Feed(std::string_view bytes, std::vector<DecodedKey>& out);
  // No more bytes came after an unfinished sequence: a lone Esc is the Esc
  // key, Esc and one character an Alt key; anything longer is dropped.
  void Timeout(std::vector<DecodedKey>& out);
  // Whether an unfinished sequence waits for more bytes (or for Timeout).
  bool Pending() const { return !held_.empty(); }

 private:
  enum class Parse { kDone, kNeedMore };
  // Decodes one key from the start of held_; sets `used` to the bytes taken.
  Parse DecodeOne(std::string_view bytes, size_t& used, std::vector<DecodedKey>& out) const;
  Parse DecodeEscape(std::string_view bytes, size_t& used, std::vector<DecodedKey>& out) const;
  Parse DecodeUtf8(std::string_view bytes, size_t& used, std::vector<DecodedKey>& out) const;

  std::string held_;
};

}  // namespace vrz
