#include "app/file_overlap.h"

#include <sys/stat.h>

#include <filesystem>
#include <iterator>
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

// True when `path` lies inside `folder`: both absolute and resolved.
[[nodiscard]] bool Inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto at = path.begin();
  for (auto part = folder.begin(); part != folder.end(); ++part, ++at) {
    if (part->empty() && std::next(part) == folder.end()) break;  // a trailing slash
    if (at == path.end() || *at != *part) return false;
  }
  return at != path.end();
}

}  // namespace

void RefuseOutputsInFolders(const std::vector<GuardedFolder>& folders,
                            const std::vector<NamedFile>& outputs) {
  for (const NamedFile& output : outputs) {
    if (output.path.empty()) continue;
    const FileIdentity identity = IdentityOf(output.path);
    if (identity.characterDevice) continue;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(output.path, error);
    if (error) continue;
    const std::filesystem::path resolved =
        std::filesystem::weakly_canonical(absolute, error).lexically_normal();
    if (error) continue;
    for (const GuardedFolder& folder : folders) {
      if (folder.path.empty() || (!identity.exists && !folder.newFiles)) continue;
      const std::filesystem::path where = std::filesystem::canonical(folder.path, error);
      if (error || !Inside(resolved, where)) continue;
      throw UsageError(Described(output) + " would write over " +
                       (identity.exists ? "a file of " : "a file read from ") + folder.role + " '" +
                       folder.path + "', which the program reads: write it elsewhere");
    }
  }
}

void RefuseOverlappingFiles(const std::vector<NamedFile>& inputs,
                            const std::vector<NamedFile>& outputs) {
  std::vector<FileIdentity> outputIds;
  outputIds.reserve(outputs.size());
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
