// Readings per second through the whole serial path (driver, dialogue, the
// system's serial device) against tools/vrz-meter on a pseudo-terminal.
#include <benchmark/benchmark.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/headless_front_end.h"
#include "pc/machine.h"
#include "devices/serial_back_ends.h"
#include "data/number_text.h"
#include "serial/meter_dialogue.h"
#include "serial/port_driver.h"

extern char** environ;

namespace {

std::string MeterTool() {
  if (const char* tool = std::getenv("VRZ_METER")) return tool;
  char self[PATH_MAX] = {};
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = length > 0 ? std::string(self, static_cast<size_t>(length)) : ".";
  return dir.substr(0, dir.rfind('/')) + "/vrz-meter";
}

// vrz-meter running with `options` for as long as the object lives.
class Meter {
 public:
  explicit Meter(std::vector<std::string> options) {
    const std::string tool = MeterTool();
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (std::string& option : options) argv.push_back(option.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, tool.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') path_.push_back(c);
    ::close(out[0]);
  }
  ~Meter() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  const std::string& path() const { return path_; }

 private:
  pid_t pid_ = -1;
  std::string path_;
};

std::unique_ptr<vrz::Machine> Connect(const std::string& path, int16_t baud) {
  auto machine = std::make_unique<vrz::Machine>(vrz::MakeHeadlessFrontEnd);
  vrz::AttachSerialPorts(*machine, path, "sim");
  vrz::InitPort(*machine->uart, "COM1", baud, 8, 1, 'n');
  vrz::ClearReceiver(*machine->uart, "COM1");
  return machine;
}

void RunReadings(benchmark::State& state, std::vector<std::string> options, int16_t lineBaud) {
  Meter meter(std::move(options));
  const int16_t baud = lineBaud > 0 ? lineBaud : 9600;
  auto machine = Connect(meter.path(), baud);
  if (!vrz::PortProblem(machine->portDescriptions.get(), "COM1").empty() ||
      !vrz::Exchange(*machine->uart, "COM1", vrz::kReadingCommand, 2000)) {
    state.SkipWithError("vrz-meter did not answer");
    return;
  }
  for (auto _ : state) {
    vrz::Exchange(*machine->uart, "COM1", vrz::kReadingCommand);
    benchmark::DoNotOptimize(vrz::MeterReply.data());
  }
  state.SetItemsProcessed(state.iterations());
  if (lineBaud > 0) {
    // 7 + 12 bytes of 10 bits: the line's own limit on readings per second.
    const double limit = baud / 190.0;
    state.counters["line_limit_percent"] = benchmark::Counter(
        100.0 / limit, benchmark::Counter::kIsIterationInvariantRate);
  }
}

void BM_ReadingsNoDelay(benchmark::State& state) { RunReadings(state, {}, 0); }
void BM_Readings9600Baud(benchmark::State& state) {
  RunReadings(state, {"--baud", "9600"}, 9600);
}

// A silent meter: the wait for a reply sleeps in poll and costs no CPU.
void BM_WaitForSilentMeter(benchmark::State& state) {
  Meter meter({"--silent"});
  auto machine = Connect(meter.path(), 9600);
  for (auto _ : state) {
    benchmark::DoNotOptimize(vrz::Exchange(*machine->uart, "COM1", vrz::kReadingCommand, 200));
  }
}

// The readings as the measurement loop makes them (the watched exchange, the
// reply taken or not) against a meter that answers at once: readable
// replies, then replies with no number, whose notice must not cost a
// drawing at each reply. `notice_draws` counts the screen changes.
void RunWatchedReadings(benchmark::State& state, std::vector<std::string> options) {
  // The notice's 3 s on the real clock.
  class RealClock : public vrz::HeadlessFrontEnd {
   public:
    using HeadlessFrontEnd::HeadlessFrontEnd;
    int64_t NowMs() override {
      using namespace std::chrono;
      return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
  };
  Meter meter(std::move(options));
  auto machine = std::make_unique<vrz::Machine>([](vrz::Video& video, vrz::KeyboardData& keys) {
    return std::unique_ptr<vrz::FrontEnd>(std::make_unique<RealClock>(video, keys));
  });
  vrz::AttachSerialPorts(*machine, meter.path(), "sim");
  vrz::InitPort(*machine->uart, "COM1", 9600, 8, 1, 'n');
  vrz::ClearReceiver(*machine->uart, "COM1");
  vrz::MeterReadings readings(*machine->uart, "COM1", machine->portDescriptions.get(),
                              &machine->linkNotice);
  const uint64_t versionBefore = machine->video.version;
  for (auto _ : state) {
    readings.Exchange();
    readings.Taken(vrz::ParseReal(vrz::ReadingText(vrz::MeterReply)).position == 0);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["notice_draws"] = static_cast<double>(machine->video.version - versionBefore);
}
void BM_WatchedReadingsInstant(benchmark::State& state) { RunWatchedReadings(state, {}); }
void BM_WatchedUnreadableInstant(benchmark::State& state) {
  RunWatchedReadings(state, {"--unreadable", "=RD abc pH"});
}

}  // namespace

BENCHMARK(BM_WatchedReadingsInstant)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_WatchedUnreadableInstant)->UseRealTime()->MeasureProcessCPUTime()->MinTime(5.0);
BENCHMARK(BM_ReadingsNoDelay)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Readings9600Baud)->UseRealTime()->MinTime(3.0);
// A fixed number of readings at 9600 baud, for counting system calls:
// bench/serial_exchanges_syscalls.sh runs it under strace.
BENCHMARK(BM_Readings9600Baud)->Name("BM_CountedReadings9600Baud")->UseRealTime()->Iterations(500);
BENCHMARK(BM_WaitForSilentMeter)->UseRealTime()->MeasureProcessCPUTime()->Iterations(5);

BENCHMARK_MAIN();
