/*
 * Checks InputFile against real files made in scratch folders. The first test writes known bytes,
 * opens them and compares what ReadWhole gives back under a limit; the second covers what opening
 * reports for a FIFO, a folder, a missing name and a name with a NUL in it, and what a move does
 * to the descriptor.
 */
#include "services/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "support/scratch_folder.h"

namespace ebsim {
namespace {

using namespace std::string_literals;

struct WholeCase {
  const char* what;
  std::string bytes;
  std::size_t mostBytes;
  // May hold one byte more than mostBytes: that extra byte tells a file over the limit from one
  // that just fills it. With a limit of 5, five bytes read are the whole file and six mean too
  // large.
  std::string read;
  bool tooLarge;
};

TEST(InputFile, ReadsARegularFileWholeUpToItsLimit) {
  const std::string large(200'000, 'x');
  const WholeCase cases[] = {
      {"a small file", "time,flux\n1,1\n", 100, "time,flux\n1,1\n", false},
      {"an empty file", "", 100, "", false},
      {"a file of exactly the limit", "12345", 5, "12345", false},
      {"a file one byte over the limit stops at it", "123456", 5, "123456", true},
      {"a file larger than a chunk, within the limit", large, large.size(), large, false},
      {"a file far over the limit reads no more than a byte past it", large, 10,
       large.substr(0, 11), true},
      {"NUL bytes are bytes", "a\0b"s, 10, "a\0b"s, false},
  };
  for (const WholeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchFolder folder("input-file");
    InputFile file(folder.Write("f", c.bytes));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.IsRegular());
    const InputFile::Whole whole = file.ReadWhole(c.mostBytes);
    EXPECT_EQ(whole.bytes, c.read);
    EXPECT_EQ(whole.tooLarge, c.tooLarge);
    EXPECT_EQ(whole.error, 0);
  }
}

TEST(InputFile, TellsWhatItOpenedOrWhyItCouldNot) {
  const ScratchFolder folder("input-file");
  const std::string fifo = folder.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO without a writer is opened at once and is no regular file.
  InputFile pipe(fifo);
  ASSERT_TRUE(pipe.IsOpen());
  EXPECT_FALSE(pipe.IsRegular());
  EXPECT_EQ(KindOfFile(pipe.Info().st_mode), "a FIFO");
  EXPECT_EQ(pipe.ReadWhole(10).bytes, "") << "no writer: the end at once";

  const InputFile here(folder.path().string());
  ASSERT_TRUE(here.IsOpen());
  EXPECT_TRUE(here.IsFolder());

  const InputFile missing(folder.Path("none"));
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.OpenError(), ENOENT);
  // The text before the NUL names a file that exists, so a path cut at the NUL would open it;
  // ENOENT shows that the whole string counts.
  const InputFile withNul(folder.Write("f", "x") + "\0junk"s);
  EXPECT_FALSE(withNul.IsOpen());
  EXPECT_EQ(withNul.OpenError(), ENOENT);

  // Moved, the descriptor goes with it and is closed once.
  InputFile first(folder.Path("f"));
  InputFile second = std::move(first);
  EXPECT_FALSE(first.IsOpen());  // NOLINT(bugprone-use-after-move): what a move leaves
  EXPECT_EQ(second.ReadWhole(10).bytes, "x");
}

}  // namespace
}  // namespace ebsim
