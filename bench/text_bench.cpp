#include <benchmark/benchmark.h>

#include <string>

#include "core/text/stroke_font.h"
#include "core/toolkit/buttons.h"
#include "core/toolkit/plot_frame.h"

namespace {

ebsim::Graphics OpenScreen() {
  ebsim::Graphics graphics;
  graphics.SetScreenMode(12);
  graphics.ClearScreen();
  return graphics;
}

// A 20-character caption at the legend's size, 6 x 10.
void BM_DrawTextCaption(benchmark::State& state) {
  ebsim::Graphics graphics = OpenScreen();
  const std::string caption = "Period 25.0 :l1+l2=2";
  for (auto _ : state) {
    float width = 6;
    ebsim::DrawText(graphics, 1, 0, width, 10, PaletteIndex::kYellow, caption, "DD");
    benchmark::DoNotOptimize(graphics.pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(caption.size()));
}
BENCHMARK(BM_DrawTextCaption);

void BM_DrawButtonUp(benchmark::State& state) {
  ebsim::Graphics graphics = OpenScreen();
  for (auto _ : state) {
    ebsim::DrawButtonUp(graphics, 522, 215, 45, 15, "R1", PaletteIndex::kBlack);
    benchmark::DoNotOptimize(graphics.pixels().data());
  }
}
BENCHMARK(BM_DrawButtonUp);

void BM_DrawPlotFrame(benchmark::State& state) {
  ebsim::Graphics graphics = OpenScreen();
  for (auto _ : state) {
    ebsim::DrawPlotFrame(graphics, 5, 20, 510, 255, 25, 2.1f, -2.5f, -0.1f, 6.25f, 0.2f);
    benchmark::DoNotOptimize(graphics.pixels().data());
  }
}
BENCHMARK(BM_DrawPlotFrame);

}  // namespace
