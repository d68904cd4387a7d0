// A whole titration of 100 points, scripted on the headless front end
// against the simulated meter inside the program: the program's own work per
// reading cycle (the line's time is virtual and costs nothing here) and the
// peak resident memory.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "support/environment_drives.h"
#include "support/headless_front_end.h"
#include "pc/machine.h"
#include "devices/serial_back_ends.h"
#include "sequence/program.h"
#include "support/program_run.h"

namespace {

constexpr int kPoints = 100;
constexpr int kCyclesPerPoint = 10;

void WholeTitration(benchmark::State& state) {
  char pattern[] = "/tmp/vrz-bench-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  setenv("VRZ_DRIVE_A", dir.c_str(), 1);
  int64_t cycles = 0;
  std::chrono::nanoseconds running{0};
  for (auto _ : state) {
    vrz::Machine machine(vrz::MakeHeadlessFrontEnd);
    auto& keys = static_cast<vrz::HeadlessFrontEnd&>(*machine.frontEnd);
    vrz::AttachSerialPorts(machine, "sim", "sim");
    machine.files = std::make_unique<vrz::testing::EnvironmentFileSystem>();

    keys.Idle();
    keys.Type("1");
    keys.Type("\r");
    keys.Type(" ");
    for (int i = 1; i <= kPoints; ++i) {
      keys.Type(std::to_string(i * 0.2).substr(0, 4) + "\r");
      keys.Idle(kCyclesPerPoint);
      keys.Type("\r");
      keys.Idle();
    }
    keys.Idle();
    keys.Type("\r");
    keys.Type("bench\r");
    keys.Type("cent points\r");
    const auto start = std::chrono::steady_clock::now();
    if (vrz::RunProgram(machine, {}) != 0) state.SkipWithError("the run did not end normally");
    running += std::chrono::steady_clock::now() - start;
    cycles += kPoints * kCyclesPerPoint;
  }
  std::filesystem::remove_all(dir);
  // The whole run (link set-up and save included) shared out over its cycles.
  state.counters["us_per_cycle"] =
      std::chrono::duration<double, std::micro>(running).count() / static_cast<double>(cycles);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(WholeTitration)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
