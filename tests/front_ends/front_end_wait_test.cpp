#include "front_ends/front_end_wait.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "pc/keyboard_data.h"

namespace vrz {
namespace {

// What one block of the fake system does: how it wakes, after how long on
// the fake clock, which descriptors it finds ready (by their fd).
struct Wake {
  SystemWait::Woke woke = SystemWait::Woke::kTimedOut;
  int64_t afterMs = -1;  // -1: the whole timeout (a timeout); else this long
  std::vector<int> readyFds = {};
  int keysArrive = 0;  // keys the front end finds waiting after this wake
};

// A front end on a virtual clock, with its own descriptor 100 (a keyboard
// that types 'k' when it is ready), and a fake system that plays a script
// of wakes and records every block.
class FakeFrontEnd final : public WaitingFrontEnd {
 public:
  explicit FakeFrontEnd(KeyboardData& keyboard) : keyboard_(keyboard) {}
  int64_t NowMs() override { return clockMs; }
  void WaitStarts() override { ++starts; }
  void TakeInput() override {
    if (keysWaiting > 0) {
      --keysWaiting;
      keyboard_.Apply(KeyEvent::Character('w'));
    }
  }
  int64_t BeforeBlock() override { return ownDutyInMs; }
  void AddOwnFds(std::vector<WaitFd>& fds) override {
    fds.push_back(WaitFd{kKeyboardFd, WaitFd::kReadable, 0});
  }
  void OwnFdsReady(std::span<const WaitFd> own) override {
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].fd, kKeyboardFd);
    if (own[0].ready != 0) keyboard_.Apply(KeyEvent::Character('k'));
  }

  static constexpr int kKeyboardFd = 100;
  int64_t clockMs = 1000;
  int keysWaiting = 0;
  int64_t ownDutyInMs = -1;
  int starts = 0;

 private:
  KeyboardData& keyboard_;
};

class FakeSystem final : public SystemWait {
 public:
  FakeSystem(FakeFrontEnd& frontEnd, std::deque<Wake> script)
      : frontEnd_(frontEnd), script_(std::move(script)) {}
  Woke Block(std::span<WaitFd> fds, int timeoutMs) override {
    timeouts.push_back(timeoutMs);
    watched.emplace_back();
    for (const WaitFd& fd : fds) watched.back().push_back(fd.fd);
    // A block the script did not plan: the test would hang on a real system.
    if (script_.empty()) {
      ADD_FAILURE() << "an unplanned block of " << timeoutMs << " ms";
      return Woke::kFailed;
    }
    const Wake wake = script_.front();
    script_.pop_front();
    if (wake.woke == Woke::kTimedOut) {
      EXPECT_GE(timeoutMs, 0) << "a timeout with no limit";
    }
    frontEnd_.clockMs += wake.afterMs >= 0 ? wake.afterMs : timeoutMs;
    frontEnd_.keysWaiting += wake.keysArrive;
    for (WaitFd& fd : fds) {
      fd.ready = 0;
      for (int ready : wake.readyFds) {
        if (fd.fd == ready) fd.ready = fd.events;
      }
    }
    return wake.woke;
  }
  std::vector<int> timeouts;
  std::vector<std::vector<int>> watched;

 private:
  FakeFrontEnd& frontEnd_;
  std::deque<Wake> script_;
};

struct Fixture {
  explicit Fixture(std::deque<Wake> script) {
    auto fake = std::make_unique<FakeSystem>(frontEnd, std::move(script));
    system = fake.get();
    loop = std::make_unique<WaitLoop>(frontEnd, std::move(fake));
  }
  KeyboardData keyboard;
  FakeFrontEnd frontEnd{keyboard};
  FakeSystem* system = nullptr;
  std::unique_ptr<WaitLoop> loop;
  std::array<WaitFd, 2> fds{WaitFd{3, WaitFd::kReadable, 0xFF},
                            WaitFd{4, WaitFd::kReadable | WaitFd::kWritable, 0xFF}};
};

using Woke = SystemWait::Woke;

