/*
 * Pins down the "name = text" format and the file around it: ParseNamedTexts turns bytes into
 * ordered pairs, keeping repeated names, and ReadNamedTextsFile does the same for a path. A
 * missing file is an ordinary empty result, while something there that cannot be read as such a
 * file is a ProgramError.
 */
#include "services/named_texts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "core/program_error.h"
#include "support/scratch_folder.h"

namespace ebsim {
namespace {

using Texts = std::vector<std::pair<std::string, std::string>>;

TEST(ParseNamedTexts, TakesNameAndTextOfEachLineAsThePageDoes) {
  const struct {
    const char* bytes;
    Texts texts;
  } cases[] = {
      {"a = b\n", {{"a", "b"}}},
      {"  a=  b c  \r\nd = e", {{"a", "b c"}, {"d", "e"}}},
      // The text may hold "=" and "#"; the name ends at the first "=".
      {"a = x = y # z\n", {{"a", "x = y # z"}}},
      {"# a = b\n\n   # c = d\nno sign\n= no name\n", {}},
      {"empty =\n", {{"empty", ""}}},
      {"a = 1\na = 2\n", {{"a", "1"}, {"a", "2"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseNamedTexts(c.bytes), c.texts) << c.bytes;
}

TEST(ReadNamedTextsFile, GivesNothingForNoFileAndRefusesWhatIsNoFile) {
  const ScratchFolder folder("named-texts");
  EXPECT_FALSE(ReadNamedTextsFile(folder.Path("none.txt")));
  EXPECT_EQ(ReadNamedTextsFile(folder.Write("one.txt", "a = b\n")), (Texts{{"a", "b"}}));
  ASSERT_EQ(mkfifo(folder.Path("fifo").c_str(), 0600), 0);
  // The last file is one byte over the limit, so its size alone refuses it; its content, a line
  // without "=", would otherwise parse to no pairs.
  for (const std::string& name :
       {folder.Path("fifo"), folder.Path(""),
        folder.Write("large.txt", std::string(kMostNamedTextsBytes + 1, 'x'))}) {
    try {
      static_cast<void>(ReadNamedTextsFile(name));
      ADD_FAILURE() << name << " was read";
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.code(), kFileNotFound) << name;
    }
  }
}

}  // namespace
}  // namespace ebsim
