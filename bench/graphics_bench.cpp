#include <benchmark/benchmark.h>

#include <memory>

#include "core/raster/graphics.h"

namespace ebsim {
namespace {

[[nodiscard]] std::unique_ptr<Graphics> OpenScreen() {
  auto graphics = std::make_unique<Graphics>();
  graphics->SetScreenMode(12);
  graphics->ClearScreen();
  return graphics;
}

// Fills alternate between two paint colours inside the same border, so every
// fill repaints the whole region.
constexpr int kBorder = 14;
constexpr int kPaints[2] = {7, 2};

void BM_FloodFillDisc101(benchmark::State& state) {
  auto graphics = OpenScreen();
  graphics->DrawCircle(320, 240, 50, kBorder);
  int turn = 0;
  for (auto _ : state) {
    graphics->FloodFill(320, 240, kPaints[turn ^= 1], kBorder);
    benchmark::DoNotOptimize(graphics->pixels().data());
  }
}
BENCHMARK(BM_FloodFillDisc101);

void BM_FloodFillWholeScreen(benchmark::State& state) {
  auto graphics = OpenScreen();
  int turn = 0;
  for (auto _ : state) {
    graphics->FloodFill(320, 240, kPaints[turn ^= 1], kBorder);
    benchmark::DoNotOptimize(graphics->pixels().data());
  }
}
BENCHMARK(BM_FloodFillWholeScreen);

void BM_DrawCircleRadius50(benchmark::State& state) {
  auto graphics = OpenScreen();
  for (auto _ : state) {
    graphics->DrawCircle(320, 240, 50, PaletteIndex::kYellow);
    benchmark::DoNotOptimize(graphics->pixels().data());
  }
}
BENCHMARK(BM_DrawCircleRadius50);

void BM_ClearScreen(benchmark::State& state) {
  auto graphics = OpenScreen();
  for (auto _ : state) {
    graphics->ClearScreen();
    benchmark::DoNotOptimize(graphics->pixels().data());
  }
}
BENCHMARK(BM_ClearScreen);

// One step of a run as the views draw it: a line and a point in each plot, star 1
// and the point of star 2 on the sky, and in the close-up the erasing disc, the
// two stars and the fill that restores the background around them.
void BM_RunStep(benchmark::State& state) {
  auto graphics = OpenScreen();
  float nu = 0;
  for (auto _ : state) {
    const float x = nu;
    graphics->SetViewport(40, 30, 500, 200);
    graphics->SetWorldWindow(0, 0, 6.3F, 2, YAxis::kUp);
    graphics->DrawLine(x, 1, x + 0.01F, 1.01F, PaletteIndex::kBlue);
    graphics->SetPixel(x + 0.01F, 1.01F, PaletteIndex::kBlue);
    graphics->SetViewport(40, 250, 500, 420);
    graphics->SetWorldWindow(0, 0, 6.3F, 2, YAxis::kUp);
    graphics->DrawLine(x, 1.5F, x + 0.01F, 1.49F, PaletteIndex::kBlue);
    graphics->SetViewport(520, 5, 620, 105);
    graphics->SetWorldWindow(-1, -1, 1, 1, YAxis::kUp);
    graphics->DrawCircle(0, 0, 0.05F, PaletteIndex::kYellow);
    graphics->SetPixel(0.8F, 0.1F, PaletteIndex::kBlue);
    graphics->SetViewport(520, 125, 620, 225);
    graphics->SetWorldWindow(-1, -1, 1, 1, YAxis::kUp);
    graphics->DrawCircle(0, 0, 0.6F, PaletteIndex::kYellow);
    graphics->DrawCircle(0.3F, 0.1F, 0.3F, PaletteIndex::kYellow);
    graphics->FloodFill(-0.9F, -0.9F, PaletteIndex::kLightGrey, PaletteIndex::kYellow);
    graphics->ResetViewport();
    graphics->ResetWorldWindow();
    nu += 0.001F;
    if (nu > 6.2F) nu = 0;
    benchmark::DoNotOptimize(graphics->pixels().data());
  }
}
BENCHMARK(BM_RunStep);

}  // namespace
}  // namespace ebsim
