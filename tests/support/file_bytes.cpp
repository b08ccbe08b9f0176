#include "support/file_bytes.h"

#include <fstream>
#include <sstream>

namespace ebsim {

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

}  // namespace ebsim
