#include "support/headless_front_end.h"

#include "front_ends/poll_fds.h"

#include <cerrno>
#include <vector>

namespace vrz {

HeadlessFrontEnd::HeadlessFrontEnd(Video&, KeyboardData& keyboard) : keyboard_(keyboard) {}

std::unique_ptr<FrontEnd> MakeHeadlessFrontEnd(Video& video, KeyboardData& keyboard) {
  return std::make_unique<HeadlessFrontEnd>(video, keyboard);
}

void HeadlessFrontEnd::Deliver(const Event& event) {
  switch (event.kind) {
    case Event::Kind::kCharacter:
      keyboard_.PushKey(event.value, 0);
      break;
    case Event::Kind::kExtended:
      keyboard_.PushKey(0, event.value);
      break;
    case Event::Kind::kInsert:
      keyboard_.PressInsert();
      break;
    case Event::Kind::kToggleShift:
      keyboard_.ToggleShiftBits(event.value);
      break;
    case Event::Kind::kSetShift:
      keyboard_.SetShiftBits(event.value, event.on);
      break;
    case Event::Kind::kBreak:
      keyboard_.RequestBreak();
      break;
    case Event::Kind::kAction:
      event.action();
      break;
  }
}

void HeadlessFrontEnd::TypeAhead(std::string_view characters) {
  for (unsigned char c : characters) keyboard_.PushKey(c, 0);
}

void HeadlessFrontEnd::Step(std::vector<Event> events) {
  steps_.push_back(QueuedStep{std::move(events), anyWait_});
}

void HeadlessFrontEnd::Type(std::string_view characters) {
  for (unsigned char c : characters) Step({Event{Event::Kind::kCharacter, c}});
}

void HeadlessFrontEnd::TypeExtended(uint8_t scan) { Step({Event{Event::Kind::kExtended, scan}}); }
void HeadlessFrontEnd::TypeInsert() { Step({Event{Event::Kind::kInsert}}); }
void HeadlessFrontEnd::ToggleShift(uint8_t mask) {
  Step({Event{Event::Kind::kToggleShift, mask}});
}
void HeadlessFrontEnd::SetShift(uint8_t mask, bool on) {
  Step({Event{Event::Kind::kSetShift, mask, on}});
}
void HeadlessFrontEnd::Break() { Step({Event{Event::Kind::kBreak}}); }
void HeadlessFrontEnd::Idle(int steps) {
  for (int i = 0; i < steps; ++i) Step({});
}
void HeadlessFrontEnd::Do(std::function<void()> action) {
  Step({Event{Event::Kind::kAction, 0, false, std::move(action)}});
}

bool HeadlessFrontEnd::DeliverStep(bool keyWait) {
  if (steps_.empty() || (!keyWait && !steps_.front().anyWait)) return false;
  for (const Event& event : steps_.front().events) Deliver(event);
  steps_.pop_front();
  return true;
}

void HeadlessFrontEnd::PollInput() {
  constexpr int kPollsAfterScript = 200;
  if (DeliverStep(true)) return;
  if (steps_.empty() && ++pollsAfterScript_ > kPollsAfterScript) throw ScriptExhausted();
}

int HeadlessFrontEnd::Wait(std::span<WaitFd> fds, int timeoutMs) {
  const bool keyWait = fds.empty() && timeoutMs < 0;
  if (DeliverStep(keyWait)) return 0;
  if (!fds.empty()) {
    std::vector<pollfd> polled;
    for (const WaitFd& fd : fds) polled.push_back(ToPollFd(fd));
    int ready;
    do {
      ready = ::poll(polled.data(), polled.size(), timeoutMs);
    } while (ready < 0 && errno == EINTR);
    for (size_t i = 0; i < fds.size(); ++i) fds[i].ready = ReadyFlags(polled[i].revents);
    if (timeoutMs > 0 && ready == 0) clockMs += timeoutMs;
    return ready < 0 ? 0 : ready;
  }
  if (timeoutMs >= 0) {
    clockMs += timeoutMs;
    return 0;
  }
  throw ScriptExhausted();
}

}  // namespace vrz
