#pragma once

#include <string>
#include <string_view>

#include "core/panel/screen_regions.h"
#include "core/raster/graphics.h"

namespace ebsim::screen_drawing {

// What the observations screen and the analysis screen share: their
// colours, text sizes, the text in the stroke font, boxes and points.

inline constexpr PaletteIndex kBackground = PaletteIndex::kBlack;
inline constexpr PaletteIndex kPlotBackground = PaletteIndex::kLightGrey;
inline constexpr PaletteIndex kFrameColour = PaletteIndex::kWhite;
inline constexpr PaletteIndex kPointColour = PaletteIndex::kDarkGrey;
inline constexpr PaletteIndex kTitleColour = PaletteIndex::kYellow;
inline constexpr PaletteIndex kTextColour = PaletteIndex::kWhite;
inline constexpr PaletteIndex kHintColour = PaletteIndex::kLightGrey;
inline constexpr PaletteIndex kEntryColour = PaletteIndex::kLightRed;
inline constexpr PaletteIndex kTableTextColour = PaletteIndex::kBlack;

// Text sizes: the cell width and height in pixels.
inline constexpr float kTitleSize = 9;
inline constexpr float kTextWidth = 7, kTextHeight = 8;
inline constexpr float kSmallWidth = 6, kSmallHeight = 7;
inline constexpr float kLabelWidth = 5;  // the numbers left of a panel

// The stroke font draws capitals only, and of the signs not the semicolon,
// the quotes or brackets: a text as the font can draw it.
[[nodiscard]] std::string Capitals(std::string_view text);

// Text at screen pixel (x, y), the top-left corner of its first cell, in
// capitals; the viewport and world window are reset after.
void Write(Graphics& graphics, float x, float y, float width, float height, PaletteIndex colour,
           std::string_view text);

// A number with `decimals` after the point; "NAN", "INF", "-INF".
[[nodiscard]] std::string Fixed(double value, int decimals);
// A float in the fewest digits that read back as it.
[[nodiscard]] std::string Float(float value);

// A screen of its own made ready to be drawn whole: the mode set, the whole
// screen as viewport, no world window, every pixel the background.
void BlankScreen(Graphics& graphics);

void FillRect(Graphics& graphics, const ScreenRect& r, PaletteIndex colour);
// A plot area: grey inside, a white frame one pixel outside.
void DrawPanelBox(Graphics& graphics, const ScreenRect& r);

[[nodiscard]] inline int Width(const ScreenRect& r) { return r.right - r.left + 1; }
[[nodiscard]] inline int Height(const ScreenRect& r) { return r.bottom - r.top + 1; }

// A pixel of the screen.
struct Pixel {
  int x = 0, y = 0;
};

// Where (x, y) lands in the rectangle that spans xFrom to xTo left to right
// and yFrom to yTo bottom to top; false for a value that is no number or
// lies far off it.
[[nodiscard]] bool MapToRect(const ScreenRect& rect, double xFrom, double xTo, double yFrom,
                             double yTo, double x, double y, Pixel& pixel);

// A point of two by two pixels, cut to the rectangle: it stays visible round
// a one-pixel line drawn over it.
void DrawDot(Framebuffer& pixels, const ScreenRect& r, const Pixel& p, PaletteIndex colour);

// A line between two pixels, cut to the rectangle by the raster layer.
void DrawSegment(Graphics& graphics, const ScreenRect& r, const Pixel& a, const Pixel& b,
                 PaletteIndex colour);

}  // namespace ebsim::screen_drawing
