/*
 * Makes folders for the files of tests: unique ones removed by their destructor, and ones named by
 * process id that stay.
 */
#include "support/scratch_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>

#include "support/file_bytes.h"

namespace ebsim {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(const std::string& what) {
  // mkdtemp replaces the six X in place, so afterwards the string holds the real folder name.
  std::string pattern = (fs::temp_directory_path() / ("ebsim-" + what + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a scratch folder from " + pattern);
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // A test may have taken its own permissions away to see a read fail.
  std::error_code ignored;
  // The error codes keep the destructor from throwing.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string ScratchFolder::Write(const std::string& name, const std::string& bytes) const {
  const fs::path file = path_ / name;
  fs::create_directories(file.parent_path());
  WriteWholeFile(file, bytes);
  return file.string();
}

fs::path KeptFolder(const std::string& name) {
  fs::path folder = fs::path(EBSIM_TEST_OUTPUT_DIR) / (name + "-" + std::to_string(getpid()));
  // Process ids are reused, so an earlier run may have left this folder.
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

}  // namespace ebsim
