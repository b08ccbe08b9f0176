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

}  // namespace ebsim
