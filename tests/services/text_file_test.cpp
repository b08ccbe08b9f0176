#include "services/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/program_error.h"
#include "support/scratch_folder.h"

namespace ebsim {
namespace {

namespace fs = std::filesystem;

// Every field of the bytes until input past end, read from a file or from
// memory in chunks of `chunkBytes`.
enum class Source { kFile, kMemory };
[[nodiscard]] std::vector<std::string> AllFields(
    const std::string& bytes, Source source = Source::kFile,
    std::size_t chunkBytes = TextFiles::kDefaultChunkBytes) {
  const ScratchFolder folder("text-file");
  TextFiles files(chunkBytes);
  if (source == Source::kFile)
    files.OpenTextFile(folder.Write("fields.txt", bytes));
  else
    files.OpenTextBytes(bytes, "fields.txt");
  std::vector<std::string> fields;
  for (;;) {
    try {
      fields.push_back(files.ReadTextField());
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.code(), kInputPastEnd);
      return fields;
    }
  }
}

[[nodiscard]] int OpenErrorCode(const std::string& name) {
  TextFiles files;
  try {
    files.OpenTextFile(name);
  } catch (const ProgramError& error) {
    return error.code();
  }
  return 0;
}

struct FieldCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> fields;
};

TEST(ReadTextField, CutsFieldsByTheFieldRules) {
  const std::string x255(255, 'x');
  const FieldCase cases[] = {
      {"comma splits, blanks after it skipped", "alpha,   beta\n", {"alpha", "beta"}},
      {"quoted field keeps its comma", "\"alpha,   beta\"\n", {"alpha,   beta"}},
      {"blanks before a field skipped, tabs kept", "   a\n\tb\n", {"a", "\tb"}},
      {"trailing blanks and tabs stay", "a  \nb \t\n", {"a  ", "b \t"}},
      {"blanks inside stay", "two words,x\n", {"two words", "x"}},
      {"CRLF empty line gives an empty field", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"LF empty lines are passed over", "a\n\n\nb\n", {"a", "b"}},
      {"lone CR ends a line", "a\rb\r", {"a", "b"}},
      {"CR CR gives an empty field", "a\r\rb", {"a", "", "b"}},
      {"CR takes all following LFs", "a\r\n\n\nb", {"a", "b"}},
      {"LF takes a following CR and the LFs after it", "a\n\r\n\nb", {"a", "b"}},
      {"LF CR CR leaves one empty field", "a\n\r\rb", {"a", "", "b"}},
      {"last line without line end", "a\nb", {"a", "b"}},
      {"Ctrl-Z ends the data",
       "a\nb\x1a"
       "c\nd\n",
       {"a", "b"}},
      {"Ctrl-Z cuts a field",
       "ab\x1a"
       "cd",
       {"ab"}},
      {"only Ctrl-Z", "\x1a", {}},
      {"empty file", "", {}},
      {"lone comma", ",", {""}},
      {"two commas", ",,", {"", ""}},
      {"line of blanks", "   \nb", {"", "b"}},
      {"blanks at the end are data", "a\n   ", {"a", ""}},
      {"quoted field holds line ends", "\"a\r\nb\"\n c", {"a\r\nb", "c"}},
      {"after the closing quote blanks, tabs and quotes skipped", "\"a\" \t\"\" ,b", {"a", "b"}},
      {"after the closing quote another character begins a field", "\"a\"xyz\n", {"a", "xyz"}},
      {"quoted field without its closing quote", "\"abc", {"abc"}},
      {"quote inside a plain field stays", "ab\"c\"d\n", {"ab\"c\"d"}},
      {"blanks before a quote skipped", "  \"q\",r", {"q", "r"}},
      {"300 characters give 255 and 45",
       std::string(300, 'x') + "\n",
       {x255, std::string(45, 'x')}},
      {"the cut consumes nothing, not even a comma", x255 + ",b", {x255, "", "b"}},
      {"the cut leaves a line end to give an empty field", x255 + "\nb", {x255, "", "b"}},
      {"a quoted field is cut too",
       "\"" + std::string(300, 'x') + "\"\n",
       {x255, std::string(45, 'x') + "\""}},
      {"NUL bytes are characters",
       std::string("a\0b\n\0", 5),
       {std::string("a\0b", 3), std::string(1, '\0')}},
      {"bytes of code page 437 are kept", "\x80\xa5\xff\n", {"\x80\xa5\xff"}},
  };
  for (const FieldCase& c : cases) EXPECT_EQ(AllFields(c.bytes), c.fields) << c.what;
}

TEST(ReadTextField, ReadsAMegabyteOfCommasAsEmptyFields) {
  const std::vector<std::string> fields = AllFields(std::string(1 << 20, ','));
  ASSERT_EQ(fields.size(), std::size_t{1} << 20);
  EXPECT_EQ(fields.back(), "");
}

TEST(ReadTextField, ReadsAMegabyteWithoutLineEndsIn255CharacterFields) {
  const std::vector<std::string> fields = AllFields(std::string(1 << 20, 'x'));
  ASSERT_EQ(fields.size(), 4113u);  // 4112 * 255 + 16
  EXPECT_EQ(fields.front().size(), 255u);
  EXPECT_EQ(fields.back().size(), 16u);
}

TEST(ReadTextField, JoinsALineEndSplitAcrossTheReadChunks) {
  // 65535 commas fill the first 64 KiB chunk but one byte; CR LF straddles the boundary.
  const std::vector<std::string> fields = AllFields(std::string(65535, ',') + "\r\nb");
  ASSERT_EQ(fields.size(), 65537u);
  EXPECT_EQ(fields[65535], "");
  EXPECT_EQ(fields[65536], "b");
}

