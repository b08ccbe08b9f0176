// The shipped languages, every folder of data/ that holds a Config.ecl beside
// the English files of data/ itself: each is complete, none is left in
// English, and each is written in what the screen and the help can show.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/presets.h"
#include "core/panel/screen_drawing.h"
#include "core/simulation/screen_texts.h"
#include "core/text/cp437.h"
#include "core/text/glyph_table.h"
#include "services/named_texts.h"
#include "services/text_file.h"
#include "support/file_bytes.h"
#include "support/fixture_data.h"

namespace ebsim {
namespace {

namespace fs = std::filesystem;

// One language's files: the English ones in data/, every other in data/CODE.
struct Language {
  std::string code;  // "en" for the files of data/ itself
  fs::path texts, help, page, screens, presets;
};

void PrintTo(const Language& language, std::ostream* os) { *os << language.code; }

[[nodiscard]] std::vector<Language> ShippedLanguages() {
  const fs::path data = ShippedDataFolder();
  std::vector<Language> languages = {{"en", data / "texts-en.txt", data / "help-en.txt",
                                      data / "page-en.txt", data / "screens-en.txt",
                                      data / "presets.txt"}};
  std::vector<std::string> codes;
  for (const auto& entry : fs::directory_iterator(data))
    if (fs::is_regular_file(entry.path() / "Config.ecl"))
      codes.push_back(entry.path().filename().string());
  std::sort(codes.begin(), codes.end());
  for (const std::string& code : codes) {
    const fs::path folder = data / code;
    // The texts and the help are the files Config.ecl names.
    TextFiles config;
    config.OpenDataFile((folder / "Config.ecl").string());
    const std::string texts = config.ReadTextField();
    const std::string help = config.ReadTextField();
    languages.push_back({code, folder / texts, folder / help, folder / "page.txt",
                         folder / "screens.txt", folder / "presets.txt"});
  }
  return languages;
}

[[nodiscard]] std::map<std::string, std::string> NamedTexts(const fs::path& file) {
  std::map<std::string, std::string> texts;
  const auto read = ReadNamedTextsFile(file.string());
  EXPECT_TRUE(read) << file;
  if (read)
    for (const auto& [name, text] : *read) {
      EXPECT_TRUE(texts.emplace(name, text).second) << file << ": " << name << " given twice";
    }
  return texts;
}

// The nine captions of a texts file, read as the start-up reads them.
[[nodiscard]] std::vector<std::string> Captions(const fs::path& file) {
  TextFiles files;
  files.OpenDataFile(file.string());
  std::vector<std::string> captions;
  captions.reserve(9);
  for (int k = 0; k < 9; ++k) captions.push_back(files.ReadTextField());
  return captions;
}

// A text without its marks {1}, {2}, ..., which the program fills.
[[nodiscard]] std::string WithoutMarks(const std::string& text) {
  std::string plain;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '{' && k + 2 < text.size() && text[k + 2] == '}') {
      k += 2;
      continue;
    }
    plain.push_back(text[k]);
  }
  return plain;
}

// The characters of a text the stroke font would not draw, as the screens
// write it (in capitals, quotes and brackets left out): "" when it draws
// whole. The blank draws nothing by right, and so does the percent sign,
// which the English texts use after a number that says it.
[[nodiscard]] std::string Undrawn(const std::string& text) {
  std::string undrawn;
  for (const char c : screen_drawing::Capitals(WithoutMarks(text)))
    if (c != ' ' && c != '%' && FindGlyph(static_cast<unsigned char>(c)) == nullptr)
      undrawn.push_back(c);
  return undrawn;
}

[[nodiscard]] std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Texts that are the same word in English and the language, or symbols.
const std::set<std::string> kSameInEnglish = {
    "enter", "esc", "band", "minus", "flux", "observations", "v obs", "error", "",
};

class ShippedLanguage : public testing::TestWithParam<Language> {};

