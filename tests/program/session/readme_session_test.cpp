// Every command line of the program that the documents show (the README,
// CONTRIBUTING.md, the changelog and the pages under docs/) runs as written
// from the project's root: the commands of their shell blocks and of their
// inline code, with the built program for build/ebsim, ebsim and ./run.sh (which runs
// build/ebsim from where it is called). A window's command runs headless, so
// that what it reads is found without a window; one that needs the window
// itself (--scale) is left to the window tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/fixture_data.h"
#include "support/scratch_folder.h"

namespace ebsim {
namespace {

namespace fs = std::filesystem;

[[nodiscard]] bool StartsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

// The words of a shell command line: blanks separate them, single and double
// quotes group them (nothing inside is special but the closing quote), and an
// unquoted '#' after a blank starts a comment.
[[nodiscard]] std::vector<std::string> ShellWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (const char c : line) {
    if (quote != 0) {
      if (c == quote)
        quote = 0;
      else
        word += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else if (c == '#' && !inWord) {
      break;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// A document's command lines of the program: each line of a ```sh block and
// each inline code span whose first word names the program and whose next is
// an option.
[[nodiscard]] std::vector<std::string> ProgramCommands(const std::string& document) {
  std::vector<std::string> candidates;
  std::istringstream in(document);
  bool inShell = false;
  bool inBlock = false;
  for (std::string line; std::getline(in, line);) {
    if (StartsWith(line, "```")) {
      inShell = !inBlock && line == "```sh";
      inBlock = !inBlock;
      continue;
    }
    if (inShell) {
      candidates.push_back(line);
      continue;
    }
    if (inBlock) continue;
    for (std::size_t tick = line.find('`'); tick != std::string::npos;) {
      const std::size_t end = line.find('`', tick + 1);
      if (end == std::string::npos) break;
      candidates.push_back(line.substr(tick + 1, end - tick - 1));
      tick = line.find('`', end + 1);
    }
  }
  std::vector<std::string> commands;
  for (const std::string& candidate : candidates) {
    const std::vector<std::string> words = ShellWords(candidate);
    if (words.size() < 2 || !StartsWith(words[1], "-") || words[1] == "-") continue;
    if (words[0] == "build/ebsim" || words[0] == "ebsim" || words[0] == "./run.sh")
      commands.push_back(candidate);
  }
  return commands;
}

// The value of an option given as "--name VALUE" or "--name=VALUE".
[[nodiscard]] std::string OptionValue(const std::vector<std::string>& words,
                                      const std::string& name) {
  for (std::size_t k = 1; k < words.size(); ++k) {
    if (words[k] == name && k + 1 < words.size()) return words[k + 1];
    if (StartsWith(words[k], name + "=")) return words[k].substr(name.size() + 1);
  }
  return "";
}

[[nodiscard]] bool Has(const std::vector<std::string>& words, const std::string& word) {
  for (const std::string& each : words)
    if (each == word) return true;
  return false;
}

// A class's own table as the classroom guide's example has it: CM Dra's shipped
// table with its times as Julian dates and no keys of its own.
[[nodiscard]] std::string TableInJulianDays() {
  std::istringstream shipped(ReadWholeFile(ShippedDataFolder() + "/observations/cm-dra.csv"));
  std::string table = "jd,flux\n";
  bool header = true;
  for (std::string line; std::getline(shipped, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (header) {
      header = false;
      continue;
    }
    const std::size_t comma = line.find(',');
    char time[64];
    std::snprintf(time, sizeof time, "%.5f", std::stod(line.substr(0, comma)) + 2457000);
    table += time + line.substr(comma) + "\n";
  }
  return table;
}

// A copy of the project's root as far as the commands see it: data/ and the
// files the documents' examples read (a table of text and a FITS light curve).
class ProjectRoot {
 public:
  ProjectRoot() : folder_("readme") {
    fs::copy(ShippedDataFolder(), folder_.path() / "data", fs::copy_options::recursive);
    WriteWholeFile(folder_.path() / "mystar.csv", TableInJulianDays());
    fs::copy_file(
        TestDataPath("observations/tess2020106103520-s0024-0000000199574208-0180-s_lc.fits"),
        folder_.path() / "FILE.fits");
    fs::create_directories(folder_.path() / "tmp");
  }
  [[nodiscard]] const fs::path& path() const { return folder_.path(); }

 private:
  ScratchFolder folder_;
};

TEST(Readme, EveryCommandOfTheProgramTheDocumentsShowRunsAsWrittenFromTheProjectRoot) {
  std::vector<std::pair<std::string, std::string>> commands;  // the document, the command
  for (const std::string& document : ProjectDocuments())
    for (const std::string& command :
         ProgramCommands(ReadWholeFile(std::string(EBSIM_SOURCE_DIR) + "/" + document)))
      commands.emplace_back(document, command);
  ASSERT_FALSE(commands.empty()) << "no command of the program found in the documents";
  for (const auto& [document, command] : commands) {
    SCOPED_TRACE(document + ": " + command);
    const ProjectRoot root;
    std::vector<std::string> words = ShellWords(command);
    // An absolute path under /tmp goes into the root's own tmp/.
    for (std::string& word : words)
      if (StartsWith(word, "/tmp/")) word = (root.path() / word.substr(1)).string();
    const bool tellsOnly =
        Has(words, "--help") || Has(words, "--version") || Has(words, "--list-presets");
    const bool window = !tellsOnly && !Has(words, "--headless");
    std::vector<std::string> argv = words;
    argv[0] = EBSIM_BINARY;
    if (window) argv.emplace_back("--headless");

    ChildProcess::Options options;
    options.environment["XDG_DATA_HOME"] = "/nonexistent";
    options.workingFolder = root.path().string();
    options.captureOutput = true;
    options.captureError = true;
    const ProgramOutcome outcome = RunProgramToEnd(argv, options, 120);
    if (window && outcome.status == 2 &&
        outcome.err.find("does not work with --headless") != std::string::npos) {
      continue;  // an option of the window alone
    }
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    if (tellsOnly) {
      EXPECT_NE(outcome.out, "");
    }

    // Each file it names to write is there, relative to -C DIR when given.
    const std::string changeTo = OptionValue(words, "-C");
    const fs::path base = changeTo.empty() ? root.path() : root.path() / changeTo;
    for (const char* output : {"--screenshot", "--log", "--export", "--export-observed"}) {
      const std::string file = OptionValue(words, output);
      if (file.empty()) continue;
      const fs::path path = fs::path(file).is_absolute() ? fs::path(file) : base / file;
      EXPECT_TRUE(fs::is_regular_file(path)) << output << " " << path;
    }
    // A run with observations logs its fit.
    if (Has(words, "--observed") && !OptionValue(words, "--keys").empty() &&
        !OptionValue(words, "--log").empty()) {
      const fs::path log = base / OptionValue(words, "--log");
      EXPECT_NE(ReadWholeFile(log.string()).find("fit 1 "), std::string::npos) << log;
    }
  }
}

// run.sh starts the built program in the folder it is called from: from a
// folder without a Config.ecl the program reads the source tree's data/ (the
// German one with --lang de), and the files typed relative to that folder are
// read and written there, not in data/.
TEST(BuildTreeProgram, ReadsItsSourceDataAndKeepsTypedPathsWhereTheyWereTyped) {
  const std::vector<std::vector<std::string>> languages = {{}, {"--lang", "de"}};
  for (const std::vector<std::string>& language : languages) {
    SCOPED_TRACE(language.empty() ? "English" : "German");
    const ScratchFolder here("typed");
    here.Write("keys.txt", "i90\\r3");
    fs::copy_file(ShippedDataFolder() + "/observations/cm-dra.csv", here.path() / "star.csv");
    std::vector<std::string> argv = {EBSIM_BINARY, "--headless", "--keys-file",  "keys.txt",
                                     "--observed", "star.csv",   "--screenshot", "shot.png",
                                     "--log",      "fit.log"};
    argv.insert(argv.end(), language.begin(), language.end());
    ChildProcess::Options options;
    options.environment["XDG_DATA_HOME"] = "/nonexistent";
    options.workingFolder = here.path().string();
    options.captureOutput = true;
    options.captureError = true;
    const ProgramOutcome outcome = RunProgramToEnd(argv, options, 120);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(fs::is_regular_file(here.path() / "shot.png"));
    EXPECT_NE(ReadWholeFile(here.path() / "fit.log").find("fit 1 "), std::string::npos);
    EXPECT_FALSE(fs::exists(ShippedDataFolder() + "/shot.png"));
    EXPECT_FALSE(fs::exists(ShippedDataFolder() + "/de/shot.png"));
  }
}

}  // namespace
}  // namespace ebsim
