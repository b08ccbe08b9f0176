#include "app/start_up.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/panel/layout.h"
#include "core/program_error.h"
#include "core/simulation/simulator.h"
#include "core/text/glyph_table.h"
#include "frontends/headless/headless_platform.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

namespace ebsim {
namespace {

namespace fs = std::filesystem;

using Captions = std::array<std::string, 9>;

// Makes a fresh folder the working directory for the life of the object and
// goes back (and removes the folder) afterwards.
class WorkingFolder {
 public:
  WorkingFolder() : previous_(fs::current_path()) { fs::current_path(scratch_.path()); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
  ~WorkingFolder() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
  }

  static void Write(const std::string& name, const std::string& bytes) {
    WriteWholeFile(name, bytes);
  }

 private:
  ScratchFolder scratch_{"start-up"};
  fs::path previous_;
};

// Goes into an existing folder for the life of the object.
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  ~InFolder() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
  }

 private:
  fs::path previous_;
};

const char kNineLines[] = "one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\n";
const Captions kNine = {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

struct ReadCase {
  const char* what;
  std::string config;
  std::string texts;
  Captions captions;
  std::string help;
};

TEST(ReadStartupFiles, FillsTheCaptionsAndTheHelpFileName) {
  const ReadCase cases[] = {
      {"two names on two lines", "texts.txt\nhelp.txt\n", kNineLines, kNine, "help.txt"},
      {"two names on one line with a comma", "texts.txt, help.txt\n", kNineLines, kNine,
       "help.txt"},
      {"anything after field 2 is not read", std::string("texts.txt\nhelp.txt\nmore\n\x1a") + '\0',
       kNineLines, kNine, "help.txt"},
      {"CRLF line ends", "texts.txt\r\nhelp file.txt\r\n",
       "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven\r\neight\r\nnine\r\n", kNine,
       "help file.txt"},
      {"a comma in a caption shifts the later ones",
       "texts.txt\nhelp.txt\n",
       "one, and more\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\n",
       {"one", "and more", "two", "three", "four", "five", "six", "seven", "eight"},
       "help.txt"},
      {"a quoted caption keeps its comma",
       "texts.txt\nhelp.txt\n",
       "\"one, and more\"\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\n",
       {"one, and more", "two", "three", "four", "five", "six", "seven", "eight", "nine"},
       "help.txt"},
      {"an empty CRLF line is an empty caption",
       "texts.txt\nhelp.txt\n",
       "one\r\n\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven\r\neight\r\nnine\r\n",
       {"one", "", "three", "four", "five", "six", "seven", "eight", "nine"},
       "help.txt"},
      {"lines after the ninth are ignored", "texts.txt\nhelp.txt\n",
       std::string(kNineLines) + "ten\neleven\n", kNine, "help.txt"},
      {"trailing blanks stay",
       "texts.txt\nhelp.txt\n",
       "one  \ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine \n",
       {"one  ", "two", "three", "four", "five", "six", "seven", "eight", "nine "},
       "help.txt"},
      {"the texts file in a folder", "sub/texts.txt\nsub/help.txt\n", kNineLines, kNine,
       "sub/help.txt"},
  };
  for (const ReadCase& c : cases) {
    const WorkingFolder folder;
    fs::create_directory("sub");
    WorkingFolder::Write("Config.ecl", c.config);
    WorkingFolder::Write(c.config.rfind("sub/", 0) == 0 ? "sub/texts.txt" : "texts.txt", c.texts);
    Simulator sim;
    ReadStartupFiles(sim);
    EXPECT_EQ(sim.texts.entries, c.captions) << c.what;
    EXPECT_EQ(sim.helpFileName, c.help) << c.what;
  }
}

struct FailureCase {
  const char* what;
  std::optional<std::string> config;  // no Config.ecl when empty
  std::optional<std::string> texts;   // no texts.txt when empty
  int code;
  std::string message;
};

TEST(ReadStartupFiles, EndsWithAnErrorThatNamesTheFailure) {
  const FailureCase cases[] = {
      {"no Config.ecl", std::nullopt, kNineLines, 53, "cannot open 'Config.ecl': file not found"},
      {"empty Config.ecl", "", kNineLines, 62,
       "cannot read field 1 of 'Config.ecl': input past end of file"},
      {"one name only", "texts.txt\n", kNineLines, 62,
       "cannot read field 2 of 'Config.ecl': input past end of file"},
      {"no texts file", "texts.txt\nhelp.txt\n", std::nullopt, 53,
       "cannot open 'texts.txt': file not found"},
      {"texts file in a missing folder", "gone/texts.txt\nhelp.txt\n", kNineLines, 76,
       "cannot open 'gone/texts.txt': the folder 'gone' does not exist"},
      {"eight captions", "texts.txt\nhelp.txt\n", "1\n2\n3\n4\n5\n6\n7\n8\n", 62,
       "cannot read field 9 of 'texts.txt': input past end of file"},
      {"a Ctrl-Z after the fifth caption", "texts.txt\nhelp.txt\n",
       "1\n2\n3\n4\n5\n\x1a"
       "6\n7\n8\n9\n",
       62, "cannot read field 6 of 'texts.txt': input past end of file"},
  };
  for (const FailureCase& c : cases) {
    const WorkingFolder folder;
    if (c.config) WorkingFolder::Write("Config.ecl", *c.config);
    if (c.texts) WorkingFolder::Write("texts.txt", *c.texts);
    Simulator sim;
    sim.texts.entries = kNine;
    sim.helpFileName = "before";
    try {
      ReadStartupFiles(sim);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.code(), c.code) << c.what;
      EXPECT_EQ(std::string(error.what()), c.message) << c.what;
    }
    // nothing is taken from files that failed half-way
    EXPECT_EQ(sim.texts.entries, kNine) << c.what;
    EXPECT_EQ(sim.helpFileName, "before") << c.what;
  }
}

