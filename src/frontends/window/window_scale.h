#pragma once

namespace ebsim {

// The integer scale of the 640 x 480 surface in a window: `requested` when it
// is 1 or more, otherwise the largest scale at which the window fits in a
// usable display area of width_px x height_px, and at least 1.
[[nodiscard]] int WindowScale(int requested, int width_px, int height_px);

}  // namespace ebsim

#include <optional>

#include "core/panel/click_text.h"

namespace ebsim {

// Where the surface is shown in a drawing area of width_px x height_px: at
// the largest integer scale that fits (at least 1), centred, the rest a
// black border. The left and top border are rounded down.
struct SurfacePlacement {
  int left_px = 0, top_px = 0, scale = 1;
};
[[nodiscard]] SurfacePlacement PlaceSurface(int width_px, int height_px);

// The surface pixel shown at (x_px, y_px) of that drawing area; nullopt on the
// border or outside the area.
[[nodiscard]] std::optional<SurfacePoint> SurfacePixelAt(int x_px, int y_px, int width_px,
                                                         int height_px);

}  // namespace ebsim
