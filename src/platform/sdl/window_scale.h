#pragma once

namespace ebsim {

// The integer scale of the 640 x 480 surface in a window: `requested` when it
// is 1 or more, otherwise the largest scale at which the window fits in a
// usable display area of width_px x height_px, and at least 1.
[[nodiscard]] int WindowScale(int requested, int width_px, int height_px);

}  // namespace ebsim
