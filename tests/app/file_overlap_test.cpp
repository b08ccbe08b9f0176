/*
 * Checks which output paths RefuseOutputsInFolders turns down and how it words the refusal. Each
 * case gets a fresh scratch folder, builds its path there and passes it with the same four guarded
 * folders. An existing regular file in a guarded folder is refused; a new one is refused only
 * where the folder's third value is true. A refusal arrives as a UsageError.
 */
#include "app/file_overlap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "support/scratch_folder.h"

namespace ebsim {
namespace {

namespace fs = std::filesystem;

// The path comes from a function because the scratch folder exists only once the loop reaches the
// case, and some cases first create a link or file in it.
struct FolderCase {
  const char* what;
  // The output, for a folder holding data/presets.txt and school/a.txt.
  std::function<std::string(const ScratchFolder&)> output;
  const char* refusal;  // a part of the message, or nullptr when it is written
};

TEST(RefuseOutputsInFolders, RefusesTheFilesOfAFolderAndTheNewFilesOfOneThatReadsThem) {
  const FolderCase cases[] = {
      {"a file of the data", [](const ScratchFolder& f) { return f.Path("data/presets.txt"); },
       "would write over a file of the data folder '"},
      {"a file of the data by a path with ..",
       [](const ScratchFolder& f) { return f.Path("data/sub/../presets.txt"); },
       "a file of the data folder"},
      {"a file of the data by a link outside it",
       [](const ScratchFolder& f) {
         fs::create_symlink(f.Path("data/presets.txt"), f.Path("link.txt"));
         return f.Path("link.txt");
       },
       "a file of the data folder"},
      {"a new file in the data folder",
       [](const ScratchFolder& f) { return f.Path("data/runs.csv"); }, nullptr},
      {"a file beside the data folder", [](const ScratchFolder& f) { return f.Path("runs.csv"); },
       nullptr},
      {"a folder whose name starts like the data's",
       [](const ScratchFolder& f) {
         // As text, "data" is a prefix of "data2", so a bare string comparison would refuse this
         // file.
         static_cast<void>(f.Write("data2/presets.txt", "x"));
         return f.Path("data2/presets.txt");
       },
       nullptr},
      {"a school's file", [](const ScratchFolder& f) { return f.Path("school/a.txt"); },
       "a file of the school's presets"},
      {"a new file in the school's folder, read by the next session",
       [](const ScratchFolder& f) { return f.Path("school/new.txt"); },
       "a file read from the school's presets"},
      {"a character device in a guarded folder",
       [](const ScratchFolder&) { return std::string("/dev/null"); }, nullptr},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchFolder folder("guarded-folders");
    static_cast<void>(folder.Write("data/presets.txt", "kept\n"));
    static_cast<void>(folder.Write("school/a.txt", "kept\n"));
    // The path data/sub/../presets.txt needs data/sub on disk: the system cannot walk .. through a
    // missing folder.
    fs::create_directories(folder.Path("data/sub"));
    // The folder "none" is not created, so every case also shows that a missing guarded folder is
    // no error.
    const std::vector<GuardedFolder> guarded = {
        {"the data folder", folder.Path("data")},
        {"the school's presets", folder.Path("school"), true},
        {"a folder not there", folder.Path("none"), true},
        {"the devices", "/dev", true}};
    const NamedFile output = {"--export", c.output(folder)};
    if (c.refusal == nullptr) {
      EXPECT_NO_THROW(RefuseOutputsInFolders(guarded, {output}));
      continue;
    }
    try {
      RefuseOutputsInFolders(guarded, {output});
      ADD_FAILURE() << "not refused";
    } catch (const UsageError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(c.refusal), std::string::npos) << message;
      // The path must be quoted as it was given, not as the file it resolves to.
      EXPECT_NE(message.find("--export '" + output.path + "'"), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace ebsim
