/*
 * Checks a set of named screen texts: calling the object with a name and values fills the numbered
 * marks, and Set replaces one text by name. Replacements belong to the object, so each test starts
 * from a new one.
 */
#include "core/simulation/screen_texts.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace ebsim {
namespace {

TEST(ScreenTexts, FillsItsMarksInOrderAndLeavesThoseWithoutAValue) {
  ScreenTexts texts;
  ASSERT_TRUE(texts.Set("run-fit", "{2} AT {1}, {1} AGAIN, {3} AND {X} {}"));
  const struct {
    std::initializer_list<std::string_view> values;
    const char* text;
  } cases[] = {
      {{"A", "B", "C"}, "B AT A, A AGAIN, C AND {X} {}"},
      {{"A"}, "{2} AT A, A AGAIN, {3} AND {X} {}"},
      {{}, "{2} AT {1}, {1} AGAIN, {3} AND {X} {}"},
      // A value holding a mark is not filled again.
      {{"{2}", "B"}, "B AT {2}, {2} AGAIN, {3} AND {X} {}"},
  };
  for (const auto& c : cases) EXPECT_EQ(texts("run-fit", c.values), c.text);
}

TEST(ScreenTexts, AreEnglishUntilALanguageNamesThemAndKnowNoOtherNames) {
  ScreenTexts texts;
  EXPECT_EQ(texts("runs-fit", {"0.0123"}), "FIT 0.0123");
  EXPECT_TRUE(texts.Set("runs-fit", "ECART {1}"));
  EXPECT_EQ(texts("runs-fit", {"0.0123"}), "ECART 0.0123");
  // A new object still answers in English, so Set changes only the object it is called on.
  EXPECT_EQ(ScreenTexts()("runs-fit", {"0.0123"}), "FIT 0.0123");
  EXPECT_FALSE(texts.Set("no-such-text", "X"));
  // Set refuses an unknown name by returning false, while asking for its text throws.
  EXPECT_THROW(static_cast<void>(texts("no-such-text")), std::logic_error);
  // Every name once.
  std::set<std::string_view> names;
  for (const auto& [name, text] : ScreenTexts::English())
    EXPECT_TRUE(names.insert(name).second) << name;
}

}  // namespace
}  // namespace ebsim
