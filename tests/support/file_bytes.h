#pragma once

#include <filesystem>
#include <string>

namespace ebsim {

// Every byte of the file at `path`; "" when it cannot be read (the test's
// own checks then say what is missing).
[[nodiscard]] std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace ebsim
