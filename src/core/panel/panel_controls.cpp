/*
 * Finds the runs' screen controls in the constant table kPanelControls, by key or by click, and
 * draws the buttons of screens with their own lists. For an acting control, KeyClick gives a pixel
 * that HitTest resolves back to it. Nothing here keeps state.
 */
#include "core/panel/panel_controls.h"

#include "core/assertion.h"
#include "core/toolkit/buttons.h"

namespace ebsim {

std::string_view CaptionText(const UiTexts& texts, const Caption& caption) {
  return caption.textIndex == 0 ? caption.text : std::string_view(texts.T(caption.textIndex));
}

const PanelControl* FindKey(std::string_view keyText) {
  // Controls without a key store "", so an empty text would otherwise match the "-a-" button.
  if (keyText.empty()) return nullptr;
  for (const PanelControl& control : kPanelControls) {
    if (control.key == keyText) return &control;
  }
  return nullptr;
}

const PanelControl& ControlOfKey(std::string_view keyText) {
  const PanelControl* control = FindKey(keyText);
  EBSIM_ASSERT(control != nullptr, "a key of the panel's table");
  return *control;
}

std::int16_t TargetTop(const PanelControl& control) { return static_cast<std::int16_t>(control.y); }

std::int16_t TargetBottom(const PanelControl& control) {
  // For "t" this is 269 + 15 + 3 = 287, the top row of the wide bar, which HitTest passes over as
  // kNone.
  return static_cast<std::int16_t>(control.y + control.height +
                                   static_cast<float>(control.reachBelow));
}

const PanelControl* HitTest(std::int16_t x, std::int16_t y) {
  for (const PanelControl& control : kPanelControls) {
    if (control.action == ActionKind::kNone) continue;
    // Both bounds are exclusive: 521 to 566 is left, 571 to 614 right, and 567 to 570 reaches
    // neither.
    if (x <= control.column.after || x >= control.column.before) continue;
    if (y >= TargetTop(control) && y <= TargetBottom(control)) return &control;
  }
  return nullptr;
}

VirtualClick KeyClick(const PanelControl& control) {
  return {static_cast<std::int16_t>(control.column.after + 2), TargetTop(control), 1};
}

void DrawScreenControls(Graphics& graphics, const ScreenTexts& texts, const ScreenControl* controls,
                        std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    const ScreenRect& r = controls[k].button;
    DrawButtonUp(graphics, static_cast<float>(r.left), static_cast<float>(r.top),
                 static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top),
                 texts(controls[k].caption), controls[k].captionColour);
  }
}

}  // namespace ebsim
