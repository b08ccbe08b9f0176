#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/graphics.h"

namespace ebsim::session {

// An inclusive rectangle of screen pixels.
struct Rect {
  int left, top, right, bottom;
};

inline constexpr Rect kWholeScreen{0, 0, kScreenWidth - 1, kScreenHeight - 1};
inline constexpr Rect kSeparationPlot{5, 20, 515, 275};
inline constexpr Rect kLightCurvePlot{5, 280, 515, 470};
inline constexpr Rect kSkyView{520, 5, 620, 105};
inline constexpr Rect kEclipseView{520, 110, 620, 210};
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
