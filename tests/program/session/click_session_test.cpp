// Clicks on the control panel, given as \mX,Y; in headless key scripts: each
// click region's corners act as the key of its button, one pixel beyond each
// corner nothing happens. The sessions run in this process on the headless
// platform, from the key script to the framebuffer.
#include <gtest/gtest.h>

#include <string>

#include "app/key_script.h"
#include "core/panel/panel_controls.h"
#include "core/panel/run_simulator.h"
#include "core/program_error.h"
#include "core/simulation/simulator.h"
#include "frontends/headless/headless_platform.h"
#include "program/session/session_checks.h"
#include "support/same_frame.h"

namespace ebsim::session {
namespace {

// The frame the headless platform leaves for the key script.
[[nodiscard]] Framebuffer FrameOf(const std::string& script) {
  HeadlessPlatform platform(ParseKeyScript(script));
  const auto sim = std::make_unique<Simulator>();
  sim->AttachPlatform(platform);
  sim->texts.entries = {"Period", "Light", "Separation", "Exit",  "Clear",
                        "Binary", "by",    "Set",        "a=HELP"};
  sim->helpFileName = "help.txt";
  try {
    (void)RunSimulator(*sim);
  } catch (const ScriptEnded&) {
  }
  return sim->graphics.pixels();
}

[[nodiscard]] std::string Click(int x, int y) {
  return "\\m" + std::to_string(x) + "," + std::to_string(y) + ";";
}

// What follows the key of a region so that its action shows on the screen.
struct RegionKeys {
  const char* before;  // typed first
  const char* key;     // the key of the button
  const char* after;   // typed after it
};

constexpr RegionKeys kRegionKeys[] = {
    {"", "R", ".3\\r"}, {"", "r", ".2\\r"}, {"", "t", "9\\r"},   {"", "L", "3\\r"},
    {"", "l", "4\\r"},  {"", "q", "9\\r"},  {"", "w", "30\\r"},  {"", "i", "60\\r"},
    {"", "o", "20\\r"}, {"", "e", ".5\\r"}, {"q9\\r3", "c", ""}, {"", "s", "q9\\r3"},
    {"q9\\r", "1", ""}, {"q9\\r", "2", ""}, {"q9\\r", "3", ""},  {"q9\\r", "4", ""},
    {"q9\\r", "5", ""}, {"q9\\r", "6", ""}, {"q9\\r", "7", ""},  {"q9\\r", "8", ""},
};

[[nodiscard]] const RegionKeys* KeysOf(const PanelControl& control) {
  for (const RegionKeys& keys : kRegionKeys)
    if (keys.key == control.key) return &keys;
  return nullptr;
}

TEST(ClickSession, EveryRegionsCornersActAsItsKeyAndThePixelsBeyondDoNothing) {
  int regionsChecked = 0;
  for (const PanelControl& control : kPanelControls) {
    if (control.action == ActionKind::kNone) continue;
    const RegionKeys* keys = KeysOf(control);
    if (keys == nullptr) continue;  // the caption button opens the help: below
    ++regionsChecked;
    const int left = control.column.after + 1, right = control.column.before - 1;
    const int top = TargetTop(control), bottom = TargetBottom(control);
    const std::string before = keys->before, after = keys->after;
    const Framebuffer byKey = FrameOf(before + keys->key + after);
    const Framebuffer untouched = FrameOf(before + after);
    ASSERT_NE(byKey, untouched) << keys->key << " must change the screen for the test to mean much";
    for (const int x : {left, right}) {
      for (const int y : {top, bottom}) {
        SCOPED_TRACE(std::string("key ") + keys->key + " corner " + std::to_string(x) + "," +
                     std::to_string(y));
        EXPECT_TRUE(SameFrame(FrameOf(before + Click(x, y) + after), byKey));
        const int outsideX = x == left ? x - 1 : x + 1, outsideY = y == top ? y - 1 : y + 1;
        EXPECT_TRUE(SameFrame(FrameOf(before + Click(outsideX, outsideY) + after), untouched));
      }
    }
  }
  EXPECT_EQ(regionsChecked, 20);
}

TEST(ClickSession, ClicksInAnEntryFieldDoNothing) {
  EXPECT_EQ(FrameOf("R.3\\m530,343;\\m590,305;\\r"), FrameOf("R.3\\r"));
  EXPECT_EQ(FrameOf("e\\m530,343;.5\\r"), FrameOf("e.5\\r"));
}

TEST(ClickSession, ClicksWaitBehindKeysInTheOrderGiven) {
  // Typed while the first run draws, they are taken after it, in order.
  EXPECT_EQ(FrameOf("q9\\r3\\m530,353;\\m530,305;\\m530,333;"), FrameOf("q9\\r34c2"));
}

TEST(ClickSession, ClickOnTheCaptionButtonShowsTheHelpAsTheHelpKeyDoes) {
  const Session byClick = RunHeadless(Click(571, 269) + " ");
  const Session byKey = RunHeadless("a ");
  ASSERT_EQ(byClick.status, 0) << byClick.err;
  ASSERT_EQ(byKey.status, 0) << byKey.err;
  EXPECT_NE(byKey.log, "");
  EXPECT_EQ(byClick.log, byKey.log);
  ASSERT_TRUE(byClick.screen && byKey.screen);
  EXPECT_TRUE(SameFrame(*byClick.screen, *byKey.screen));
}

TEST(ClickSession, MalformedClickEscapeIsAUsageError) {
  const Session s = RunHeadless("3\\m600,500;");
  EXPECT_EQ(s.status, 2);
  EXPECT_NE(s.err.find("\\m needs a click position"), std::string::npos) << s.err;
}

}  // namespace
}  // namespace ebsim::session
