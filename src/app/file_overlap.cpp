#include "app/file_overlap.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "app/command_line.h"

namespace ebsim {
namespace {

// What decides whether two paths are one file.
struct FileIdentity {
  bool exists = false;
  bool characterDevice = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string resolved;  // for a file not made yet
};

[[nodiscard]] FileIdentity IdentityOf(const std::string& path) {
  FileIdentity identity;
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    identity.exists = true;
    identity.characterDevice = S_ISCHR(info.st_mode);
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    return identity;
  }
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  identity.resolved = (error ? absolute : resolved).lexically_normal().string();
  return identity;
}

[[nodiscard]] bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  if (a.exists != b.exists) return false;
  if (a.exists) return a.device == b.device && a.inode == b.inode;
  return a.resolved == b.resolved;
}

[[nodiscard]] std::string Described(const NamedFile& file) {
  return file.role + " '" + file.path + "'";
}

}  // namespace

void RefuseOverlappingFiles(const std::vector<NamedFile>& inputs,
                            const std::vector<NamedFile>& outputs) {
  std::vector<FileIdentity> outputIds;
  for (const NamedFile& output : outputs) outputIds.push_back(IdentityOf(output.path));
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    if (outputs[k].path.empty()) continue;
    for (const NamedFile& input : inputs) {
      if (input.path.empty() || !SameFile(outputIds[k], IdentityOf(input.path))) continue;
      throw UsageError(Described(outputs[k]) + " would write over " + Described(input) +
                       ", which the session reads");
    }
    for (std::size_t j = 0; j < k; ++j) {
      if (outputs[j].path.empty() || outputIds[k].characterDevice) continue;
      if (!SameFile(outputIds[j], outputIds[k])) continue;
      throw UsageError(Described(outputs[j]) + " and " + Described(outputs[k]) +
                       " are one file: give each output a file of its own");
    }
  }
}

}  // namespace ebsim
