#include "app/presets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/program_error.h"
#include "support/fixture_data.h"
#include "support/scratch_folder.h"

namespace ebsim {
namespace {

namespace fs = std::filesystem;

[[nodiscard]] std::string Shipped(const std::string& path) {
  return ShippedDataFolder() + "/" + path;
}

[[nodiscard]] int ErrorOf(const std::string& fileName, std::string* message = nullptr) {
  try {
    (void)ReadPresets(fileName);
  } catch (const ProgramError& error) {
    if (message != nullptr) *message = error.what();
    return error.code();
  }
  return 0;
}

TEST(ReadPresets, ShipsTheTwelveStarsInEveryLanguageWithTheSameKeysAndTables) {
  const auto english = ReadPresets(Shipped(kPresetsFileName));
  const auto german = ReadPresets(Shipped(std::string("de/") + kPresetsFileName));
  EXPECT_EQ(PresetNames(english),
            "algol, cm-dra, ai-phe, di-her, beta-aur, yz-cas, zeta-aur, zeta-phe, rr-lyn, "
            "cw-eri, it-cas, an-cam");
  ASSERT_EQ(german.size(), english.size());
  for (std::size_t k = 0; k < english.size(); ++k) {
    EXPECT_EQ(german[k].name, english[k].name);
    EXPECT_EQ(german[k].keys, english[k].keys) << english[k].name;
    EXPECT_EQ(german[k].observed, english[k].observed) << english[k].name;
    EXPECT_NE(german[k].description, english[k].description) << english[k].name;
  }
  const Preset* algol = FindPreset(english, "algol");
  ASSERT_NE(algol, nullptr);
  EXPECT_EQ(algol->description,
            "Algol (beta Persei): B8 V + K0 IV, the classic; V band, source not recorded");
  EXPECT_EQ(algol->observed, "") << "Algol has no shipped table";
  const Preset* cmDra = FindPreset(english, "cm-dra");
  ASSERT_NE(cmDra, nullptr);
  EXPECT_EQ(cmDra->observed, "cm-dra");
  EXPECT_EQ(algol->keys,
            "R.2102\\rr.2512\\rL.939\\rl.061\\rt2.867328\\re0\\rw0\\ri82.47\\rq200\\r");
  EXPECT_EQ(FindPreset(english, "Algol"), nullptr) << "the case counts";
}

TEST(CheckPreset, AcceptsEntriesOnlyAndNamesEveryOtherFault) {
  const struct {
    const char* name;
    const char* keys;
    bool good;
  } cases[] = {
      {"ok", "R.2\\rr.1\\ri90\\r", true},
      {"ok", "", true},
      {"ok", "e0\\r", true},
      {"ok", "e.99\\r", true},
      {"ok", "q\\r", true},  // an empty value is an entry too
      {"run", "R.2\\r3", false},
      {"clear", "c", false},
      {"exit", "s", false},
      {"help", "a", false},
      {"open", "R.2", false},     // the field is left open
      {"bad-e", "e1\\r", false},  // the field would open again
      {"bad-e2", "e-.5\\ri90\\r", false},
      // The eccentricity as the field takes it, Backspace taking back a character.
      {"bad-e3", "e.5\\b\\b9\\r", false},
      {"ok", "e9\\b.5\\r", true},
      {"ok", "e\\b\\b.5\\r", true},
      {"extended", "R\\x00H\\r", false},
      {"click", "\\m530,343;", false},
      {"escape", "R\\q\\r", false},
      {"bad name", "R.2\\r", false},
      {"", "R.2\\r", false},
      {"x/y", "R.2\\r", false},
  };
  for (const auto& c : cases) {
    const std::string fault = CheckPreset({c.name, "description", c.keys, "", ""});
    EXPECT_EQ(fault.empty(), c.good) << c.name << " " << c.keys << ": " << fault;
  }
}

TEST(ReadPresets, ABrokenFileIsAnErrorThatNamesTheFault) {
  const ScratchFolder folder("presets");
  std::string message;
  EXPECT_EQ(ErrorOf(folder.Write("short.txt", "algol, \"Algol\"\n"), &message), 62) << message;
  EXPECT_EQ(
      ErrorOf(folder.Write("run.txt", "a1, \"one\", R.2\\r\nb2, \"two\", R.2\\r3\n"), &message), 5);
  EXPECT_NE(message.find("preset 2 ('b2')"), std::string::npos) << message;
  EXPECT_EQ(
      ErrorOf(folder.Write("twice.txt", "a1, \"one\", R.2\\r\na1, \"two\", r.2\\r\n"), &message),
      5);
  EXPECT_NE(message.find("given twice"), std::string::npos) << message;
  EXPECT_EQ(ErrorOf(folder.Path("absent.txt")), 53);
  EXPECT_EQ(ErrorOf(folder.Write("empty.txt", "")), 0) << "no presets is no fault";
  EXPECT_EQ(ErrorOf(folder.Write("crlf.txt", "a1, \"one\", R.2\\r\r\nb2, \"two\", r.1\\r\r\n")), 0);
  // A fourth field on the keys' line names a table; it must be a plain name,
  // and a fifth is no part of any preset.
  EXPECT_EQ(ErrorOf(folder.Write("path.txt", "a1, \"one\", R.2\\r, ../secret\n"), &message), 5);
  EXPECT_NE(message.find("not a plain name"), std::string::npos) << message;
  EXPECT_EQ(ErrorOf(folder.Write("five.txt", "a1, \"one\", R.2\\r, t1, t2\n"), &message), 5);
  EXPECT_NE(message.find("more than four fields"), std::string::npos) << message;
}

TEST(ReadPresets, ATableNamedOnTheLineOfTheKeysBelongsToThatPresetAlone) {
  const ScratchFolder folder("presets-tables");
  const auto presets = ReadPresets(folder.Write(
      "presets.txt",
      "a1, \"one\", R.2\\r, star-a\nb2, \"two\", r.1\\r\nc3, \"three\"\n i9\\r,c_3\n"));
  ASSERT_EQ(presets.size(), 3u);
  EXPECT_EQ(presets[0].observed, "star-a");
  EXPECT_EQ(presets[1].observed, "");
  EXPECT_EQ(presets[1].keys, "r.1\\r");
  EXPECT_EQ(presets[2].observed, "c_3");
}

TEST(PresetPeriod, IsTheValueOfItsTEntry) {
  struct Case {
    const char* keys;
    std::optional<double> period;
  };
  const Case cases[] = {
      {"R.06717\\rt1.2683892\\re.00526\\r", 1.2683892},
      {"t2\\rt3.5\\r", 3.5},  // the last one typed counts
      {"R.2\\rr.1\\r", std::nullopt},
      {"t0\\r", std::nullopt},
      {"t-1\\r", std::nullopt},
  };
  for (const Case& c : cases) {
    Preset preset;
    preset.keys = c.keys;
    EXPECT_EQ(PresetPeriod(preset), c.period) << c.keys;
  }
}

TEST(PresetListText, LinesTheDescriptionsUpAndNamesTheirTablesAndFiles) {
  EXPECT_EQ(PresetListText({{"ab", "first", "", "", "/a.txt"},
                            {"abcd", "second", "", "star-b", "b"},
                            {"abc", "third", "", "", "b"}}),
            "ab    first  (from /a.txt)\n"
            "abcd  second  (observations: star-b)  (from b)\n"
            "abc   third  (from b)\n");
}

// The data folder's file, then the school's folder (*.txt in name order),
// then the user's file: a later name replaces an earlier one in its place.
TEST(ReadPresetPlaces, LaterPlacesReplaceNamesAndAddTheirOwn) {
  const ScratchFolder folder("preset-places");
  const std::string data =
      folder.Write("share/presets.txt", "algol, \"shipped\", R.2\\r\nvega, \"shipped\", R.3\\r\n");
  const std::string second = folder.Write("etc/presets.d/20-second.txt",
                                          "vega, \"second\", R.5\\r\nlyra, \"second\", R.6\\r\n");
  (void)folder.Write("etc/presets.d/10-first.txt",
                     "vega, \"first\", R.4\\r\nown, \"first\", R.7\\r\n");
  (void)folder.Write("etc/presets.d/notes.md", "not a presets file\n");
  (void)folder.Write("etc/presets.d/sub.txt/x.txt", "a folder is no file\n");
  const std::string user = folder.Write("home/presets.txt", "own, \"user\", R.8\\r\n");
  const fs::path school = folder.path() / "etc/presets.d";
  const fs::path nowhere = folder.path() / "none";

  const struct {
    const char* what;
    PresetPlaces places;
    const char* names;
    const char* vega;  // the description of vega
    const char* own;   // the description of own, "" for none
  } cases[] = {
      {"the data folder's alone", {data, "", ""}, "algol, vega", "shipped", ""},
      {"no school folder and no user file",
       {data, nowhere, nowhere / "p.txt"},
       "algol, vega",
       "shipped",
       ""},
      {"the school's in name order",
       {data, school, ""},
       "algol, vega, own, lyra",
       "second",
       "first"},
      {"the user's last", {data, school, user}, "algol, vega, own, lyra", "second", "user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Preset> presets = ReadPresets(c.places);
    EXPECT_EQ(PresetNames(presets), c.names);
    const Preset* vega = FindPreset(presets, "vega");
    ASSERT_NE(vega, nullptr);
    EXPECT_EQ(vega->description, c.vega);
    const Preset* own = FindPreset(presets, "own");
    EXPECT_EQ(own == nullptr ? "" : own->description, c.own);
  }
  const std::vector<Preset> all = ReadPresets(PresetPlaces{data, school, user});
  EXPECT_EQ(FindPreset(all, "algol")->source, data);
  EXPECT_EQ(FindPreset(all, "vega")->source, second);
  EXPECT_EQ(FindPreset(all, "lyra")->source, second);
  EXPECT_EQ(FindPreset(all, "own")->source, user);
  EXPECT_EQ(FindPreset(all, "vega")->keys, "R.5\\r");
}

// A file of the school or the user that is there but unusable ends the
// reading with its own error, naming it; a missing data file stays error 53.
TEST(ReadPresetPlaces, AnUnusableFileIsNamed) {
  const ScratchFolder folder("preset-places-bad");
  const std::string data = folder.Write("presets.txt", "algol, \"shipped\", R.2\\r\n");
  const std::string bad = folder.Write("school/bad.txt", "runs, \"starts a run\", i90\\r3\n");
  const std::string cut = folder.Write("user/presets.txt", "short, \"no keys\"\n");
  fs::create_directories(folder.path() / "links");
  const fs::path dangling = folder.path() / "links/gone.txt";
  fs::create_symlink(folder.path() / "nowhere.txt", dangling);
  const struct {
    PresetPlaces places;
    int code;
    std::string named;
  } cases[] = {
      {{data, folder.path() / "school", ""}, 5, bad},
      {{data, "", cut}, 62, ""},
      {{folder.path() / "no.txt", "", ""}, 53, ""},
      {{data, folder.path() / "links", ""}, 53, dangling.string()},
  };
  for (const auto& c : cases) {
    int code = 0;
    std::string message;
    try {
      (void)ReadPresets(c.places);
    } catch (const ProgramError& error) {
      code = error.code();
      message = error.what();
    }
    EXPECT_EQ(code, c.code) << message;
    EXPECT_NE(message.find(c.named), std::string::npos) << message;
  }
}

TEST(UserPresetsFile, FollowsXdgDataHomeElseHome) {
  const struct {
    const char* dataHome;  // nullptr: unset
    const char* home;
    const char* file;
  } cases[] = {
      {"/srv/data", "/home/a", "/srv/data/ebsim/presets.txt"},
      {nullptr, "/home/a", "/home/a/.local/share/ebsim/presets.txt"},
      {"", "/home/a", "/home/a/.local/share/ebsim/presets.txt"},
      {"relative/dir", "/home/a", "/home/a/.local/share/ebsim/presets.txt"},
      {nullptr, nullptr, ""},
  };
  const char* savedData = std::getenv("XDG_DATA_HOME");
  const char* savedHome = std::getenv("HOME");
  const std::string keptData = savedData != nullptr ? savedData : "";
  const std::string keptHome = savedHome != nullptr ? savedHome : "";
  for (const auto& c : cases) {
    if (c.dataHome != nullptr)
      setenv("XDG_DATA_HOME", c.dataHome, 1);
    else
      unsetenv("XDG_DATA_HOME");
    if (c.home != nullptr)
      setenv("HOME", c.home, 1);
    else
      unsetenv("HOME");
    EXPECT_EQ(UserPresetsFile().string(), c.file);
  }
  if (savedData != nullptr)
    setenv("XDG_DATA_HOME", keptData.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  if (savedHome != nullptr)
    setenv("HOME", keptHome.c_str(), 1);
  else
    unsetenv("HOME");
}

}  // namespace
}  // namespace ebsim

namespace ebsim {
namespace {

TEST(PresetValues, AreWhatItsEntriesTypeAndChallengeKeysTheirPeriodAndQOnly) {
  Preset preset;
  preset.keys = "R.2\\b3\\rt2,5\\rq200\\ri80\\re.1\\rw30\\rL.7\\rl.3\\r";
  const SystemParams values = PresetValues(preset);
  EXPECT_EQ(values.r1, 0.3f);
  EXPECT_EQ(values.r1Text, " .3");
  EXPECT_EQ(values.t, 2.5f);
  EXPECT_EQ(values.iDeg, 80.0f);
  EXPECT_EQ(values.l2, 0.3f);
  EXPECT_EQ(values.r2, 0.01f);  // the default: the preset sets none
  std::string typed;
  for (const std::string& key : ChallengeKeys(preset)) typed += key;
  EXPECT_EQ(typed, "t2,5\rq200\r");
}

}  // namespace
}  // namespace ebsim
