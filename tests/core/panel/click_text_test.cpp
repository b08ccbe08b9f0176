#include "core/panel/click_text.h"

#include <gtest/gtest.h>

#include <string>

namespace ebsim {
namespace {

TEST(ClickText, GivesBackItsPosition) {
  for (const SurfacePoint point :
       {SurfacePoint{0, 0}, SurfacePoint{522, 343}, SurfacePoint{639, 479}}) {
    const auto back = ClickFromText(ClickText(point));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->x, point.x);
    EXPECT_EQ(back->y, point.y);
  }
}

TEST(ClickText, IsNeverAKeyText) {
  const std::string click = ClickText({522, 343});
  EXPECT_GT(click.size(), 2u) << "key texts are one or two characters";
  for (const std::string& text :
       {std::string("3"), std::string("\0H", 2), std::string(""), std::string("\0click:", 7),
        std::string("\0click:5", 8), std::string("\0click:5,", 9), std::string("\0click:,5", 9),
        std::string("\0click:5,6x", 11), std::string("click:5,6")}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(IsClickText(text));
  }
}

}  // namespace
}  // namespace ebsim
