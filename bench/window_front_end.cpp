// The desktop window: time from a drawing call to the window's redraw, the
// CPU it uses while the screen stands still (target below 1 % of one core),
// and the process's peak memory with the window open (target under 64 MB).
// On the X display named by DISPLAY (start Xvfb for a machine without one);
// on SDL's dummy driver otherwise, which says nothing of X's costs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "pc/machine.h"
#include "front_ends/window/window_front_end.h"
#include "main/settings.h"
#include "support/window_probe.h"

namespace {

using namespace std::chrono_literals;

struct WindowPc {
  WindowPc() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    machine = std::make_unique<vrz::Machine>([this](vrz::Video& video, vrz::KeyboardData& keyboard) {
      std::unique_ptr<vrz::WindowFrontEnd> made =
          vrz::MakeWindowFrontEnd(video, keyboard,
                                  vrz::WindowHost::Options{
                                      .display = vrz::SettingsFromEnvironment().desktop,
                                      .watcher = &probe});
      frontEnd = made.get();
      return std::unique_ptr<vrz::FrontEnd>(std::move(made));
    });
  }
  bool Presented(uint64_t version) {
    return probe.WaitForPresent(
        [&](const vrz::testing::WindowProbe::Presented& p) { return p.version >= version; }, 5000);
  }
  vrz::testing::WindowProbe probe;  // before the machine: the window is told until its end
  vrz::WindowFrontEnd* frontEnd = nullptr;
  std::unique_ptr<vrz::Machine> machine;
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void Label(benchmark::State& state) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  state.SetLabel(driver != nullptr ? driver : "x11");
}

// One character typed at the text screen, from the write to the window's
// present. Each draw comes after a pause, as keys do, so the 60-a-second
// limit does not hold it back.
void BM_TextDrawToRedraw(benchmark::State& state) {
  WindowPc pc;
  if (pc.frontEnd == nullptr) {
    state.SkipWithError("no window");
    return;
  }
  vrz::Console& console = pc.machine->console;
  console.Start();
  console.ClearScreen();
  pc.machine->frontEnd->Flush();
  pc.Presented(pc.machine->video.version);
  int column = 1;
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(20ms);
    state.ResumeTiming();
    console.MoveCursor(column, 10);
    console.Write("x");
    pc.machine->frontEnd->Flush();
    if (!pc.Presented(pc.machine->video.version)) state.SkipWithError("no redraw");
    column = column % 79 + 1;
  }
  Label(state);
}
BENCHMARK(BM_TextDrawToRedraw)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(100);

// A cross drawn on the graph (what each measurement adds), to the present.
void BM_GraphDrawToRedraw(benchmark::State& state) {
  WindowPc pc;
  if (pc.frontEnd == nullptr) {
    state.SkipWithError("no window");
    return;
  }
  pc.machine->console.Start();
  vrz::GraphSurface& graph = pc.machine->graph;
  graph.OpenSurface();
  pc.machine->frontEnd->Flush();
  pc.Presented(pc.machine->video.version);
  int16_t x = 20;
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(20ms);
    state.ResumeTiming();
    graph.UseColour(14);
    graph.DrawLine(static_cast<int16_t>(x - 3), 140, static_cast<int16_t>(x + 3), 140);
    graph.DrawLine(x, 137, x, 143);
    pc.machine->frontEnd->Flush();
    if (!pc.Presented(pc.machine->video.version)) state.SkipWithError("no redraw");
    x = static_cast<int16_t>(x >= 600 ? 20 : x + 6);
  }
  Label(state);
}
BENCHMARK(BM_GraphDrawToRedraw)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(100);

// One reading at line rate, as the acquisition shows it: the prompt and the
// pH in large digits drawn again on the graph, then handed to the window and
// presented. The CPU counter is the whole process's (both threads) per
// reading; the X server's is not in it.
void BM_GraphReadingPerFrame(benchmark::State& state) {
  WindowPc pc;
  if (pc.frontEnd == nullptr) {
    state.SkipWithError("no window");
    return;
  }
  pc.machine->console.Start();
  vrz::GraphSurface& graph = pc.machine->graph;
  graph.OpenSurface();
  graph.DrawBox(20, 0, 620, 280);
  pc.machine->frontEnd->Flush();
  pc.Presented(pc.machine->video.version);
  const char* readings[] = {"7.02", "7.03", "7.03", "6.98"};
  int reading = 0;
  const double before = CpuSeconds();
  for (auto _ : state) {
    graph.UseColour(15);
    graph.UseTextSize(1);
    graph.DrawText(300, 400, "Valider la mesure quand pH stable");
    graph.UseTextSize(2);
    graph.UseColour(0);
    graph.DrawText(390, 356, "\xDB\xDB\xDB\xDB\xDB");
    graph.DrawText(390, 354, "\xDB\xDB\xDB\xDB\xDB");
    graph.UseColour(11);
    graph.DrawText(390, 356, readings[reading]);
    reading = (reading + 1) % 4;
    pc.machine->frontEnd->Flush();
    if (!pc.Presented(pc.machine->video.version)) state.SkipWithError("no redraw");
  }
  state.counters["cpu_us_per_reading"] =
      1e6 * (CpuSeconds() - before) / static_cast<double>(state.iterations());
  Label(state);
}
BENCHMARK(BM_GraphReadingPerFrame)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(300);

// CPU of the whole process over 5 s while the window shows a still screen:
// the text screen (its cursor still blinks) or the graph (nothing moves).
void StillScreen(benchmark::State& state, bool graphics) {
  WindowPc pc;
  if (pc.frontEnd == nullptr) {
    state.SkipWithError("no window");
    return;
  }
  vrz::Console& console = pc.machine->console;
  console.Start();
  console.ClearScreen();
  console.Write("pH 7.02");
  if (graphics) {
    pc.machine->graph.OpenSurface();
    pc.machine->graph.DrawBox(20, 0, 620, 280);
  }
  pc.machine->frontEnd->Flush();
  pc.Presented(pc.machine->video.version);
  std::this_thread::sleep_for(300ms);  // settled
  double cpu = 0;
  double seconds = 0;
  for (auto _ : state) {
    const double before = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(5s);  // the program waits in poll, as for a key
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu = CpuSeconds() - before;
  }
  state.counters["cpu_percent"] = 100.0 * cpu / seconds;
  state.counters["peak_rss_MB"] = PeakMegabytes();
  Label(state);
}
void BM_StillTextScreenCpu(benchmark::State& state) { StillScreen(state, false); }
void BM_StillGraphCpu(benchmark::State& state) { StillScreen(state, true); }
BENCHMARK(BM_StillTextScreenCpu)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_StillGraphCpu)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
