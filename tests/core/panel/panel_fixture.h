#pragma once

#include <memory>

#include "core/panel/layout.h"
#include "core/simulation/simulator.h"
#include "fake_platform.h"

namespace ebsim::panel_test {

// Nine captions of plausible length.
inline UiTexts SampleTexts() {
  UiTexts texts;
  texts.entries = {"Period",           "Light", "Separation", "Exit", "Clear",
                   "Eclipsing binary", "by",    "Set",        "Orbit"};
  return texts;
}

// A simulator on a fake platform, with the screen as RunSimulator leaves it
// before the command loop: mode set, cleared, defaults, layout drawn, and the
// viewport and world window reset as at the head of a pass.
struct StartedSimulator {
  explicit StartedSimulator(std::vector<std::string> keys = {})
      : platform(std::make_unique<FakePlatform>(std::move(keys))) {
    sim.AttachPlatform(*platform);
    sim.texts = SampleTexts();
    sim.helpFileName = "help.txt";
    sim.graphics.SetScreenMode(12);
    sim.graphics.ClearScreen();
    SetDefaults(sim.params);
    DrawLayout(sim);
    sim.graphics.ResetViewport();
    sim.graphics.ResetWorldWindow();
  }

  void Script(const std::vector<std::string>& keys) { *platform = FakePlatform(keys); }

  std::unique_ptr<FakePlatform> platform;
  Simulator sim;
};

// Counts the pixels of `colour` in the inclusive rectangle.
inline int CountColour(const Graphics& graphics, int x1, int y1, int x2, int y2, int colour) {
  int count = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (graphics.At(x, y) == colour) ++count;
  return count;
}
inline int CountColour(const Graphics& graphics, int x1, int y1, int x2, int y2,
                       PaletteIndex colour) {
  return CountColour(graphics, x1, y1, x2, y2, int{PixelOf(colour)});
}

// True when both framebuffers agree on every pixel of the inclusive rectangle.
inline bool SameRegion(const Graphics& a, const Graphics& b, int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (a.At(x, y) != b.At(x, y)) return false;
  return true;
}

}  // namespace ebsim::panel_test
