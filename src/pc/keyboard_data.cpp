/*
 * Keeps the shift bytes and a ring of 16 key words addressed by BIOS-style offsets. Front-end
 * events enter through Apply, which queues keys at the tail; PopKey takes them from the head.
 * Equal offsets mean an empty ring.
 */
#include "pc/keyboard_data.h"

namespace vrz {

void KeyboardData::WriteShiftWord(uint16_t value) {
  shift_[0] = static_cast<uint8_t>(value & 0xFF);
  shift_[1] = static_cast<uint8_t>(value >> 8);
  ++changes_;
}

// Counts a change only if the byte differs, so repeating a held key's state does not look like new
// input.
void KeyboardData::SetShiftBits(uint8_t mask, bool on) {
  const uint8_t before = shift_[0];
  shift_[0] = on ? static_cast<uint8_t>(before | mask) : static_cast<uint8_t>(before & ~mask);
  if (shift_[0] != before) ++changes_;
}

void KeyboardData::ToggleShiftBits(uint8_t mask) {
  shift_[0] ^= mask;
  ++changes_;
}

// Wraps past the last slot: 0x3C + 2 = 0x3E gives 0x1E.
uint16_t KeyboardData::Next(uint16_t offset) {
  offset = static_cast<uint16_t>(offset + 2);
  return offset >= kBufferEnd ? kBufferStart : offset;
}

bool KeyboardData::PushKey(uint8_t character, uint8_t scan) {
  const uint16_t next = Next(tail_);
  if (next == head_) return false;
  // Offsets step by two bytes, so tail 0x22 is index 2.
  words_[(tail_ - kBufferStart) / 2] = static_cast<uint16_t>(scan << 8 | character);
  tail_ = next;
  ++changes_;
  return true;
}

void KeyboardData::Apply(const KeyEvent& event) {
  switch (event.kind) {
    case KeyEvent::Kind::kKey:
      PushKey(event.character, event.scan);
      break;
    case KeyEvent::Kind::kInsert:
      // Toggled before the push, whose result is ignored.
      ToggleShiftBits(kInsert);
      PushKey(0, kInsScan);
      break;
    case KeyEvent::Kind::kToggleShift:
      ToggleShiftBits(event.mask);
      break;
    case KeyEvent::Kind::kSetShift:
      SetShiftBits(event.mask, event.on);
      break;
    case KeyEvent::Kind::kBreak:
      RequestBreak();
      break;
  }
}

// `word` is left untouched when the buffer is empty.
bool KeyboardData::PopKey(uint16_t& word) {
  if (head_ == tail_) return false;
  word = words_[(head_ - kBufferStart) / 2];
  head_ = Next(head_);
  ++changes_;
  return true;
}

void KeyboardData::DropPendingKeys() {
  if (head_ != tail_) ++changes_;
  head_ = tail_;
}

}  // namespace vrz
