#pragma once

#include "core/raster/graphics.h"
#include "core/simulation/system_params.h"

namespace ebsim {

// Where everything the program draws lies on its 640 x 480 screen: the layout
// draws the frames and boxes here, a run draws its views here, and the tests
// look here. Moving a view is one edit of this file.
inline constexpr ScreenRect kWholeScreen{0, 0, kScreenWidth - 1, kScreenHeight - 1};

// The four views of a run: the two plots on the left, the two small views at
// the top of the panel column. The separation plot is kSeparationPlot of the
// model, whose stored frame holds its placement.
inline constexpr ScreenRect kLightCurvePlot{5, 280, 515, 470};
inline constexpr ScreenRect kSkyView{520, 5, 620, 105};
inline constexpr ScreenRect kEclipseView{520, 110, 620, 210};

// Where a run with observations writes its fit on the runs' screen: inside
// the light-curve plot, at its foot, left of its period label.
inline constexpr ScreenRect kRunsFitBox{40, 458, 124, 469};

// The panel under the small views: the grey block behind the palette buttons
// and the box of the legend, which a changed value empties before the legend
// is written again.
inline constexpr ScreenRect kPaletteBlock{522, 318, 615, 363};
inline constexpr ScreenRect kLegendBox{520, 443, 638, 478};

}  // namespace ebsim
