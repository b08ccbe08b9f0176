#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/panel/screen_regions.h"
#include "core/raster/graphics.h"

namespace ebsim::session {

// An inclusive rectangle of screen pixels; the views are those of
// core/panel/screen_regions.h.
using Rect = ScreenRect;

inline constexpr Rect kTqEntryField{522, 430, 558, 444};
inline constexpr Rect kEButtonAndField{522, 416, 595, 428};

[[nodiscard]] int CountColour(const Framebuffer& frame, Rect area, int colour);

// The rows (or columns) of `area` holding at least one pixel of `colour`, in order.
[[nodiscard]] std::vector<int> RowsWith(const Framebuffer& frame, Rect area, int colour);
[[nodiscard]] std::vector<int> ColumnsWith(const Framebuffer& frame, Rect area, int colour);

// The pixels of `colour` in `area`, as (x, y).
struct Pixel {
  int x, y;
};
[[nodiscard]] std::vector<Pixel> PixelsOf(const Framebuffer& frame, Rect area, int colour);

// "" when the two frames agree in `area`, else where and how they first differ.
[[nodiscard]] std::string Difference(const Framebuffer& a, const Framebuffer& b, Rect area);

}  // namespace ebsim::session
