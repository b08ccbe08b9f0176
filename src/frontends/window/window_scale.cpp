#include "frontends/window/window_scale.h"

#include <algorithm>

#include "core/raster/graphics.h"

namespace ebsim {

int WindowScale(int requested, int width_px, int height_px) {
  if (requested >= 1) return requested;
  return std::max(1, std::min(width_px / kScreenWidth, height_px / kScreenHeight));
}

}  // namespace ebsim

namespace ebsim {

SurfacePlacement PlaceSurface(int width_px, int height_px) {
  const int scale = WindowScale(0, width_px, height_px);
  return {std::max(0, (width_px - kScreenWidth * scale) / 2),
          std::max(0, (height_px - kScreenHeight * scale) / 2), scale};
}

std::optional<SurfacePoint> SurfacePixelAt(int x_px, int y_px, int width_px, int height_px) {
  const SurfacePlacement place = PlaceSurface(width_px, height_px);
  const int dx = x_px - place.left_px, dy = y_px - place.top_px;
  if (dx < 0 || dy < 0) return std::nullopt;
  const int x = dx / place.scale, y = dy / place.scale;
  if (x >= kScreenWidth || y >= kScreenHeight) return std::nullopt;
  return SurfacePoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
}

}  // namespace ebsim
