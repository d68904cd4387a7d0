#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/pc_keys.h"

namespace vrz {

// Turns the bytes a terminal sends for keys into PC key presses (PressPcKey
// makes the key words of them): the escape sequences of xterm (normal and
// application cursor and keypad modes), VTE, rxvt, tmux/screen and the Linux
// console, with their modifiers; UTF-8 text into characters (a malformed
// piece is dropped); control bytes into the keys that send them. An Esc may
// begin a sequence, so a lone Esc is held until the caller says no more bytes
// came in time (Timeout).
class KeyDecoder {
 public:
  // Decodes what it can; keeps an unfinished sequence for the next bytes.
  void Feed(std::string_view bytes, std::vector<PcKeyPress>& out);
  // No more bytes came after an unfinished sequence: a lone Esc is the Esc
  // key, Esc and one character an Alt key; anything longer is dropped.
  void Timeout(std::vector<PcKeyPress>& out);
  // Whether an unfinished sequence waits for more bytes (or for Timeout).
  bool Pending() const { return !held_.empty(); }

 private:
  enum class Parse { kDone, kNeedMore };
  // Decodes one key from the start of held_; sets `used` to the bytes taken.
  Parse DecodeOne(std::string_view bytes, size_t& used, std::vector<PcKeyPress>& out) const;
  Parse DecodeEscape(std::string_view bytes, size_t& used, std::vector<PcKeyPress>& out) const;
  Parse DecodeUtf8(std::string_view bytes, size_t& used, std::vector<PcKeyPress>& out) const;

  std::string held_;
};

}  // namespace vrz
