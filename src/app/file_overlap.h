#pragma once

#include <string>
#include <vector>

namespace ebsim {

// A file of the session and what it is to the session, for messages:
// {"--export", "runs.csv"}, {"the texts file", "/data/texts-en.txt"}.
struct NamedFile {
  std::string role;
  std::string path;
};

// Throws UsageError, naming both, when an output is one of the inputs or two
// outputs are one file, so that nothing the session reads is written over
// and no output is mixed into another. Paths are compared by device and inode
// where the file exists, else by their absolute form with every link and
// "." or ".." resolved as far as the folders exist. A character device (a
// terminal, /dev/null) may take several outputs: it keeps nothing to mix.
// Empty paths are skipped.
void RefuseOverlappingFiles(const std::vector<NamedFile>& inputs,
                            const std::vector<NamedFile>& outputs);

// A folder whose files the program reads: {"the data folder", "/usr/share/ebsim"}.
// With `newFiles`, a file not made yet in it is guarded too (a later session
// would read it: the school's presets); else only the files it holds.
struct GuardedFolder {
  std::string role;
  std::string path;
  bool newFiles = false;
};

// Throws UsageError, naming both, when an output is a file inside one of
// `folders` (or in a folder below it), with every link of both resolved. A
// character device is never refused (/dev/stdout may be a terminal anywhere);
// empty paths and folders that are not there are skipped.
void RefuseOutputsInFolders(const std::vector<GuardedFolder>& folders,
                            const std::vector<NamedFile>& outputs);

}  // namespace ebsim
