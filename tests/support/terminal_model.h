#pragma once
// A small model of a text terminal for what vrz's terminal front end writes:
// cursor moves, erases, SGR colours, cursor visibility, CR/LF/BS and UTF-8
// text. A test feeds it the bytes written and reads the screen back as CP437
// bytes and PC attributes.
//
// Strict, it fails the test on anything beyond what the screen painter
// writes (another sequence, an SGR code it never uses, a control byte, a
// glyph outside CP437, a write below the last row); lenient, it lets those
// pass as a real terminal would, and scrolls at the bottom.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pc/cp437.h"

namespace vrz::testing {

class TerminalModel {
 public:
  static constexpr int kColumns = 80;

  struct Options {
    int rows = 25;
    bool strict = false;
  };

  // What one cell holds: the glyph as its CP437 byte, the colours as the PC
  // attribute they stand for (colour, background << 4, blink), and whether
  // each colour was set since the last reset (else the terminal's default,
  // taken as grey on black).
  struct Cell {
    uint8_t character = ' ';
    uint8_t attribute = 0x07;
    bool colourSet = false;
    bool backgroundSet = false;
  };

  TerminalModel() : TerminalModel(Options{}) {}
  explicit TerminalModel(Options options)
      : rows_(options.rows),
        strict_(options.strict),
        cells_(static_cast<size_t>(kColumns * options.rows)) {
    // Byte 0 shows as a blank too: the blank reads back as byte 0x20.
    for (int i = 1; i < 256; ++i) {
      fromUnicode_[kCp437ToUnicode[static_cast<size_t>(i)]] = static_cast<uint8_t>(i);
    }
  }

  void Feed(std::string_view bytes) {
    for (char c : bytes) FeedByte(static_cast<uint8_t>(c));
  }

