#pragma once

#include <string_view>

#include "core/raster/graphics.h"
#include "core/simulation/simulator.h"

namespace ebsim {

// The program's own pieces of the credits line, after T(6) and after T(7).
inline constexpr std::string_view kCreditAfterFirstLeadIn = " EBSIM ";
inline constexpr std::string_view kCreditAfterSecondLeadIn = " 2026";

// Draws the whole start picture: the panel buttons, the palette, the angle
// buttons, the legend, the credits line, the two plot frames and the two small
// views. Expects the whole screen as viewport and no world window; leaves the
// eclipse view's box as viewport. A plot frame whose world window the graphics
// layer cannot take (no extent, non-finite bounds) is left out.
void DrawLayout(Simulator& sim);

// The four palette rows, every button raised with its sample line; the grey
// block behind them is not redrawn.
void DrawPaletteRows(Graphics& graphics);

// The eight legend items over whatever is there.
void DrawLegend(Graphics& graphics, const SystemParams& params);

// Empties the sky view and the eclipse view to grey with white frames; the
// eclipse view's box stays the viewport.
void ClearSmallViews(Graphics& graphics);

}  // namespace ebsim
