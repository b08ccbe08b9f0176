// The facts that the help, the user's manual (docs/manual.md) and the man page
// each state: the exit statuses with their meanings and the options. The help
// is built from the program's own tables; the documents are read as written
// and must agree with it.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "core/program_error.h"
#include "support/file_bytes.h"
#include "support/fixture_data.h"

namespace ebsim {
namespace {

[[nodiscard]] std::string ReadSource(const std::string& relative) {
  const std::string path = std::string(EBSIM_SOURCE_DIR) + "/" + relative;
  EXPECT_TRUE(std::ifstream(path, std::ios::binary)) << relative;
  return ReadWholeFile(path);
}

[[nodiscard]] std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

[[nodiscard]] bool StartsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

[[nodiscard]] bool IsNumber(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  return true;
}

// The letters and digits of a text, in lower case: what stays of a sentence
// when markup, punctuation, escapes and line breaks are set aside.
[[nodiscard]] std::string Gist(const std::string& text) {
  std::string gist;
  for (const char c : text)
    if (std::isalnum(static_cast<unsigned char>(c)) != 0)
      gist += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return gist;
}

// A line of roff source as text: a request's name dropped, its arguments kept.
[[nodiscard]] std::string RoffText(const std::string& line) {
  if (!StartsWith(line, ".")) return line;
  const std::size_t blank = line.find(' ');
  return blank == std::string::npos ? "" : line.substr(blank + 1);
}

// The lines of `text` after the line `start` up to the first line starting
// with `next`.
[[nodiscard]] std::vector<std::string> Section(const std::string& text, const std::string& start,
                                               const std::string& next) {
  std::vector<std::string> section;
  bool inside = false;
  for (const std::string& line : Lines(text)) {
    if (inside && StartsWith(line, next)) break;
    if (inside) section.push_back(line);
    if (line == start) inside = true;
  }
  EXPECT_TRUE(inside) << start;
  return section;
}

using Meanings = std::map<int, std::string>;  // status: the gist of its meaning

[[nodiscard]] Meanings TableMeanings() {
  Meanings meanings;
  for (const ExitStatusMeaning& exit : kExitStatuses)
    meanings[exit.status] = Gist(std::string(exit.meaning));
  return meanings;
}

// The rows "| N | meaning |" of the manual's exit-status table.
[[nodiscard]] Meanings ManualMeanings() {
  Meanings meanings;
  for (const std::string& row : Section(ReadSource("docs/manual.md"), "## Exit status", "Errors")) {
    if (!StartsWith(row, "| ")) continue;
    const std::size_t bar = row.find(" | ", 2);
    if (bar == std::string::npos) continue;
    const std::string status = row.substr(2, bar - 2);
    if (IsNumber(status)) meanings[std::stoi(status)] = Gist(row.substr(bar + 3));
  }
  return meanings;
}

// The tagged paragraphs of the man page's EXIT STATUS section: ".TP" or
// ".TQ", then ".B N", then the meaning up to the next tag.
[[nodiscard]] Meanings ManPageMeanings() {
  Meanings meanings;
  const std::vector<std::string> section =
      Section(ReadSource("data/ebsim.1"), ".SH EXIT STATUS", ".PP");
  std::optional<int> status;
  std::string text;
  const auto finish = [&] {
    if (status) meanings[*status] = Gist(text);
    status.reset();
    text.clear();
  };
  for (std::size_t at = 0; at < section.size(); ++at) {
    const std::string& line = section[at];
    if (StartsWith(line, ".TP") || StartsWith(line, ".TQ")) {
      finish();
      if (at + 1 < section.size() && StartsWith(section[at + 1], ".B ") &&
          IsNumber(section[at + 1].substr(3))) {
        status = std::stoi(section[at + 1].substr(3));
        ++at;
      }
      continue;
    }
    text += RoffText(line) + " ";
  }
  finish();
  return meanings;
}

TEST(Documentation, ManualAndManPageGiveEveryExitStatusWithTheMeaningOfTheHelp) {
  const Meanings table = TableMeanings();
  ASSERT_EQ(table.size(), std::size(kExitStatuses)) << "a status twice in the table";
  EXPECT_EQ(ManualMeanings(), table) << "docs/manual.md, ## Exit status";
  EXPECT_EQ(ManPageMeanings(), table) << "data/ebsim.1, EXIT STATUS";
}

TEST(Documentation, HelpListsEveryExitStatusOfTheTableOnceInItsOrder) {
  std::vector<int> listed;
  for (const std::string& line : Section(HelpText(), "Exit status:", "  Errors")) {
    const std::size_t end = line.find(' ', 2);
    if (StartsWith(line, "  ") && end != std::string::npos && IsNumber(line.substr(2, end - 2)))
      listed.push_back(std::stoi(line.substr(2, end - 2)));
  }
  std::vector<int> statuses;
  for (const ExitStatusMeaning& exit : kExitStatuses) statuses.push_back(exit.status);
  EXPECT_EQ(listed, statuses);
}

// The options of the help: its lines "  -NAME ..." under "Options:".
[[nodiscard]] std::set<std::string> HelpOptions() {
  std::set<std::string> names;
  for (const std::string& line : Section(HelpText(), "Options:", "Keys:"))
    if (StartsWith(line, "  -")) names.insert(line.substr(2, line.find(' ', 2) - 2));
  return names;
}

[[nodiscard]] std::string Unescaped(std::string roff) {
  for (std::size_t at = roff.find("\\-"); at != std::string::npos; at = roff.find("\\-", at))
    roff.erase(at, 1);
  return roff;
}

TEST(Documentation, ManPageDescribesExactlyTheOptionsOfTheHelp) {
  const std::vector<std::string> section =
      Section(ReadSource("data/ebsim.1"), ".SH OPTIONS", ".SH");
  std::set<std::string> described;
  for (std::size_t at = 0; at + 1 < section.size(); ++at) {
    if (section[at] != ".TP") continue;
    const std::string tag = RoffText(section[at + 1]);
    described.insert(Unescaped(tag.substr(0, tag.find(' '))));
  }
  EXPECT_EQ(described, HelpOptions());
}

// The manual's option table ("| Option | Meaning |") and every command line of
// the program the documents show in code (`ebsim --headless ...`,
// `./run.sh --lang de`) name options of the help only.
TEST(Documentation, DocumentsNameOnlyOptionsOfTheHelp) {
  const std::set<std::string> options = HelpOptions();
  std::vector<std::string> named;
  for (const std::string& row :
       Section(ReadSource("docs/manual.md"), "| Option | Meaning |", "#")) {
    if (StartsWith(row, "|---")) continue;
    if (!StartsWith(row, "| `")) break;
    named.push_back(row.substr(3, row.find_first_of(" `", 3) - 3));
  }
  EXPECT_GE(named.size(), 5u) << "the option table";
  for (const std::string& document : ProjectDocuments()) {
    const std::string text = ReadSource(document);
    for (std::size_t tick = text.find('`'); tick != std::string::npos;
         tick = text.find('`', tick + 1)) {
      const std::size_t end = text.find('`', tick + 1);
      if (end == std::string::npos) break;
      std::istringstream span(text.substr(tick + 1, end - tick - 1));
      std::string word;
      span >> word;
      if (word != "ebsim" && word != "./run.sh" && word != "build/ebsim") continue;
      while (span >> word) {
        const std::size_t name = word.find_first_not_of('-');
        if (StartsWith(word, "-") && name != std::string::npos && name <= 2 &&
            std::isalpha(static_cast<unsigned char>(word[name])) != 0)
          named.push_back(word.substr(0, word.find('=')));
      }
      tick = end;
    }
  }
  for (const std::string& option : named) EXPECT_EQ(options.count(option), 1u) << option;
}

}  // namespace
}  // namespace ebsim
