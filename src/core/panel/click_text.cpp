/*
 * Turns a surface click into a text that can travel among key texts, and back: the point (12, 34)
 * becomes the mark followed by "12,34". Reading is strict, so a text that departs from this form
 * gives nullopt.
 */
#include "core/panel/click_text.h"

#include <charconv>

namespace ebsim {
namespace {

// A byte 0 (as an extended key starts) and a tag no scan code follows.
constexpr std::string_view kClickMark{"\0click:", 7};

[[nodiscard]] std::optional<std::int16_t> ReadCoordinate(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits: "12a" stops early and fails. The upper bound keeps the
  // narrowing cast exact.
  if (error != std::errc{} || end != text.data() + text.size() || text.empty() || value < 0 ||
      value > 32767)
    return std::nullopt;
  return static_cast<std::int16_t>(value);
}

}  // namespace

std::string ClickText(SurfacePoint point) {
  return std::string(kClickMark) + std::to_string(point.x) + "," + std::to_string(point.y);
}

std::optional<SurfacePoint> ClickFromText(std::string_view text) {
  if (text.substr(0, kClickMark.size()) != kClickMark) return std::nullopt;
  text.remove_prefix(kClickMark.size());
  // Splits at the first comma; in "1,2,3" the rest, "2,3", then fails as a coordinate.
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto x = ReadCoordinate(text.substr(0, comma));
  const auto y = ReadCoordinate(text.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return SurfacePoint{*x, *y};
}

}  // namespace ebsim