TEST_P(ShippedLanguage, HasEveryTextOfTheEnglishAndNoneOfItsOwn) {
  const Language& language = GetParam();
  const std::vector<Language> all = ShippedLanguages();
  const Language& english = all.front();
  for (const auto& [file, englishFile] :
       {std::pair{language.page, english.page}, std::pair{language.screens, english.screens}}) {
    SCOPED_TRACE(file.string());
    const std::map<std::string, std::string> texts = NamedTexts(file);
    const std::map<std::string, std::string> englishTexts = NamedTexts(englishFile);
    for (const auto& [name, text] : englishTexts) {
      const auto found = texts.find(name);
      EXPECT_TRUE(found != texts.end()) << "lacks " << name;
      if (found == texts.end() || language.code == "en") continue;
      EXPECT_TRUE(Lower(found->second) != Lower(text) || kSameInEnglish.count(Lower(text)) > 0)
          << name << " is left in English: " << text;
    }
    for (const auto& [name, text] : texts)
      EXPECT_EQ(englishTexts.count(name), 1U) << name << " is no name of the English";
  }
  if (language.code == "en") return;
  const std::vector<std::string> captions = Captions(language.texts);
  const std::vector<std::string> englishCaptions = Captions(english.texts);
  for (std::size_t k = 0; k < captions.size(); ++k)
    EXPECT_NE(Lower(captions[k]), Lower(englishCaptions[k])) << "caption " << k + 1;
  // The same stars with the same keys, described in the language.
  const std::vector<Preset> presets = ReadPresets(language.presets.string());
  const std::vector<Preset> englishPresets = ReadPresets(english.presets.string());
  ASSERT_EQ(presets.size(), englishPresets.size());
  for (std::size_t k = 0; k < presets.size(); ++k) {
    EXPECT_EQ(presets[k].name, englishPresets[k].name);
    EXPECT_EQ(presets[k].keys, englishPresets[k].keys) << presets[k].name;
    EXPECT_EQ(presets[k].observed, englishPresets[k].observed) << presets[k].name;
    EXPECT_NE(presets[k].description, englishPresets[k].description) << presets[k].name;
  }
}

TEST_P(ShippedLanguage, TheScreensDrawEveryCharacterOfItsTexts) {
  const Language& language = GetParam();
  for (const std::string& caption : Captions(language.texts))
    EXPECT_EQ(Undrawn(caption), "") << language.texts << ": " << caption;
  for (const auto& [name, text] : NamedTexts(language.screens)) {
    SCOPED_TRACE(language.screens.string() + ": " + name + " = " + text);
    EXPECT_EQ(Undrawn(text), "");
    // The window's title and the page show the messages as they are: no
    // byte of another code than ASCII.
    for (const char c : text) EXPECT_TRUE(c >= ' ' && c <= '~') << static_cast<int>(c);
    // The screens leave an apostrophe out ("L'ECLIPSE" would draw
    // "LECLIPSE"): one may only quote what the program fills in.
    for (std::size_t at = text.find('\''); at != std::string::npos; at = text.find('\'', at + 1)) {
      const bool opens = at + 1 < text.size() && text[at + 1] == '{';
      const bool closes = at > 0 && text[at - 1] == '}';
      EXPECT_TRUE(opens || closes) << "an apostrophe at " << at;
    }
  }
}

// The help is shown through the console, which reads UTF-8 and draws the
// characters of code page 437: every character must be one of those (no
// "œ", no "À"), and the file well-formed UTF-8.
TEST_P(ShippedLanguage, TheHelpUsesOnlyCharactersOfTheConsolesCodePage) {
  const Language& language = GetParam();
  const std::string help = ReadWholeFile(language.help.string());
  ASSERT_FALSE(help.empty()) << language.help;
  int line = 1;
  for (std::size_t at = 0; at < help.size();) {
    const auto lead = static_cast<unsigned char>(help[at]);
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xc2 && lead <= 0xdf ? 2
                         : lead >= 0xe0 && lead <= 0xef ? 3
                         : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                        : 0;
    char32_t codePoint = length == 1 ? lead : lead & (0x7fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned next = at + k < help.size() ? static_cast<unsigned char>(help[at + k]) : 0u;
      if ((next & 0xc0u) != 0x80u) length = 0;
      codePoint = (codePoint << 6) | (next & 0x3fu);
    }
    ASSERT_NE(length, 0U) << language.help << " line " << line << ": no UTF-8 at byte " << at;
    if (codePoint == '\n') ++line;
    const bool control = codePoint == '\n' || codePoint == '\r' || codePoint == '\t';
    EXPECT_TRUE(control || (codePoint >= 32 && Cp437FromCodePoint(codePoint)))
        << language.help << " line " << line << ": U+" << std::hex << int(codePoint);
    at += length;
  }
}

INSTANTIATE_TEST_SUITE_P(Data, ShippedLanguage, testing::ValuesIn(ShippedLanguages()),
                         [](const testing::TestParamInfo<Language>& param) {
                           return param.param.code;
                         });

TEST(ShippedLanguages, ScreensEnListsTheProgramsOwnTextsInItsOrder) {
  const auto file = ReadNamedTextsFile(ShippedDataFolder() + "/screens-en.txt");
  ASSERT_TRUE(file);
  const auto& english = ScreenTexts::English();
  ASSERT_EQ(file->size(), english.size());
  for (std::size_t k = 0; k < english.size(); ++k) {
    EXPECT_EQ((*file)[k].first, english[k].first);
    EXPECT_EQ((*file)[k].second, english[k].second) << english[k].first;
  }
}

TEST(ShippedLanguages, AreTheSixOfTheClassroomAtLeast) {
  std::set<std::string> codes;
  for (const Language& language : ShippedLanguages()) codes.insert(language.code);
  for (const char* code : {"en", "de", "fr", "es", "it", "nl"})
    EXPECT_EQ(codes.count(code), 1U) << code;
}

}  // namespace
}  // namespace ebsim