TEST(ReadStartupFiles, ReadsEditedFilesAgain) {
  const WorkingFolder folder;
  WorkingFolder::Write("Config.ecl", "texts.txt\nhelp.txt\n");
  WorkingFolder::Write("texts.txt", kNineLines);
  Simulator sim;
  ReadStartupFiles(sim);
  EXPECT_EQ(sim.texts.T(4), "four");
  WorkingFolder::Write("other.txt", "1\n2\n3\nFOUR\n5\n6\n7\n8\n9\n");
  WorkingFolder::Write("Config.ecl", "other.txt\nother-help.txt\n");
  ReadStartupFiles(sim);
  EXPECT_EQ(sim.texts.T(4), "FOUR");
  EXPECT_EQ(sim.helpFileName, "other-help.txt");
}

TEST(StartUp, ReadsTheFilesAndEndsWithTheExitKey) {
  const WorkingFolder folder;
  WorkingFolder::Write("Config.ecl", "texts.txt\nhelp.txt\n");
  WorkingFolder::Write("texts.txt", kNineLines);
  const auto sim = std::make_unique<Simulator>();
  HeadlessPlatform platform({"s"});
  sim->AttachPlatform(platform);
  StartUp(*sim);
  EXPECT_EQ(sim->texts.entries, kNine);
  EXPECT_EQ(platform.keysWaiting(), 0u);
}

// ---- the data files that ship with the program ----------------------------

struct Language {
  const char* folder;  // below the source folder
  bool capitalsOnly;
};

const Language kLanguages[] = {{"data", false}, {"data/de", true}};

[[nodiscard]] std::vector<std::string> Lines(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// How wide a caption's cells come out on a button box of that width: below 4
// the font widens the cells and the caption runs out of the box.
[[nodiscard]] double ButtonCellWidth(double width, const std::string& caption) {
  const double n = caption.empty() ? 1.0 : static_cast<double>(caption.size());
  return width / (2 + n);
}

TEST(ShippedData, EveryLanguageReadsCleanly) {
  for (const Language& language : kLanguages) {
    const InFolder in(fs::path(EBSIM_SOURCE_DIR) / language.folder);
    Simulator sim;
    ASSERT_NO_THROW(ReadStartupFiles(sim)) << language.folder;
    for (int k = 1; k <= 9; ++k)
      EXPECT_FALSE(sim.texts.T(k).empty()) << language.folder << " T" << k;
    EXPECT_TRUE(fs::is_regular_file(sim.helpFileName)) << language.folder;
  }
}

TEST(ShippedData, CaptionsFitTheirPlacesAndTheFont) {
  for (const Language& language : kLanguages) {
    const InFolder in(fs::path(EBSIM_SOURCE_DIR) / language.folder);
    Simulator sim;
    ReadStartupFiles(sim);
    const UiTexts& t = sim.texts;
    for (int k = 1; k <= 9; ++k) {
      for (const char c : t.T(k)) {
        const auto code = static_cast<unsigned char>(c);
        EXPECT_TRUE(c == ' ' || FindGlyph(code) != nullptr)
            << language.folder << " T" << k << " has no glyph for '" << c << "'";
        if (language.capitalsOnly) {
          EXPECT_FALSE(std::islower(code)) << language.folder << " T" << k;
        }
      }
    }
    const std::string where = language.folder;
    EXPECT_LE(400 + 6 * t.T(1).size(), 480u) << where << ": T1 runs into the period value";
    EXPECT_LE(5 + 6 * t.T(2).size(), 515u) << where;
    EXPECT_LE(5 + 6 * t.T(3).size(), 515u) << where;
    EXPECT_GE(ButtonCellWidth(45, t.T(4)), 4.0) << where << ": T4 is too long for the exit button";
    EXPECT_GE(ButtonCellWidth(45, t.T(5)), 4.0) << where << ": T5 is too long for the clear button";
    EXPECT_GE(ButtonCellWidth(93, t.T(8)), 4.0) << where << ": T8 is too long for the bar";
    EXPECT_GE(ButtonCellWidth(45, t.T(9)), 4.0) << where << ": T9 is too long for its button";
    const std::size_t credits = t.T(6).size() + kCreditAfterFirstLeadIn.size() + t.T(7).size() +
                                kCreditAfterSecondLeadIn.size();
    EXPECT_LE(1 + 6 * credits, 640u) << where << ": the credits line runs off the screen";
  }
}

TEST(ShippedData, HelpFilesArePlainTextOfAtMost78Columns) {
  for (const Language& language : kLanguages) {
    const fs::path folder = fs::path(EBSIM_SOURCE_DIR) / language.folder;
    const InFolder in(folder);
    Simulator sim;
    ReadStartupFiles(sim);
    const std::vector<std::string> lines = Lines(sim.helpFileName);
    EXPECT_GT(lines.size(), 50u) << language.folder;
    for (std::size_t n = 0; n < lines.size(); ++n) {
      EXPECT_LE(lines[n].size(), 78u) << language.folder << " line " << n + 1;
      for (const char c : lines[n])
        EXPECT_TRUE(c >= ' ' && c <= '~') << language.folder << " line " << n + 1;
    }
  }
}

}  // namespace
}  // namespace ebsim
