#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ebsim {

// A click of the pointer (or a tap) on the surface, in surface pixels.
struct SurfacePoint {
  std::int16_t x = 0, y = 0;
};

// A click travels in the platform's key queue as a key text of its own, so
// that clicks and keys are taken in the order they came, and a click made
// while a run draws waits behind the keys typed before it. A key text is one
// or two characters; a click text is longer and starts with a byte 0, so no
// key text is ever taken for one.
//
// The command loop turns a click text into the VirtualClick; everything that
// reads keys for another purpose (an entry field, the help) passes over click
// texts, since a click does nothing there.
//
// x from 0 to 639, y from 0 to 479 (checked by the callers that make clicks
// from outside positions: the key script, the window).
[[nodiscard]] std::string ClickText(SurfacePoint point);

// The position of a click text; nullopt for every other text.
[[nodiscard]] std::optional<SurfacePoint> ClickFromText(std::string_view text);

[[nodiscard]] inline bool IsClickText(std::string_view text) {
  return ClickFromText(text).has_value();
}

}  // namespace ebsim
