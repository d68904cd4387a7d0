/*
 * Plays a scripted queue of steps into the keyboard data as the program waits or polls. Step and
 * the calls built on it append to the queue; Wait and PollInput take from its front through
 * DeliverStep, at most one step per call. With the queue empty, a key wait throws at once, while
 * polling is tolerated for a while.
 */
#include "support/headless_front_end.h"

#include "front_ends/front_end_wait.h"

namespace vrz {

HeadlessFrontEnd::HeadlessFrontEnd(Video&, KeyboardData& keyboard)
    : keyboard_(keyboard), system_(MakeSystemWait()) {}

std::unique_ptr<FrontEnd> MakeHeadlessFrontEnd(Video& video, KeyboardData& keyboard) {
  return std::make_unique<HeadlessFrontEnd>(video, keyboard);
}

void HeadlessFrontEnd::Deliver(const Event& event) {
  if (event.action) {
    event.action();
  } else {
    keyboard_.Apply(event.key);
  }
}

void HeadlessFrontEnd::TypeAhead(std::string_view characters) {
  for (unsigned char c : characters) keyboard_.Apply(KeyEvent::Character(c));
}

void HeadlessFrontEnd::Step(std::vector<Event> events) {
  // The flag is copied into the step, so changing it later leaves steps already queued as they
  // were.
  steps_.push_back(QueuedStep{std::move(events), anyWait_});
}

void HeadlessFrontEnd::Type(std::string_view characters) {
  for (unsigned char c : characters) Step({Event{KeyEvent::Character(c)}});
}

void HeadlessFrontEnd::TypeExtended(uint8_t scan) { Step({Event{KeyEvent::Extended(scan)}}); }
void HeadlessFrontEnd::TypeInsert() { Step({Event{KeyEvent::Insert()}}); }
void HeadlessFrontEnd::ToggleShift(uint8_t mask) { Step({Event{KeyEvent::ToggleShift(mask)}}); }
void HeadlessFrontEnd::SetShift(uint8_t mask, bool on) {
  Step({Event{KeyEvent::SetShift(mask, on)}});
}
void HeadlessFrontEnd::Break() { Step({Event{KeyEvent::Break()}}); }
void HeadlessFrontEnd::Idle(int steps) {
  for (int i = 0; i < steps; ++i) Step({});
}
void HeadlessFrontEnd::Do(std::function<void()> action) {
  Step({Event{KeyEvent{}, std::move(action)}});
}

bool HeadlessFrontEnd::DeliverStep(bool keyWait) {
  // Only the front is looked at: a key-wait step holds back any-wait steps queued behind it.
  if (steps_.empty() || (!keyWait && !steps_.front().anyWait)) return false;
  for (const Event& event : steps_.front().events) Deliver(event);
  steps_.pop_front();
  return true;
}

void HeadlessFrontEnd::PollInput() {
  constexpr int kPollsAfterScript = 200;
  if (DeliverStep(true)) return;
  // Polls 1 to 200 return quietly, the 201st throws; queuing more steps does not reset the count.
  if (steps_.empty() && ++pollsAfterScript_ > kPollsAfterScript) throw ScriptExhausted();
}

int HeadlessFrontEnd::Wait(std::span<WaitFd> fds, int timeoutMs) {
  const bool keyWait = fds.empty() && timeoutMs < 0;
  // A delivered step ends the wait early, with the descriptors unexamined and the clock unmoved.
  if (DeliverStep(keyWait)) return 0;
  if (!fds.empty()) {
    // The real descriptors, with the time given (the clock moves by it when
    // it ran out); a signal only makes it look again.
    SystemWait::Woke woke;
    do {
      woke = system_->Block(fds, timeoutMs);
    } while (woke == SystemWait::Woke::kInterrupted);
    int ready = 0;
    for (const WaitFd& fd : fds) ready += fd.ready != 0 ? 1 : 0;
    if (timeoutMs > 0 && woke == SystemWait::Woke::kTimedOut) clockMs += timeoutMs;
    return ready;
  }
  // A 50 ms pause with an ordinary Type step queued adds 50 to clockMs and leaves the step.
  if (timeoutMs >= 0) {
    clockMs += timeoutMs;
    return 0;
  }
  throw ScriptExhausted();
}

}  // namespace vrz
