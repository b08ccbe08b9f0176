#pragma once

#include <filesystem>
#include <string>

namespace ebsim {

// Every byte of the file at `path`; "" when it cannot be read (the test's
// own checks then say what is missing).
[[nodiscard]] std::string ReadWholeFile(const std::filesystem::path& path);

// Writes the bytes as the whole of the file at `path` (made or emptied first);
// std::runtime_error when they cannot all be written.
void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace ebsim
