#include "platform/sdl/window_scale.h"

#include <algorithm>

#include "platform/graphics.h"

namespace ebsim {

int WindowScale(int requested, int width_px, int height_px) {
  if (requested >= 1) return requested;
  return std::max(1, std::min(width_px / kScreenWidth, height_px / kScreenHeight));
}

}  // namespace ebsim
