#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "front_ends/front_end_wait.h"
#include "pc/front_end.h"
#include "pc/pc_keys.h"

namespace vrz {

// The program waited for a key with nothing left in the script (or kept
// testing for one long after it ran out).
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("scripted keyboard exhausted") {}
};

// A front end with no screen and a scripted keyboard, for tests and
// benchmarks. Keys are either typed ahead (in the buffer at once) or queued
// as steps, each delivered when the program next waits for or tests for a
// key. Time is virtual: pauses cost nothing, they only move the clock.
class HeadlessFrontEnd : public FrontEnd {
 public:
  // A key event, or (when `action` is set) what the test itself does then.
  struct Event {
    KeyEvent key;
    std::function<void()> action = {};
  };

  HeadlessFrontEnd(Video& video, KeyboardData& keyboard);

  // Into the key buffer now.
  void TypeAhead(std::string_view characters);
  // One step per character, delivered at the program's next key wait or test.
  void Type(std::string_view characters);
  void TypeExtended(uint8_t scan);
  void TypeInsert();
  void ToggleShift(uint8_t mask);
  void SetShift(uint8_t mask, bool on);
  void Break();
  // A step that delivers nothing: the program's next key wait or test finds
  // no key (a FlushKeyboard, a reading cycle with no key).
  void Idle(int steps = 1);
  // A step in which the test itself acts (makes a directory, say).
  void Do(std::function<void()> action);
  // Several events in one step: they all arrive together.
  void Step(std::vector<Event> events);
  // The next steps are delivered at any wait, a wait on the serial line or a
  // pause included (a break while the meter is silent).
  void DeliverAtAnyWait(bool any) { anyWait_ = any; }
  size_t StepsLeft() const { return steps_.size(); }

  bool graphicsAvailable = true;
  int bells = 0;
  std::vector<int> tones;  // each tone started; 0 for each silence
  std::string standardOutput;
  int endStatus = -1;
  std::vector<std::string> endNotes;  // the lines said at the end
  int64_t clockMs = 0;

  int Wait(std::span<WaitFd> fds, int timeoutMs) override;
  void PollInput() override;
  void Flush() override {}
  bool OpenGraphics() override { return graphicsAvailable; }
  void CloseGraphics() override {}
  void StartTone(int hz) override { tones.push_back(hz); }
  void StopTone() override { tones.push_back(0); }
  void Bell() override { ++bells; }
  void StandardOutput(std::string_view text) override { standardOutput += text; }
  int64_t NowMs() override { return clockMs; }
  void ProgramEnded(int status, const EndNotes& notes) override {
    endStatus = status;
    endNotes = notes.Lines();
  }

 private:
  struct QueuedStep {
    std::vector<Event> events;
    bool anyWait;
  };
  void Deliver(const Event& event);
  bool DeliverStep(bool keyWait);

  KeyboardData& keyboard_;
  std::unique_ptr<SystemWait> system_;  // for the real descriptors a wait is given
  std::deque<QueuedStep> steps_;
  bool anyWait_ = false;
  // Key tests made since the script ran out: a program that only ever tests
  // for a key (the reading loop) would otherwise go on for ever.
  int pollsAfterScript_ = 0;
};

// The headless front end as a Machine's front-end factory:
// `Machine machine(MakeHeadlessFrontEnd);`.
std::unique_ptr<FrontEnd> MakeHeadlessFrontEnd(Video& video, KeyboardData& keyboard);

}  // namespace vrz
