#pragma once

// What the soak tests share: the count of open descriptors and of child
// processes, the heap in use, and the environment the sessions run in.

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/process_counts.h"

// Under AddressSanitizer malloc's own counts stay 0; the sanitizer's runtime
// counts the heap instead. Its header is not installed with every compiler,
// so the one function is declared here.
#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define EBSIM_SOAK_ASAN_HEAP 1
#endif

namespace ebsim::soak {

[[nodiscard]] inline std::size_t OpenDescriptors() { return OpenDescriptorsOf(getpid()); }

// The processes whose parent is this process (zombies included).
[[nodiscard]] inline std::size_t ChildProcesses() { return ChildProcessesOf(getpid()); }

[[nodiscard]] inline std::size_t HeapInUse() {
#ifdef EBSIM_SOAK_ASAN_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// The working directory is the shipped data folder, and a stand-in pager
// named "more" comes first in PATH: it prints the file at once without
// waiting for keys, so a help restart costs one short shell command.
class SoakEnvironment {
 public:
  SoakEnvironment() : previousFolder_(std::filesystem::current_path()) {
    namespace fs = std::filesystem;
    const char* path = std::getenv("PATH");
    previousPath_ = path != nullptr ? path : "";
    binFolder_ = fs::path(EBSIM_TEST_OUTPUT_DIR) / ("soak-bin-" + std::to_string(getpid()));
    fs::create_directories(binFolder_);
    const fs::path pager = binFolder_ / "more";
    std::ofstream(pager) << "#!/bin/sh\n"
                            "# stand-in pager: the file at once, no waiting\n"
                            "for last; do :; done\n"
                            "cat -- \"$last\"\n";
    fs::permissions(pager, fs::perms::owner_all);
    setenv("PATH", (binFolder_.string() + ":" + previousPath_).c_str(), 1);
    unsetenv("COMSPEC");
    fs::current_path(fs::path(EBSIM_SOURCE_DIR) / "data");
  }
  SoakEnvironment(const SoakEnvironment&) = delete;
  SoakEnvironment& operator=(const SoakEnvironment&) = delete;
  ~SoakEnvironment() {
    std::filesystem::current_path(previousFolder_);
    setenv("PATH", previousPath_.c_str(), 1);
    std::error_code ignored;
    std::filesystem::remove_all(binFolder_, ignored);
  }

 private:
  std::filesystem::path previousFolder_;
  std::string previousPath_;
  std::filesystem::path binFolder_;
};

}  // namespace ebsim::soak
