#pragma once

#include <array>
#include <cstdint>

#include "pc/pc_keys.h"

namespace vrz {

// The keyboard data the PC BIOS keeps: the shift-state byte pair and the
// 16-word key buffer with its head and tail. Front ends feed it as keys go
// down; the keyboard layer reads and writes it as it would the BIOS data area.
// It is only ever touched from the program's own thread.
class KeyboardData {
 public:
  // Bits of the first shift-state byte.
  static constexpr uint8_t kInsert = 0x80;
  static constexpr uint8_t kCapsLock = 0x40;
  static constexpr uint8_t kNumLock = 0x20;
  static constexpr uint8_t kScrollLock = 0x10;
  static constexpr uint8_t kAlt = 0x08;
  static constexpr uint8_t kCtrl = 0x04;
  static constexpr uint8_t kLeftShift = 0x02;
  static constexpr uint8_t kRightShift = 0x01;
  static constexpr uint8_t kHeldKeys = kAlt | kCtrl | kLeftShift | kRightShift;

  // Scan code of the Ins key; its key word is 0x5200.
  static constexpr uint8_t kInsScan = pc_scan::kIns;

  uint8_t ShiftState() const { return shift_[0]; }
  uint8_t SecondShiftState() const { return shift_[1]; }
  // One 16-bit write over both bytes: low byte first byte, high byte second.
  void WriteShiftWord(uint16_t value);

  // What a front end's keyboard did. A key word meeting a full buffer is
  // dropped, as the BIOS did; the Ins key still toggles Insert then.
  void Apply(const KeyEvent& event);

  // Buffer offsets as the BIOS keeps them (0x1E to 0x3C, two bytes a key).
  uint16_t Head() const { return head_; }
  uint16_t Tail() const { return tail_; }
  bool KeyPending() const { return head_ != tail_; }
  // The buffer holds 15 keys: one slot always stays free.
  bool KeyBufferFull() const { return Next(tail_) == head_; }

  // Queues a key word (scan code high, character low). An ordinary character
  // is (0, c); an extended key is (scan, 0). Returns false when the buffer is
  // full and the key is dropped, as the BIOS did.
  bool PushKey(uint8_t character, uint8_t scan = 0);
  // Takes the oldest key word; false when none is pending.
  bool PopKey(uint16_t& word);
  void DropPendingKeys();

  // The break key: kept apart from the buffer, noticed by the console.
  void RequestBreak() { breakRequested_ = true; ++changes_; }
  bool BreakRequested() const { return breakRequested_; }
  void ClearBreak() { breakRequested_ = false; }

  // Counts every change (key, shift state, break) so that a waiter can tell
  // whether anything happened while it slept.
  uint64_t ChangeCount() const { return changes_; }

 private:
  static constexpr uint16_t kBufferStart = 0x1E;
  static constexpr uint16_t kBufferEnd = 0x3E;
  static uint16_t Next(uint16_t offset);
  void SetShiftBits(uint8_t mask, bool on);
  void ToggleShiftBits(uint8_t mask);

  std::array<uint8_t, 2> shift_{};
  std::array<uint16_t, 16> words_{};
  uint16_t head_ = kBufferStart;
  uint16_t tail_ = kBufferStart;
  bool breakRequested_ = false;
  uint64_t changes_ = 0;
};

}  // namespace vrz
