#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace ebsim {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
// The only screen mode SetScreenMode takes: 640 x 480 in 16 colours.
inline constexpr int kScreenMode = 12;

// 640 x 480 palette indices, row by row from the top-left pixel.
using Framebuffer = std::array<std::uint8_t, kScreenWidth * kScreenHeight>;

struct Rgb {
  std::uint8_t r, g, b;
};

// The standard 16-colour EGA/VGA palette; the program never changes it.
inline constexpr std::array<Rgb, 16> kPalette = {{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

// A colour of kPalette, by name: what every drawing call takes.
enum class PaletteIndex : std::uint8_t {
  kBlack,
  kBlue,
  kGreen,
  kCyan,
  kRed,
  kMagenta,
  kBrown,
  kLightGrey,
  kDarkGrey,
  kLightBlue,
  kLightGreen,
  kLightCyan,
  kLightRed,
  kLightMagenta,
  kYellow,
  kWhite,
};

// The byte a pixel of the colour holds in the framebuffer.
[[nodiscard]] constexpr std::uint8_t PixelOf(PaletteIndex colour) {
  return static_cast<std::uint8_t>(colour);
}

// The colour of a number the program computes or stores (a run's colour):
// its lowest four bits, as the screen of 16 colours takes any number.
[[nodiscard]] constexpr PaletteIndex PaletteIndexOf(int number) {
  return static_cast<PaletteIndex>(static_cast<unsigned>(number) & 15U);
}

// An inclusive rectangle of screen pixels, y downwards.
struct ScreenRect {
  int left, top, right, bottom;
};

// Inclusive clipping rectangle in screen pixels; also the origin of coordinates.
struct Viewport {
  std::int16_t vpLeft = 0, vpTop = 0, vpRight = kScreenWidth - 1, vpBottom = kScreenHeight - 1;
  int vpWidth = kScreenWidth, vpHeight = kScreenHeight;
};

// Which way world y grows: up (the ordinary form) or down, as screen y does.
enum class YAxis { kUp, kDown };

struct WorldWindow {
  bool enabled = false;
  bool yDown = false;  // false: ordinary form, y grows upwards
  float wxMin = 0, wxMax = 0, wyMin = 0, wyMax = 0;
  float xScale = 0, yScale = 0;  // pixels per world unit
};

// Where shell output continues; ClearScreen puts it back at the top-left corner.
struct TextPosition {
  int column = 0;
  int row = 0;
};

// The one graphics state of a program: surface, viewport, world window.
// Pure code: draws into the framebuffer and nothing else.
class Graphics {
 public:
  void SetScreenMode(int mode);
  void ClearScreen();
  // Corners in screen pixels; fill and border are optional colours.
  // An empty or off-screen rectangle raises ProgramError 5.
  void SetViewport(int x1, int y1, int x2, int y2, std::optional<PaletteIndex> fill = std::nullopt,
                   std::optional<PaletteIndex> border = std::nullopt);
  void ResetViewport();
  // A zero width or height raises ProgramError 5. YAxis::kDown: world y grows
  // downward as screen y does.
  void SetWorldWindow(float x1, float y1, float x2, float y2, YAxis yAxis);
  void ResetWorldWindow();

  // The viewport and world window together, as SetViewport and SetWorldWindow
  // leave them: read once, put back later without computing the scales again
  // or drawing a frame.
  struct View {
    Viewport viewport;
    WorldWindow world;
  };
  [[nodiscard]] View view() const { return {viewport_, world_}; }
  // Puts back a view read from this layer; draws nothing.
  void RestoreView(const View& view);

  void DrawLine(float x1, float y1, float x2, float y2, PaletteIndex colour);
  void FillBox(float x1, float y1, float x2, float y2, PaletteIndex colour);
  void SetPixel(float x, float y, PaletteIndex colour);
  void DrawCircle(float x, float y, float radius, PaletteIndex colour);
  void FloodFill(float x, float y, PaletteIndex paintColour, PaletteIndex borderColour);

  // A mapped point; valid is false when the point lies beyond any pixel the
  // layer can address (NaN, infinities, far outside the screen).
  struct MappedPixel {
    long long x = 0, y = 0;
    bool valid = false;
  };
  [[nodiscard]] MappedPixel MapToPixel(float x, float y) const;

  [[nodiscard]] const Framebuffer& pixels() const { return pixels_; }
  [[nodiscard]] Framebuffer& pixels() { return pixels_; }
  [[nodiscard]] std::uint8_t At(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
  }
  [[nodiscard]] const Viewport& viewport() const { return viewport_; }
  [[nodiscard]] const WorldWindow& world() const { return world_; }
  [[nodiscard]] TextPosition& textPosition() { return textPosition_; }
  [[nodiscard]] bool screenOpen() const { return screenOpen_; }

 private:
  Framebuffer pixels_{};
  Viewport viewport_{};
  WorldWindow world_{};
  TextPosition textPosition_{};
  bool screenOpen_ = false;
};

}  // namespace ebsim
