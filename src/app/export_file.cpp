#include "app/export_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/program_error.h"
#include "services/stop_signal.h"

namespace ebsim {
namespace {

// The rows of a long run are handed to the file in parts of about this size.
constexpr std::size_t kPendingLimitBytes = std::size_t{64} * 1024;

}  // namespace

std::unique_ptr<ExportFile> ExportFile::Open(const std::string& path) {
  auto output = std::make_unique<OutputFile>(path, "the table");
  auto table = std::make_unique<ExportFile>(output->stream(), path);
  table->output_ = std::move(output);
  return table;
}

ExportFile::ExportFile(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {
  // Unbuffered, so that nothing is written behind the rows' backs when the
  // stream is closed after a failure.
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

ExportFile::~ExportFile() {
  if (file_ == nullptr) return;
  int ignored = 0;
  if (!failed_) static_cast<void>(WritePending(ignored));
  // A file of Open is closed (and its temporary removed) by its OutputFile.
  if (!output_) std::fclose(file_);
}

void ExportFile::Commit() {
  Flush();
  if (!output_) return;
  // A table that failed once is never put in place.
  if (failed_) {
    output_->Abandon();
    return;
  }
  try {
    output_->Commit();
  } catch (const ProgramError&) {
    failed_ = true;
    throw;
  }
}

bool ExportFile::WritePending(int& error) {
  if (pending_.empty()) return true;
  errno = 0;
  const std::size_t done = std::fwrite(pending_.data(), 1, pending_.size(), file_);
  if (done == pending_.size() && std::ferror(file_) == 0) {
    written_ += static_cast<long long>(done);
    pending_.clear();
    return true;
  }
  error = errno != 0 ? errno : EIO;
  // Part of a row may have reached the file: it goes again, and the file ends
  // with the last row that was whole before.
  const int fd = fileno(file_);
  if (fd >= 0 && ftruncate(fd, static_cast<off_t>(written_)) != 0) {
    // Nothing more can be done; the error below still ends the program.
  }
  pending_.clear();
  return false;
}

void ExportFile::Fail(int error, const std::string& reason) {
  failed_ = true;
  // A write a stop signal broke off ends as the signal does.
  if (error == EINTR) ThrowIfStopSignalled();
  throw ProgramError(
      kPathOrWriteError,
      "cannot write the table '" + name_ +
          "': " + (reason.empty() ? std::strerror(error != 0 ? error : EIO) : reason) +
          (output_ && !output_->direct() ? "; the file keeps what it held before"
                                         : "; it holds the whole rows written before"));
}

void ExportFile::Write(std::string_view text) {
  // After a failure nothing more is written: the error already ends the program.
  if (failed_) return;
  pending_ += text;
  if (pending_.size() < kPendingLimitBytes) return;
  int error = 0;
  if (!WritePending(error)) Fail(error);
}

void ExportFile::Flush() {
  if (failed_) return;
  int error = 0;
  if (!WritePending(error)) Fail(error);
  errno = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_) != 0) Fail(errno);
  // A file removed while it is written takes every row with it when it is
  // closed; that is a failure too, not a table that seems to be there.
  const int fd = fileno(file_);
  struct stat status {};
  if (fd >= 0 && fstat(fd, &status) == 0 && status.st_nlink == 0)
    Fail(0, "the file was removed while the runs were written");
}

}  // namespace ebsim
