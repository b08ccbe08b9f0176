#include "core/panel/edit_field.h"

#include <algorithm>

#include "core/assertion.h"
#include "core/numbers/checked_convert.h"
#include "core/numbers/number_text.h"
#include "core/text/stroke_font.h"

namespace ebsim {

namespace {

constexpr char kEnter = 13;
constexpr char kBackspace = 8;

// The geometry and colours of one edit; slotWidth is the variable the stroke
// font's width rule may raise to 4, and the underlines follow it.
class Field {
 public:
  Field(Graphics& graphics, const FieldBox& box, float visibleChars, PaletteIndex inkColour,
        PaletteIndex backColour)
      : graphics_(graphics),
        box_(box),
        visible_(visibleChars),
        visibleCount_(static_cast<std::size_t>(
            std::max(0LL, RoundHalfEven(visibleChars, 0, 1LL << 20).value_or(0)))),
        ink_(inkColour),
        back_(backColour),
        slotWidth_(static_cast<float>(static_cast<long double>(box.width) /
                                      (static_cast<long double>(visibleChars) + 2))),
        charHeight_(static_cast<float>(0.75L * box.height)),
        textTop_(static_cast<float>(box.y + 0.125L * box.height)),
        cursorY_(static_cast<float>(box.y + static_cast<long double>(0.99) * box.height)) {}

  // Whether count characters fill the visible window.
  [[nodiscard]] bool Full(std::size_t count) const {
    return static_cast<long double>(count) >= visible_;
  }

  void Underline(long double slot, PaletteIndex colour) {
    const long double x = box_.x;
    const long double s = slotWidth_;
    graphics_.DrawLine(static_cast<float>(x + slot * s), cursorY_,
                       static_cast<float>(x + (slot + 1) * s), cursorY_, colour);
  }

  void UnderlineLastVisible(PaletteIndex colour) { Underline(visible_, colour); }

  // The last visibleChars characters among the first `count` of text, drawn
  // from slot 1 on.
  void DrawWindow(const std::string& text, std::size_t count, PaletteIndex colour) {
    const std::size_t end = std::min(count, text.size());
    const std::size_t start = end > visibleCount_ ? end - visibleCount_ : 0;
    const float left = static_cast<float>(static_cast<long double>(box_.x) + slotWidth_);
    DrawText(graphics_, left, textTop_, slotWidth_, charHeight_, colour,
             std::string_view(text).substr(start, end - start), "DD");
  }

  [[nodiscard]] PaletteIndex ink() const { return ink_; }
  [[nodiscard]] PaletteIndex back() const { return back_; }

 private:
  Graphics& graphics_;
  FieldBox box_;
  float visible_;
  std::size_t visibleCount_;
  PaletteIndex ink_, back_;
  float slotWidth_;
  float charHeight_;
  float textTop_;
  float cursorY_;
};

// The picture after text changed to `count` characters.
void Redraw(Field& field, const std::string& text) {
  const std::size_t count = text.size();
  if (field.Full(count)) {
    field.DrawWindow(text, count - 1, field.back());
    field.DrawWindow(text, count, field.ink());
    field.UnderlineLastVisible(field.ink());
    return;
  }
  field.DrawWindow(text, count, field.ink());
  field.Underline(static_cast<long double>(count), field.back());
  field.Underline(static_cast<long double>(count) + 1, field.ink());
}

void TakeBack(Field& field, std::string& text) {
  const std::size_t count = text.size();
  if (!field.Full(count)) field.Underline(static_cast<long double>(count) + 1, field.back());
  field.DrawWindow(text, count, field.back());
  if (!text.empty()) text.pop_back();
  Redraw(field, text);
}

// Tells the platform that an entry field is open for as long as it lives.
class OpenField {
 public:
  explicit OpenField(Platform& platform) : platform_(platform) {
    platform_.EntryFieldOpen(/*open=*/true);
  }
  ~OpenField() { platform_.EntryFieldOpen(/*open=*/false); }
  OpenField(const OpenField&) = delete;
  OpenField& operator=(const OpenField&) = delete;

 private:
  Platform& platform_;
};

}  // namespace

std::string EditField(Graphics& graphics, Platform& platform, const FieldBox& box,
                      float visibleChars, PaletteIndex inkColour, PaletteIndex backColour,
                      const std::function<void(const std::string&)>& typedChanged) {
  // A full window redraws from its last character but one, so it holds one at least.
  EBSIM_ASSERT(visibleChars >= 1, "an entry field shows one character at least");
  Field field(graphics, box, visibleChars, inkColour, backColour);
  std::string text;
  field.Underline(1, field.ink());
  const OpenField open(platform);
  if (typedChanged) typedChanged(text);
  for (;;) {
    const char key = platform.ReadKey();
    if (key == kEnter) {
      field.UnderlineLastVisible(field.back());
      field.Underline(static_cast<long double>(text.size()) + 1, field.back());
      return text;
    }
    if (key == kBackspace) {
      TakeBack(field, text);
      if (typedChanged) typedChanged(text);
      continue;
    }
    text.push_back(key);
    Redraw(field, text);
    if (typedChanged) typedChanged(text);
  }
}

float EnteredNumber(std::string_view typed) {
  std::string text(typed);
  const std::size_t comma = text.find(',');
  if (comma != std::string::npos && text.find('.') > comma) text[comma] = '.';
  return TextToNumber(text);
}

}  // namespace ebsim
