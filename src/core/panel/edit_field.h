#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/platform.h"
#include "core/raster/graphics.h"

namespace ebsim {

// The box of an entry field in screen pixels (width and height as right minus
// left and bottom minus top).
struct FieldBox {
  float x, y, width, height;
};

// The blocking line editor of the panel. Reads keys with ReadKey until Enter
// (13); Backspace (8) takes back the last character; every other character is
// appended as it is, without limit. The box is laid out as visibleChars + 2
// slots: a margin slot, visibleChars slots showing the last characters typed,
// and a margin slot. An underline cursor marks the next slot, or the last
// visible one while the window is full. The caller clears the box to
// backColour first; the typed text stays drawn in inkColour on return.
// Returns everything typed before the Enter. `typedChanged`, when set, is told the text at the
// start and after every key but Enter (another screen shows the field too).
[[nodiscard]] std::string EditField(
    Graphics& graphics, Platform& platform, const FieldBox& box, float visibleChars,
    PaletteIndex inkColour, PaletteIndex backColour,
    const std::function<void(const std::string&)>& typedChanged = {});

// The value of a text typed into an entry field: TextToNumber, with a comma
// taken as the decimal point ("0,2" is 0.2, as a class used to the comma
// types it) when no point comes before it. Only the first comma counts; what
// follows a second one is not read, as after any other character.
[[nodiscard]] float EnteredNumber(std::string_view typed);

}  // namespace ebsim
