#include "app/data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "core/program_error.h"
#include "support/scratch_folder.h"

namespace ebsim {
namespace {

namespace fs = std::filesystem;

// A fresh folder holding a working folder "work" and an installed data folder
// "share/ebsim", removed afterwards.
class Folders {
 public:
  Folders() {
    fs::create_directories(working());
    fs::create_directories(installed());
  }

  [[nodiscard]] fs::path working() const { return scratch_.path() / "work"; }
  [[nodiscard]] fs::path installed() const { return scratch_.path() / "share" / "ebsim"; }

  // `where` is "work", "share/ebsim" or one of those with a language folder.
  void AddConfig(const std::string& where) const {
    fs::create_directories(scratch_.path() / where);
    std::ofstream(scratch_.path() / where / "Config.ecl") << "texts.txt\nhelp.txt\n";
  }
  void AddFolderNamedConfig(const std::string& where) const {
    fs::create_directories(scratch_.path() / where / "Config.ecl");
  }

  [[nodiscard]] fs::path At(const std::string& where) const { return scratch_.path() / where; }

 private:
  ScratchFolder scratch_{"data-folder"};
};

struct Case {
  const char* name;
  std::vector<const char*> configs;  // folders given a Config.ecl
  std::optional<std::string> language;
  const char* expected;  // the folder chosen, relative to the test's root
};

const Case kChosen[] = {
    {"working folder first", {"work", "share/ebsim"}, std::nullopt, "work"},
    {"installed folder when the working one has none",
     {"share/ebsim"},
     std::nullopt,
     "share/ebsim"},
    {"working folder when neither has one", {}, std::nullopt, "work"},
    {"working folder when only a language folder has one",
     {"share/ebsim/de"},
     std::nullopt,
     "work"},
    {"language folder of the working folder first", {"work/de", "share/ebsim/de"}, "de", "work/de"},
    {"installed language folder otherwise", {"work", "share/ebsim/de"}, "de", "share/ebsim/de"},
    {"code with digits, dash and underscore",
     {"share/ebsim/pt-BR_2"},
     "pt-BR_2",
     "share/ebsim/pt-BR_2"},
};

TEST(ChooseDataFolder, TakesTheFirstFolderThatHoldsAConfigEcl) {
  for (const Case& c : kChosen) {
    SCOPED_TRACE(c.name);
    const Folders folders;
    for (const char* where : c.configs) folders.AddConfig(where);
    EXPECT_EQ(ChooseDataFolder(folders.working(), c.language, folders.installed()),
              folders.At(c.expected));
  }
}

TEST(ChooseDataFolder, AFolderNamedConfigEclDoesNotCount) {
  const Folders folders;
  folders.AddFolderNamedConfig("work");
  folders.AddConfig("share/ebsim");
  EXPECT_EQ(ChooseDataFolder(folders.working(), std::nullopt, folders.installed()),
            folders.installed());
}

TEST(ChooseDataFolder, MissingLanguageIsError53NamingTheFileAndBothPlaces) {
  const Folders folders;
  folders.AddConfig("work");
  folders.AddConfig("share/ebsim");
  folders.AddConfig("share/ebsim/fr");
  try {
    (void)ChooseDataFolder(folders.working(), std::string("de"), folders.installed());
    FAIL() << "no error";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.code(), kFileNotFound);
    const std::string message = error.what();
    EXPECT_NE(message.find("de/Config.ecl"), std::string::npos) << message;
    EXPECT_NE(message.find((folders.working() / "de").string()), std::string::npos) << message;
    EXPECT_NE(message.find((folders.installed() / "de").string()), std::string::npos) << message;
    EXPECT_NE(message.find("the languages there: fr, and English without --lang"),
              std::string::npos)
        << message;
  }
}

TEST(DataLanguages, AreTheLanguageFoldersOfTheDataFoldersWithTheirOwnNames) {
  struct LanguagesCase {
    const char* name;
    std::vector<const char*> configs;  // folders given a Config.ecl
    std::vector<std::string> codes;
    const char* text;
  };
  const LanguagesCase cases[] = {
      {"none", {"work", "share/ebsim"}, {}, "English only"},
      {"both folders, each code once, sorted",
       {"work", "work/nl", "work/de", "share/ebsim", "share/ebsim/de", "share/ebsim/fr"},
       {"de", "fr", "nl"},
       "de (Deutsch), fr, nl, and English without --lang"},
      // A folder without a Config.ecl is no data folder: its folders are
      // not languages, nor is a language folder without one.
      {"only data folders",
       {"work/de", "share/ebsim", "share/ebsim/fr"},
       {"fr"},
       "fr, and English without --lang"},
  };
  for (const LanguagesCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Folders folders;
    for (const char* where : c.configs) folders.AddConfig(where);
    fs::create_directories(folders.At("share/ebsim/es"));  // no Config.ecl
    std::ofstream(folders.At("work/de/page.txt")) << "# texts\nlanguage = Deutsch\n";
    EXPECT_EQ(DataLanguages({folders.working(), folders.installed()}), c.codes);
    EXPECT_EQ(LanguagesText({folders.working(), folders.installed()}), c.text);
  }
}

TEST(ChooseDataFolder, CodeThatIsNotAPlainNameIsAUsageError) {
  const Folders folders;
  folders.AddConfig("work");
  folders.AddConfig("share/ebsim");
  // A Config.ecl where a path-like code would lead must not make it acceptable.
  folders.AddConfig("work/de");
  for (const char* code : {"", ".", "..", "../work", "de/", "/tmp", "d e", "de\n", "é"}) {
    SCOPED_TRACE(code);
    EXPECT_THROW((void)ChooseDataFolder(folders.working(), std::string(code), folders.installed()),
                 UsageError);
  }
}

TEST(IsPlainLanguageCode, AcceptsLettersDigitsDashAndUnderscoreOnly) {
  struct CodeCase {
    const char* code;
    bool plain;
  };
  const CodeCase cases[] = {
      {"de", true},   {"EN", true},   {"pt-BR", true}, {"sr_Latn", true}, {"x1", true},
      {"", false},    {".", false},   {"..", false},   {"a.b", false},    {"a/b", false},
      {"\\x", false}, {"de ", false}, {"-", true},     {"~", false},      {"de\t", false},
  };
  for (const CodeCase& c : cases) EXPECT_EQ(IsPlainLanguageCode(c.code), c.plain) << c.code;
}

TEST(InstalledDataFolder, IsAnAbsoluteFolder) {
  EXPECT_TRUE(InstalledDataFolder().is_absolute()) << InstalledDataFolder();
}

TEST(PreferredLanguage, IsTheFirstWantedThatTheDataHaveElseEnglish) {
  const std::vector<std::string> codes = {"de", "fr", "pt-BR"};
  const struct {
    std::vector<std::string> wanted;
    std::optional<std::string> chosen;
  } cases[] = {
      {{"fr-CA", "de"}, "fr"},
      {{"FR"}, "fr"},
      {{"xx", "de-AT-1996", "fr"}, "de"},
      {{"pt-BR", "pt"}, "pt-BR"},
      {{"pt-PT"}, std::nullopt},
      // English is the page's own language, wanted before the others.
      {{"en-GB", "fr"}, std::nullopt},
      {{"xx-YY", "zz", ""}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string wanted;
    for (const std::string& each : c.wanted) wanted += each + " ";
    EXPECT_EQ(PreferredLanguage(c.wanted, codes), c.chosen) << wanted;
  }
}

}  // namespace
}  // namespace ebsim
