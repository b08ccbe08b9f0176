// A touch screen in the real window on a virtual display: fingers put on the
// window (SDL's own finger events, pushed into its queue) tap the panel's
// buttons, type on the keypad beside the surface while an entry field is
// open, and turn the help's pages. The window lives in a child process of the
// test, which reports what it found through a pipe and ends without the exit
// handlers (SDL's display libraries leave blocks the leak checker would report).
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "core/panel/click_text.h"
#include "core/panel/edit_field.h"
#include "core/panel/help_viewer.h"
#include "core/raster/graphics.h"
#include "frontends/window/sdl_platform.h"
#include "frontends/window/window_scale.h"
#include "program/window/virtual_display.h"
#include "program/window/window_program.h"
#include "support/child_process.h"

namespace ebsim::window {
namespace {

namespace fs = std::filesystem;

// 1600 x 1200 holds the surface twice: the window is 1280 x 960, filled at 2.
constexpr int kDisplayWidth_px = 1600;
constexpr int kDisplayHeight_px = 1200;
constexpr int kWindowWidth_px = 1280;
constexpr int kWindowHeight_px = 960;
constexpr double kChildTimeout_s = 120;

// A finger put on the window at drawing-area pixel (x_px, y_px).
void Tap(double x_px, double y_px) {
  SDL_Event event{};
  event.type = SDL_FINGERDOWN;
  event.tfinger.touchId = 1;
  event.tfinger.fingerId = 1;
  event.tfinger.x = static_cast<float>(x_px / kWindowWidth_px);
  event.tfinger.y = static_cast<float>(y_px / kWindowHeight_px);
  event.tfinger.pressure = 1;
  SDL_PushEvent(&event);
}

// A rectangle of the window, for a capture.
[[nodiscard]] std::optional<Framebuffer> Sampled(VirtualDisplay& display, unsigned long window,
                                                 const AreaRect& area) {
  return display.CaptureSampled(window, area.left_px, area.top_px, area.width_px, area.height_px);
}

[[nodiscard]] std::size_t Count(const Framebuffer& frame, int colour) {
  std::size_t count = 0;
  for (const std::uint8_t pixel : frame) count += pixel == colour ? 1 : 0;
  return count;
}

// A tap in the middle of surface pixel (x, y) where the surface is shown alone.
void TapSurface(int x, int y) {
  const SurfacePlacement place =
      PlaceSurface(kWindowWidth_px, kWindowHeight_px, Scaling::kFill, false);
  Tap(place.surface.left_px + (x + 0.5) * place.surface.width_px / kScreenWidth,
      place.surface.top_px + (y + 0.5) * place.surface.height_px / kScreenHeight);
}

// A tap in the middle of the keypad key labelled `label`.
void TapKey(const std::string& label) {
  const SurfacePlacement place =
      PlaceSurface(kWindowWidth_px, kWindowHeight_px, Scaling::kFill, true);
  const KeypadShape& shape = ShapeOf(place.keypadSide);
  for (const KeypadKey& key : shape.keys) {
    if (label != key.label) continue;
    Tap(place.keypad->left_px + (key.left + key.width / 2.0) * place.keypad->width_px / shape.width,
        place.keypad->top_px +
            (key.top + key.height / 2.0) * place.keypad->height_px / shape.height);
  }
}

// The touch session, in the child: "" when everything went as a keyboard's
// keys would have it, else what did not.
std::string TouchSession(const std::string& helpFile) {
  Graphics graphics;
  WindowOptions options;
  options.run_seconds = 0;
  auto platform = MakeWindowPlatform(graphics.pixels(), options);

  // A tap on the R1 button is the click on it.
  TapSurface(540, 222);
  const auto click = ClickFromText(platform->PollKey());
  if (!click || click->x != 540 || click->y != 222) return "the tap on R1 is no click on it";

  // In the entry field: a tap on the surface does nothing, the keypad's keys
  // are the keys of a keyboard. The test types the Enter on the keyboard once
  // it has seen the keypad.
  for (const char* key : {"7", "DEL", "0", ".", "2"}) TapKey(key);
  TapSurface(100, 100);
  TapKey("ESC");
  const std::string typed = EditField(graphics, *platform, FieldBox{535, 443, 36, 14}, 4,
                                      PaletteIndex::kRed, PaletteIndex::kBlack);
  if (typed != "0.2\x1b") return "the keypad typed '" + typed + "'";

  // The help: a tap turns each page, and after the last one more tap is the
  // key the program waits for.
  for (int page = 0; page < 4; ++page) TapSurface(320, 240);
  platform->RunShellCommand(HelpCommandLine(helpFile), graphics);
  TapSurface(320, 240);
  if (platform->ReadKey() != ' ') return "a tap after the help is not the key waited for";
  platform->RestoreDisplay();
  return "";
}

TEST(WindowTouch, TapsClickTheButtonsTypeOnTheKeypadAndTurnTheHelpsPages) {
  VirtualDisplay display(kDisplayWidth_px, kDisplayHeight_px);
  ASSERT_TRUE(display.ok());
  std::string help;
  for (int line = 1; line <= 70; ++line) help += "HELP LINE " + std::to_string(line) + "\n";
  const std::string helpFile = (fs::path(WriteDataFolder("touch", help)) / "Help.txt").string();

  int report[2];
  ASSERT_EQ(pipe(report), 0);
  ChildProcess::Options options;
  options.environment["DISPLAY"] = display.name();
  options.environment["SDL_VIDEODRIVER"] = "x11";
  options.environment["SDL_AUDIODRIVER"] = "dummy";
  options.environment["WAYLAND_DISPLAY"] = std::nullopt;
  // The copy of the test process keeps the test's own standard streams.
  options.inputPath = "";
  options.outputPath = "";
  ChildProcess child(
      [&]() {
        close(report[0]);
        std::string found;
        try {
          found = TouchSession(helpFile);
        } catch (...) {
          found = "the session ended with an exception";
        }
        const std::string line = found.empty() ? "ok" : found;
        const ssize_t written = write(report[1], line.data(), line.size());
        return written == static_cast<ssize_t>(line.size()) ? 0 : 1;
      },
      options);
  ASSERT_GT(child.pid(), 0);
  close(report[1]);

  // While the field is open the keypad's grey keys stand beside the surface,
  // which shows the typed characters in red and no grey at all; then Enter
  // from the keyboard ends the field.
  const unsigned long window = display.WaitForWindow(child.pid(), kChildTimeout_s);
  EXPECT_NE(window, 0u);
  if (window != 0) {
    const SurfacePlacement place =
        PlaceSurface(kWindowWidth_px, kWindowHeight_px, Scaling::kFill, true);
    constexpr int kGrey = 7, kRed = 4;
    std::optional<Framebuffer> surface, keypad;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
      surface = Sampled(display, window, place.surface);
      keypad = Sampled(display, window, *place.keypad);
      if (surface && keypad && Count(*surface, kRed) > 0 && Count(*keypad, kGrey) > 0) break;
    }
    EXPECT_TRUE(surface && keypad) << "the window cannot be read";
    if (surface && keypad) {
      EXPECT_GT(Count(*surface, kRed), 0u) << "the typed characters";
      EXPECT_EQ(Count(*surface, kGrey), 0u) << "no key over the surface";
      EXPECT_GT(Count(*keypad, kGrey), std::size_t{kScreenWidth * kScreenHeight / 2})
          << "the keys beside it";
    }
    display.Focus(window);
    display.Type("\r");
  }

  const std::optional<int> status = child.Wait(kChildTimeout_s);
  if (!status) {
    child.Stop();
    close(report[0]);
    FAIL() << "the touch session did not end within " << kChildTimeout_s << " s";
  }
  std::string found;
  char buffer[512];
  for (ssize_t got = 0; (got = read(report[0], buffer, sizeof buffer)) > 0;)
    found.append(buffer, static_cast<std::size_t>(got));
  close(report[0]);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(found, "ok");
}

}  // namespace
}  // namespace ebsim::window
