/*
 * Writes a table through a C stream, turning a failed open, write or flush into a ProgramError
 * that names the file, after which a failed write or flush silences later ones.
 */
#include "startup/export_file.h"

#include <cerrno>
#include <cstring>

#include "platform/program_error.h"

namespace ebsim {

std::unique_ptr<ExportFile> ExportFile::Open(const std::string& path) {
  // Cleared so that a stale errno is not reported; still 0 after a failure, it selects the
  // fallback text.
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    const std::string reason = errno != 0 ? std::strerror(errno) : "cannot be created";
    throw ProgramError(kPathNotFound, "cannot write the table '" + path + "': " + reason);
  }
  return std::make_unique<ExportFile>(file, path);
}

ExportFile::ExportFile(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {}

ExportFile::~ExportFile() {
  if (file_ != nullptr) std::fclose(file_);
}

// The flag is set before the throw, so RunSession's closing Flush returns quietly instead of
// reporting the same failure twice. An error of 0 is reported as EIO.
void ExportFile::Fail(int error) {
  failed_ = true;
  throw ProgramError(kPathNotFound, "cannot write the table '" + name_ +
                                        "': " + std::strerror(error != 0 ? error : EIO));
}

void ExportFile::Write(std::string_view text) {
  // After a failure nothing more is written: the error already ends the program.
  if (failed_) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) Fail(errno);
}

void ExportFile::Flush() {
  if (failed_) return;
  errno = 0;
  // The stream's error indicator is sticky, so ferror catches an earlier failure even when this
  // fflush succeeds.
  if (std::fflush(file_) != 0 || std::ferror(file_) != 0) Fail(errno);
}

}  // namespace ebsim