TEST(ReadTextField, GivesTheSameFieldsFromMemoryAndInChunksOfAnySize) {
  const std::string cases[] = {
      "alpha,   beta\r\n\"q, r\" \t\"\" ,x\n\r\n\n",
      "a\n\r\rb\r\n\n\nc\x1a"
      "d\n",
      std::string(300, 'x') + "\r\n\"" + std::string(256, 'y') + "\"\n,,",
      "",
  };
  for (const std::string& bytes : cases) {
    const std::vector<std::string> fields = AllFields(bytes);
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                    TextFiles::kDefaultChunkBytes}) {
      EXPECT_EQ(AllFields(bytes, Source::kFile, chunk), fields)
          << bytes << " in chunks of " << chunk;
      EXPECT_EQ(AllFields(bytes, Source::kMemory, chunk), fields)
          << bytes << " from memory in chunks of " << chunk;
    }
  }
}

TEST(OpenTextBytes, NamesTheFileItStandsForWhenTheDataEnd) {
  TextFiles files(4);
  files.OpenTextBytes("a,b\n", "texts");
  EXPECT_EQ(files.ReadTextField(), "a");
  EXPECT_EQ(files.ReadTextField(), "b");
  EXPECT_TRUE(files.EndOfFile());
  try {
    (void)files.ReadTextField();
    FAIL() << "read past the end";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.code(), kInputPastEnd);
    EXPECT_NE(std::string(error.what()).find("'texts'"), std::string::npos) << error.what();
  }
  files.Close();
  EXPECT_THROW((void)files.ReadTextField(), std::logic_error);
}

TEST(ReadTextField, ReadsOnlyWhatItNeedsOfAnEndlessFile) {
  TextFiles files;
  files.OpenTextFile("/dev/zero");
  for (int k = 0; k < 9; ++k) EXPECT_EQ(files.ReadTextField(), std::string(255, '\0'));
}

TEST(ReadTextField, ReadsAPipeWithNoWriterAsEmpty) {
  const ScratchFolder folder("text-file");
  const std::string path = folder.Path("pipe");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  TextFiles files;
  files.OpenTextFile(path);
  try {
    (void)files.ReadTextField();
    FAIL() << "no error";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.code(), kInputPastEnd);
  }
}

TEST(ReadTextField, ReadingPastTheEndIsError62NamingTheFile) {
  const ScratchFolder folder("text-file");
  TextFiles files;
  files.OpenTextFile(folder.Write("short.txt", "only\n"));
  EXPECT_EQ(files.ReadTextField(), "only");
  try {
    (void)files.ReadTextField();
    FAIL() << "no error";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.code(), 62);
    EXPECT_EQ(std::string(error.what()),
              "cannot read field 2 of '" + folder.Path("short.txt") + "': input past end of file");
  }
}

TEST(ReadTextField, RefusesToReadWhenNoFileIsOpen) {
  const ScratchFolder folder("text-file");
  TextFiles files;
  EXPECT_THROW((void)files.ReadTextField(), std::logic_error);
  files.OpenTextFile(folder.Write("a.txt", "a\n"));
  EXPECT_EQ(files.ReadTextField(), "a");
  files.Close();
  EXPECT_THROW((void)files.ReadTextField(), std::logic_error);
}

TEST(OpenTextFile, ReadsAgainFromTheBeginningWhenOpenedAgain) {
  const ScratchFolder folder("text-file");
  const std::string path = folder.Write("a.txt", "first\nsecond\n");
  TextFiles files;
  files.OpenTextFile(path);
  EXPECT_EQ(files.ReadTextField(), "first");
  files.OpenTextFile(path);
  EXPECT_EQ(files.ReadTextField(), "first");
  files.Close();
  files.Close();  // closing with none open does nothing
}

TEST(OpenTextFile, ReportsAMissingFileAsError53InPlainWords) {
  const ScratchFolder folder("text-file");
  const std::string path = folder.Path("Config.ecl");
  TextFiles files;
  try {
    files.OpenTextFile(path);
    FAIL() << "no error";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.code(), 53);
    EXPECT_EQ(std::string(error.what()), "cannot open '" + path + "': file not found");
  }
}

TEST(OpenTextFile, GivesEachFailureItsNumber) {
  const ScratchFolder folder("text-file");
  const std::string file = folder.Write("plain.txt", "x\n");
  fs::create_directory(folder.Path("sub"));
  struct Case {
    std::string name;
    int code;
  };
  const Case cases[] = {
      {folder.Path("missing.txt"), 53},
      {"", 53},
      {folder.Path("nodir/x.txt"), 76},
      {folder.Path("no/such/x.txt"), 76},
      {file + "/x.txt", 76},     // a part of the path is a file
      {folder.Path("sub"), 53},  // a folder is no text file
      {folder.Path("sub/"), 53},
      {std::string("pla\0in.txt", 10), 53},
      {file, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenErrorCode(c.name), c.code) << c.name;
}

TEST(OpenTextFile, ShowsControlBytesOfTheNameEscaped) {
  TextFiles files;
  try {
    files.OpenTextFile("no\x1b[2Jfile");
    FAIL() << "no error";
  } catch (const ProgramError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot open 'no\\x1B[2Jfile': file not found");
  }
}

TEST(OpenTextFile, ReportsAFileItMayNotReadAsError53) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const ScratchFolder folder("text-file");
  const std::string path = folder.Write("locked.txt", "x\n");
  fs::permissions(path, fs::perms::none);
  TextFiles files;
  try {
    files.OpenTextFile(path);
    FAIL() << "no error";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.code(), 53);
    EXPECT_NE(std::string(error.what()).find("permission denied"), std::string::npos);
  }
}

}  // namespace
}  // namespace ebsim