  int rows() const { return rows_; }
  const Cell& At(int column, int row) const {
    return cells_[static_cast<size_t>((row - 1) * kColumns + (column - 1))];
  }
  // `length` bytes of row `row` from `column` (1-based).
  std::string Text(int row, int column, size_t length) const {
    std::string text;
    for (int c = column; c < column + static_cast<int>(length) && c <= kColumns; ++c) {
      text.push_back(static_cast<char>(At(c, row).character));
    }
    return text;
  }
  std::string Row(int row) const { return Text(row, 1, kColumns); }
  std::string TrimmedRow(int row) const {
    std::string text = Row(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  // True when every cell of `text` at (row, column) holds it in `attribute`.
  bool Shows(int row, int column, std::string_view text, int attribute = -1) const {
    if (Text(row, column, text.size()) != text) return false;
    if (attribute < 0) return true;
    for (size_t i = 0; i < text.size(); ++i) {
      if (At(column + static_cast<int>(i), row).attribute != attribute) return false;
    }
    return true;
  }
  std::string Dump() const {
    std::string out;
    for (int row = 1; row <= rows_; ++row) {
      out += std::to_string(row) + (row < 10 ? " |" : "|") + TrimmedRow(row) + "\n";
    }
    return out;
  }

  int cursorColumn() const { return column_; }
  int cursorRow() const { return row_; }
  bool cursorVisible() const { return cursorVisible_; }
  // The colours in force are the terminal's defaults (SGR 0 or never set).
  bool defaultColours() const { return !colourSet_ && !backgroundSet_ && !blink_; }

 private:
  void Refuse(std::string_view what) {
    if (strict_) ADD_FAILURE() << "the terminal was sent " << what;
  }
  Cell Blank() const { return Cell{' ', Attribute(), colourSet_, backgroundSet_}; }
  uint8_t Attribute() const {
    return static_cast<uint8_t>(foreground_ | (background_ << 4) | (blink_ ? 0x80 : 0));
  }
  Cell& Ref(int column, int row) {
    return cells_[static_cast<size_t>((row - 1) * kColumns + (column - 1))];
  }
  void LineFeed() {
    if (row_ < rows_) {
      ++row_;
      return;
    }
    Refuse("a line feed on the last row");
    for (int row = 1; row < rows_; ++row) {
      for (int c = 1; c <= kColumns; ++c) Ref(c, row) = At(c, row + 1);
    }
    for (int c = 1; c <= kColumns; ++c) Ref(c, rows_) = Blank();
  }
  void Put(uint8_t character) {
    if (pendingWrap_) {
      pendingWrap_ = false;
      column_ = 1;
      LineFeed();
    }
    Ref(column_, row_) = Cell{character, Attribute(), colourSet_, backgroundSet_};
    if (column_ < kColumns) {
      ++column_;
    } else {
      pendingWrap_ = true;
    }
  }
  void PutCodePoint(char32_t point) {
    const auto found = fromUnicode_.find(point);
    if (found == fromUnicode_.end()) Refuse("a glyph outside code page 437");
    Put(found != fromUnicode_.end() ? found->second : static_cast<uint8_t>('?'));
  }

  static int PcColour(int ansi) {
    static constexpr std::array<int, 8> kPc = {0, 4, 2, 6, 1, 5, 3, 7};
    return kPc[static_cast<size_t>(ansi)];
  }
  void Sgr(const std::vector<int>& parameters) {
    for (int p : parameters.empty() ? std::vector<int>{0} : parameters) {
      if (p == 0) {
        foreground_ = 7;
        background_ = 0;
        blink_ = false;
        colourSet_ = backgroundSet_ = false;
      } else if (p == 5) {
        blink_ = true;
      } else if (p >= 30 && p <= 37) {
        foreground_ = PcColour(p - 30);
        colourSet_ = true;
      } else if (p >= 90 && p <= 97) {
        foreground_ = PcColour(p - 90) + 8;
        colourSet_ = true;
      } else if (p >= 40 && p <= 47) {
        background_ = PcColour(p - 40);
        backgroundSet_ = true;
      } else {
        Refuse("SGR " + std::to_string(p));
        if (p == 25) blink_ = false;
        if (p == 39) foreground_ = 7, colourSet_ = false;
        if (p == 49) background_ = 0, backgroundSet_ = false;
      }
    }
  }
  void Csi(char final) {
    std::vector<int> parameters;
    bool isPrivate = false;
    std::string text = csi_;
    if (!text.empty() && text[0] == '?') {
      isPrivate = true;
      text.erase(0, 1);
    }
    if (!text.empty()) {
      size_t start = 0;
      for (;;) {
        const size_t semicolon = text.find(';', start);
        const std::string part = text.substr(start, semicolon - start);
        parameters.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
        if (semicolon == std::string::npos) break;
        start = semicolon + 1;
      }
    }
    const auto parameter = [&](size_t i, int fallback) {
      return i < parameters.size() && parameters[i] > 0 ? parameters[i] : fallback;
    };
    if (isPrivate) {
      if (text == "25" && (final == 'h' || final == 'l')) {
        cursorVisible_ = final == 'h';
      } else {
        Refuse("the sequence ?" + text + final);
      }
      return;
    }
    switch (final) {
      case 'H':
        pendingWrap_ = false;
        if (parameter(0, 1) > rows_ || parameter(1, 1) > kColumns) Refuse("a move off the screen");
        row_ = std::min(parameter(0, 1), rows_);
        column_ = std::min(parameter(1, 1), kColumns);
        break;
      case 'K':
        if (!text.empty()) Refuse("the sequence " + text + "K");
        for (int c = column_; c <= kColumns; ++c) Ref(c, row_) = Blank();
        break;
      case 'J':
        if (parameter(0, 0) == 2) {
          for (Cell& cell : cells_) cell = Blank();
        } else {
          Refuse("the sequence " + text + "J");
        }
        break;
      case 'm':
        Sgr(parameters);
        break;
      default:
        Refuse("the sequence " + text + final);
        break;
    }
  }
  void FeedByte(uint8_t byte) {
    switch (state_) {
      case State::kEscape:
        if (byte == '[') {
          state_ = State::kCsi;
          csi_.clear();
        } else {
          Refuse("an Esc outside a control sequence");
          state_ = State::kNormal;
        }
        return;
      case State::kCsi:
        if (byte >= 0x40 && byte <= 0x7E) {
          state_ = State::kNormal;
          Csi(static_cast<char>(byte));
        } else {
          csi_.push_back(static_cast<char>(byte));
        }
        return;
      case State::kNormal:
        break;
    }
    if (utf8Left_ > 0) {
      if ((byte & 0xC0) == 0x80) {
        point_ = (point_ << 6) | (byte & 0x3F);
        if (--utf8Left_ == 0) PutCodePoint(point_);
        return;
      }
      utf8Left_ = 0;
      Refuse("a cut UTF-8 sequence");
      Put('?');
    }
    if (byte >= 0xC0) {
      utf8Left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
      point_ = byte & (byte >= 0xF0 ? 0x07 : byte >= 0xE0 ? 0x0F : 0x1F);
      return;
    }
    if (byte == 0x1B) {
      state_ = State::kEscape;
      return;
    }
    if (byte < 0x20 || byte >= 0x7F) {
      Refuse("the control byte " + std::to_string(byte));
      if (byte == '\r') column_ = 1;
      if (byte == '\n') LineFeed();
      if (byte == '\b' && column_ > 1) --column_;
      if (byte == '\r' || byte == '\n' || byte == '\b') pendingWrap_ = false;
      return;
    }
    Put(byte);
  }

  enum class State { kNormal, kEscape, kCsi };
  int rows_;
  bool strict_;
  std::vector<Cell> cells_;
  std::map<char32_t, uint8_t> fromUnicode_;
  State state_ = State::kNormal;
  std::string csi_;
  int utf8Left_ = 0;
  char32_t point_ = 0;
  int column_ = 1;
  int row_ = 1;
  bool pendingWrap_ = false;
  int foreground_ = 7;
  int background_ = 0;
  bool blink_ = false;
  bool colourSet_ = false;
  bool backgroundSet_ = false;
  bool cursorVisible_ = true;
};

}  // namespace vrz::testing
