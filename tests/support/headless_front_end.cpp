#include "support/headless_front_end.h"

#ifdef _WIN32
#include "front_ends/windows/handle_wait.h"
#else
#include "front_ends/poll_fds.h"
#endif

#include <cerrno>
#include <vector>

namespace vrz {

HeadlessFrontEnd::HeadlessFrontEnd(Video&, KeyboardData& keyboard) : keyboard_(keyboard) {}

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
#ifdef _WIN32
    bool inputReady = false;
    const int ready = WaitOnHandles(fds, timeoutMs, {}, false, inputReady);
#else
    std::vector<pollfd> polled;
    for (const WaitFd& fd : fds) polled.push_back(ToPollFd(fd));
    int ready;
    do {
      ready = ::poll(polled.data(), polled.size(), timeoutMs);
    } while (ready < 0 && errno == EINTR);
    for (size_t i = 0; i < fds.size(); ++i) fds[i].ready = ReadyFlags(polled[i].revents);
#endif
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
