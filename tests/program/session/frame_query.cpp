#include "program/session/frame_query.h"

#include <cstddef>

namespace ebsim::session {
namespace {

[[nodiscard]] int At(const Framebuffer& frame, int x, int y) {
  return frame[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
}

}  // namespace

int CountColour(const Framebuffer& frame, Rect area, int colour) {
  return static_cast<int>(PixelsOf(frame, area, colour).size());
}

std::vector<Pixel> PixelsOf(const Framebuffer& frame, Rect area, int colour) {
  std::vector<Pixel> pixels;
  for (int y = area.top; y <= area.bottom; ++y)
    for (int x = area.left; x <= area.right; ++x)
      if (At(frame, x, y) == colour) pixels.push_back({x, y});
  return pixels;
}

std::vector<int> RowsWith(const Framebuffer& frame, Rect area, int colour) {
  std::vector<int> rows;
  for (int y = area.top; y <= area.bottom; ++y)
    if (CountColour(frame, {area.left, y, area.right, y}, colour) > 0) rows.push_back(y);
  return rows;
}

std::vector<int> ColumnsWith(const Framebuffer& frame, Rect area, int colour) {
  std::vector<int> columns;
  for (int x = area.left; x <= area.right; ++x)
    if (CountColour(frame, {x, area.top, x, area.bottom}, colour) > 0) columns.push_back(x);
  return columns;
}

std::string Difference(const Framebuffer& a, const Framebuffer& b, Rect area) {
  int count = 0;
  std::string first;
  for (int y = area.top; y <= area.bottom; ++y)
    for (int x = area.left; x <= area.right; ++x)
      if (At(a, x, y) != At(b, x, y)) {
        if (count++ == 0)
          first = "first at (" + std::to_string(x) + ", " + std::to_string(y) +
                  "): " + std::to_string(At(a, x, y)) + " vs " + std::to_string(At(b, x, y));
      }
  if (count == 0) return "";
  return std::to_string(count) + " pixels differ, " + first;
}

}  // namespace ebsim::session
