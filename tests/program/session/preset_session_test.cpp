// Presets of real stars: each types the same values as its keys typed by
// hand, --list-presets prints them, unknown names and broken files end with
// their statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <utility>

#include "app/presets.h"
#include "program/session/session_checks.h"
#include "services/png_file.h"
#include "support/same_frame.h"
#include "support/scratch_folder.h"

namespace ebsim::session {
namespace {

[[nodiscard]] bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The published values, as the presets are meant to type them: period,
// e, w, i, r1, r2, l1, l2; q is 200 for all.
struct StarValues {
  const char* name;
  const char* t;
  const char* e;
  const char* w;
  const char* i;
  const char* r1;
  const char* r2;
  const char* l1;
  const char* l2;
};

constexpr StarValues kStars[] = {
    {"algol", "2.867328", "0", "0", "82.47", "0.2102", "0.2512", "0.939", "0.061"},
    {"cm-dra", "1.2683892", "0.00526", "108.06", "89.5514", "0.06717", "0.06347", "0.5313",
     "0.4687"},
    {"ai-phe", "24.592483", "0.1821", "110.73", "88.502", "0.0383", "0.0609", "0.50", "0.50"},
    {"di-her", "10.550164", "0.489", "330.2", "89.3", "0.0620", "0.0574", "0.596", "0.404"},
    {"beta-aur", "3.96004", "0", "0", "76.0", "0.1568", "0.1489", "0.524", "0.476"},
    {"yz-cas", "4.4672", "0", "0", "88.332", "0.1445", "0.0762", "0.915", "0.085"},
    {"zeta-aur", "972.162", "0.3973", "328.9", "87.0", "0.1635", "0.0050", "0.802", "0.198"},
    {"zeta-phe", "1.6697739", "0.0116", "307", "89.14", "0.2572", "0.1710", "0.763", "0.237"},
    {"rr-lyn", "9.9465911", "0.07808", "181.17", "87.46", "0.08720", "0.05486", "0.7586", "0.2414"},
    {"cw-eri", "2.7284203", "0.01310", "292.53", "86.381", "0.17997", "0.12665", "0.6881",
     "0.3119"},
    {"it-cas", "3.8966513", "0.08879", "335.64", "89.679", "0.10798", "0.10737", "0.5012",
     "0.4988"},
    {"an-cam", "20.999147", "0.46763", "14.97", "89.213", "0.04792", "0.05873", "0.4431", "0.5569"},
};

// The values typed by hand, in another order than the preset's.
[[nodiscard]] std::string TypedKeys(const StarValues& star) {
  std::string keys;
  const std::pair<const char*, const char*> entries[] = {
      {"t", star.t},  {"e", star.e},  {"w", star.w},  {"i", star.i},  {"q", "200"},
      {"R", star.r1}, {"r", star.r2}, {"L", star.l1}, {"l", star.l2},
  };
  for (const auto& [key, value] : entries) keys += std::string(key) + value + "\\r";
  return keys;
}

TEST(PresetSession, EachPresetDrawsWhatItsPublishedValuesTypedAsKeysDraw) {
  const auto presets = ReadPresets(ShippedDataFolder() + "/" + kPresetsFileName);
  ASSERT_EQ(presets.size(), std::size(kStars));
  const ScratchFolder folder("preset-session");
  for (const StarValues& star : kStars) {
    SCOPED_TRACE(star.name);
    const std::string byPreset = folder.Path(std::string(star.name) + "-preset.png");
    const std::string byKeys = folder.Path(std::string(star.name) + "-keys.png");
    // A run after the values, and a script after the preset: the preset comes first.
    const Session a = RunProgram({"--headless", "-C", ShippedDataFolder(), "--preset", star.name,
                                  "--keys", "3", "--screenshot", byPreset});
    ASSERT_EQ(a.status, 0) << a.err;
    const Session b = RunProgram({"--headless", "-C", ShippedDataFolder(), "--keys",
                                  TypedKeys(star) + "3", "--screenshot", byKeys});
    ASSERT_EQ(b.status, 0) << b.err;
    const auto presetFrame = ReadPng(byPreset), keysFrame = ReadPng(byKeys);
    ASSERT_TRUE(presetFrame && keysFrame);
    // The legend and the entry fields show the texts as typed ("0.2102" or
    // ".2102"); the four views show the values.
    for (const Rect view : {kSeparationPlot, kLightCurvePlot, kSkyView, kEclipseView})
      EXPECT_EQ(Difference(*presetFrame, *keysFrame, view), "");
    EXPECT_GT(CountColour(*presetFrame, kLightCurvePlot, 2), 0) << "the run was drawn";
  }
}

TEST(PresetSession, ListPresetsPrintsNamesAndDescriptionsInTheLanguageChosen) {
  const Session english = RunProgram({"-C", ShippedDataFolder(), "--list-presets"});
  EXPECT_EQ(english.status, 0) << english.err;
  EXPECT_TRUE(Contains(english.out, "algol     Algol (beta Persei)")) << english.out;
  EXPECT_TRUE(Contains(english.out, "zeta-phe  zeta Phoenicis")) << english.out;
  // A preset with a table of observations says which; one without, nothing.
  const auto lineOf = [&](const std::string& name) {
    const std::size_t at = english.out.find("\n" + name + " ");
    if (at == std::string::npos) return std::string();
    return english.out.substr(at + 1, english.out.find('\n', at + 1) - at - 1);
  };
  for (const char* name : {"cm-dra", "rr-lyn", "cw-eri", "it-cas", "an-cam"})
    EXPECT_TRUE(Contains(lineOf(name), "  (observations: " + std::string(name) + ")  (from "))
        << lineOf(name);
  EXPECT_FALSE(Contains(english.out.substr(0, english.out.find('\n')), "observations"));
  EXPECT_FALSE(Contains(lineOf("zeta-phe"), "observations")) << lineOf("zeta-phe");
  const Session german = RunProgram({"-C", ShippedDataFolder(), "--lang", "de", "--list-presets"});
  EXPECT_EQ(german.status, 0) << german.err;
  EXPECT_TRUE(Contains(german.out, "der Klassiker")) << german.out;
  EXPECT_EQ(german.err, "");
}

// The user's presets file ($XDG_DATA_HOME/ebsim/presets.txt) comes after the
// data folder's: its names replace the shipped ones and add its own, both for
// --list-presets, which names each preset's file, and for --preset.
TEST(PresetSession, TheUsersPresetsReplaceAndAddToTheShippedOnes) {
  const ScratchFolder folder("user-presets");
  const std::string user = folder.Write(
      "share/ebsim/presets.txt", "algol, \"our Algol\", R.3\\r\nmine, \"my star\", i75\\r\n");
  ProcessSetup setup;
  setup.environment["XDG_DATA_HOME"] = (folder.path() / "share").string();
  const Session list = RunProgram({"-C", ShippedDataFolder(), "--list-presets"}, 120, setup);
  EXPECT_EQ(list.status, 0) << list.err;
  const std::string shipped =
      (std::filesystem::path(ShippedDataFolder()) / kPresetsFileName).lexically_normal().string();
  EXPECT_TRUE(Contains(list.out, "algol     our Algol  (from " + user + ")\n")) << list.out;
  EXPECT_TRUE(Contains(list.out, "zeta-phe  zeta Phoenicis")) << list.out;
  EXPECT_TRUE(Contains(list.out, "(from " + shipped + ")\n")) << list.out;
  EXPECT_TRUE(Contains(list.out, "mine      my star  (from " + user + ")\n")) << list.out;

  const std::string byPreset = folder.Path("preset.png"), byKeys = folder.Path("keys.png");
  const Session a = RunProgram({"--headless", "-C", ShippedDataFolder(), "--preset", "mine",
                                "--keys", "3", "--screenshot", byPreset},
                               120, setup);
  const Session b = RunProgram(
      {"--headless", "-C", ShippedDataFolder(), "--keys", "i75\\r3", "--screenshot", byKeys});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  const auto presetFrame = ReadPng(byPreset), keysFrame = ReadPng(byKeys);
  ASSERT_TRUE(presetFrame && keysFrame);
  EXPECT_TRUE(SameFrame(*presetFrame, *keysFrame));
}

TEST(PresetSession, AnUnknownNameIsAUsageErrorThatListsTheNames) {
  const ScratchFolder folder("unknown-preset");
  const Session s = RunProgram({"--headless", "-C", ShippedDataFolder(), "--preset", "vega",
                                "--export", folder.Path("runs.csv")});
  EXPECT_EQ(s.status, 2);
  EXPECT_FALSE(std::filesystem::exists(folder.Path("runs.csv"))) << "nothing was begun";
  EXPECT_TRUE(Contains(s.err, "no preset 'vega'")) << s.err;
  EXPECT_TRUE(Contains(s.err, "algol, cm-dra, ai-phe")) << s.err;
}

TEST(PresetSession, ABrokenPresetsFileEndsWithItsErrorNotACrash) {
  const ScratchFolder folder("broken-presets");
  (void)folder.Write("Config.ecl", "texts.txt\nhelp.txt\n");
  (void)folder.Write("texts.txt", "A\nB\nC\nD\nE\nF\nG\nH\nI\n");
  (void)folder.Write("help.txt", "help\n");
  (void)folder.Write("presets.txt", "runs, \"starts a run\", i90\\r3\n");
  const Session bad = RunProgram({"--headless", "-C", folder.path().string(), "--preset", "runs"});
  EXPECT_EQ(bad.status, 5) << bad.err;
  EXPECT_TRUE(Contains(bad.err, "ebsim: error 5: ")) << bad.err;
  EXPECT_TRUE(Contains(bad.err, "opens no entry")) << bad.err;
  (void)folder.Write("presets.txt", "short, \"no keys\"\n");
  const Session cut = RunProgram({"-C", folder.path().string(), "--list-presets"});
  EXPECT_EQ(cut.status, 62) << cut.err;
  std::filesystem::remove(folder.path() / "presets.txt");
  const Session none = RunProgram({"--headless", "-C", folder.path().string(), "--preset", "x"});
  EXPECT_EQ(none.status, 53) << none.err;
}

}  // namespace
}  // namespace ebsim::session
