// How long the window front end spends turning a screen into pixels: a whole
// text screen must take well under a millisecond.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "pc/render.h"
#include "pc/video.h"

namespace {

vrz::TextScreen BusyScreen() {
  vrz::TextScreen screen;
  for (int row = 1; row <= vrz::TextScreen::kRows; ++row) {
    for (int column = 1; column <= vrz::TextScreen::kColumns; ++column) {
      // Differs for every cell, so neighbours do not repeat: column 1 of row 1 has n = 81, whose
      // first byte is 567 mod 256 = 55.
      const int n = row * 80 + column;
      screen.At(column, row) = {static_cast<uint8_t>(n * 7),
                                static_cast<uint8_t>(n & 0x8F ? n : n | 0x80)};
    }
  }
  screen.cursorColumn = 40;
  screen.cursorRow = 12;
  return screen;
}

void BM_RenderTextScreen(benchmark::State& state) {
  const vrz::TextScreen screen = BusyScreen();
  std::vector<uint32_t> texture(vrz::kTextScreenWidth * vrz::kTextScreenHeight);
  bool phase = false;
  for (auto _ : state) {
    vrz::RenderTextScreen(screen, phase, phase, texture.data(), vrz::kTextScreenWidth);
    benchmark::DoNotOptimize(texture.data());
    benchmark::ClobberMemory();
    // Successive iterations alternate between both flags off and both on; the mixed pairs are not
    // timed.
    phase = !phase;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderTextScreen)->Unit(benchmark::kMicrosecond);

void BM_RenderFramebuffer(benchmark::State& state) {
  vrz::Framebuffer framebuffer;
  // Cycles through the values 0 to 15, so adjacent pixels in a row differ.
  for (size_t i = 0; i < framebuffer.pixels.size(); ++i) framebuffer.pixels[i] = i % 16;
  std::vector<uint32_t> texture(vrz::Framebuffer::kWidth * vrz::Framebuffer::kHeight);
  for (auto _ : state) {
    vrz::RenderFramebuffer(framebuffer, texture.data(), vrz::Framebuffer::kWidth);
    benchmark::DoNotOptimize(texture.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderFramebuffer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
