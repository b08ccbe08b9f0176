/*
 * Places the built program in a folder named after the process id, on the first call only; later
 * calls return the same path.
 */
#include "support/program_outside.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace ebsim {

const std::string& ProgramOutsideBuildFolder() {
  namespace fs = std::filesystem;
  static const std::string program = [] {
    const fs::path bin =
        fs::path(EBSIM_TEST_OUTPUT_DIR) / ("away-" + std::to_string(getpid())) / "bin";
    fs::remove_all(bin.parent_path());
    fs::create_directories(bin);
    std::error_code error;
    // Hard links cannot cross filesystems, hence the copy on error.
    fs::create_hard_link(EBSIM_BINARY, bin / "ebsim", error);
    if (error) fs::copy_file(EBSIM_BINARY, bin / "ebsim");
    return (bin / "ebsim").string();
  }();
  return program;
}

}  // namespace ebsim
