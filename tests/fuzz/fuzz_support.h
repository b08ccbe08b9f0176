#pragma once

// Helpers shared by the fuzz targets: a failed property aborts with a message
// (libFuzzer then saves the case), and each process gets one scratch folder.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace ebsim::fuzz {

template <typename... Parts>
[[noreturn]] void Fail(const Parts&... parts) {
  std::ostringstream message;
  (message << ... << parts);
  std::fprintf(stderr, "property failed: %s\n", message.str().c_str());
  std::abort();
}

// A folder of its own for this process under the system's temporary folder,
// removed when the process ends normally.
inline const std::string& ScratchFolder() {
  struct Folder {
    Folder() {
      std::string pattern = (std::filesystem::temp_directory_path() / "ebsim-fuzz-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a scratch folder");
      path = pattern;
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
    std::string path;
  };
  static const Folder folder;
  return folder.path;
}

// Makes the folder the working directory for as long as it lives. libFuzzer
// reads its corpus and writes its findings by relative paths between cases,
// so a case must leave the working directory as it found it.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& folder) : previous_(open(".", O_RDONLY | O_CLOEXEC)) {
    if (previous_ < 0 || chdir(folder.c_str()) != 0) Fail("cannot enter ", folder);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
  ~WorkingFolder() {
    if (fchdir(previous_) != 0) Fail("cannot go back to the working directory");
    close(previous_);
  }

 private:
  int previous_;
};

// The largest value in a framebuffer. Not traced for coverage: a branch per
// pixel tells the fuzzer nothing and would cost more than the case itself.
template <typename Pixels>
[[nodiscard]] __attribute__((no_sanitize("coverage"))) unsigned LargestPixel(const Pixels& pixels) {
  unsigned largest = 0;
  for (const auto pixel : pixels) largest = pixel > largest ? pixel : largest;
  return largest;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) Fail("cannot write ", path);
}

}  // namespace ebsim::fuzz