// How each wait ends: its result, the caller's ready flags, the timeouts of
// its blocks, and the fake clock when it returns.
TEST(WaitLoopTest, EndsAtTheDeadlineAReadyDescriptorOrInput) {
  struct Case {
    const char* name;
    int timeoutMs;
    std::deque<Wake> script;
    int keysWaiting;
    int result;
    std::array<uint8_t, 2> ready;
    std::vector<int> timeouts;
    int64_t endsAtMs;
    bool keyCame;
  };
  const uint8_t kBoth = WaitFd::kReadable | WaitFd::kWritable;
  const std::vector<Case> cases = {
      {"the deadline passes", 100, {Wake{}}, 0, 0, {0, 0}, {100}, 1100, false},
      {"no time still looks once", 0, {Wake{}}, 0, 0, {0, 0}, {0}, 1000, false},
      {"a signal, twice, then the rest of the time", 100,
       {Wake{Woke::kInterrupted, 30}, Wake{Woke::kInterrupted, 30}, Wake{}}, 0, 0, {0, 0},
       {100, 70, 40}, 1100, false},
      {"a wake with nothing to show after the deadline", 50,
       {Wake{Woke::kInterrupted, 80}}, 0, 0, {0, 0}, {50}, 1080, false},
      {"a descriptor ready", 100, {Wake{Woke::kReady, 10, {4}}}, 0, 1, {0, kBoth}, {100}, 1010,
       false},
      {"both ready, no limit", -1, {Wake{Woke::kReady, 5, {3, 4}}}, 0, 2,
       {WaitFd::kReadable, kBoth}, {-1}, 1005, false},
      {"the keyboard ready", -1, {Wake{Woke::kReady, 20, {FakeFrontEnd::kKeyboardFd}}}, 0, 0,
       {0, 0}, {-1}, 1020, true},
      {"a key there already: no block", -1, {}, 1, 0, {0, 0}, {}, 1000, true},
      {"the system cannot wait: no spinning", -1, {Wake{Woke::kFailed, 0}}, 0, 0, {0, 0}, {-1},
       1000, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Fixture f(test.script);
    f.frontEnd.keysWaiting = test.keysWaiting;
    const uint64_t changes = f.keyboard.ChangeCount();
    EXPECT_EQ(f.loop->Wait(f.keyboard, f.fds, test.timeoutMs), test.result);
    EXPECT_EQ(f.fds[0].ready, test.ready[0]);
    EXPECT_EQ(f.fds[1].ready, test.ready[1]);
    EXPECT_EQ(f.system->timeouts, test.timeouts);
    EXPECT_EQ(f.frontEnd.clockMs, test.endsAtMs);
    EXPECT_EQ(f.keyboard.ChangeCount() != changes, test.keyCame);
    EXPECT_EQ(f.frontEnd.starts, 1);
  }
}

// Every block watches the caller's descriptors first, then the front end's
// own; the front end's next duty (a frame due) bounds each sleep.
TEST(WaitLoopTest, WatchesBothAndWakesForTheFrontEndsDuty) {
  Fixture f({Wake{}, Wake{}, Wake{Woke::kReady, 3, {3}}});
  f.frontEnd.ownDutyInMs = 16;
  EXPECT_EQ(f.loop->Wait(f.keyboard, f.fds, -1), 1);
  EXPECT_EQ(f.system->timeouts, (std::vector<int>{16, 16, 16}));
  for (const std::vector<int>& watched : f.system->watched) {
    EXPECT_EQ(watched, (std::vector<int>{3, 4, FakeFrontEnd::kKeyboardFd}));
  }

  Fixture g({Wake{}, Wake{}});
  g.frontEnd.ownDutyInMs = 40;
  EXPECT_EQ(g.loop->Wait(g.keyboard, g.fds, 50), 0);
  EXPECT_EQ(g.system->timeouts, (std::vector<int>{40, 10}));
}

// A key that comes while the wait sleeps ends it at the next wake, whatever
// woke it; the look without waiting reads the front end's own descriptors
// only, with no time.
TEST(WaitLoopTest, InputDuringTheWaitAndTheLookWithoutWaiting) {
  Fixture f({Wake{Woke::kInterrupted, 10, {}, 1}});
  f.frontEnd.ownDutyInMs = 5;
  const uint64_t before = f.keyboard.ChangeCount();
  EXPECT_EQ(f.loop->Wait(f.keyboard, f.fds, 100), 0);
  EXPECT_EQ(f.system->timeouts, (std::vector<int>{5}));
  EXPECT_NE(f.keyboard.ChangeCount(), before);

  Fixture g({Wake{Woke::kInterrupted, 10}});
  g.loop->LookWithoutWaiting();
  EXPECT_EQ(g.system->timeouts, (std::vector<int>{0}));
  EXPECT_EQ(g.system->watched.front(), (std::vector<int>{FakeFrontEnd::kKeyboardFd}));

  Fixture h({Wake{Woke::kReady, 0, {FakeFrontEnd::kKeyboardFd}}});
  const uint64_t changes = h.keyboard.ChangeCount();
  h.loop->LookWithoutWaiting();
  EXPECT_NE(h.keyboard.ChangeCount(), changes);
}

}  // namespace
}  // namespace vrz
