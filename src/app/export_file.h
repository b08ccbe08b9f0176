#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "core/simulation/run_table.h"
#include "services/output_file.h"

namespace ebsim {

// The file of --export: a temporary beside it is made when it is opened,
// written as the runs draw, flushed at the end of each run, and put in place
// by Commit when the session has ended well (see OutputFile); a session that
// fails or is cut short leaves the path as it was. Every failure, to create it
// or later to write it (a full disk, a file-size limit, the file removed), is
// ProgramError 76 naming the file, so that a table is never cut short without
// a word. A target that is written directly (a pipe) only ever ends at the end
// of a whole row: the rows are kept here and handed to the file in whole rows,
// and when a write fails part way a file is cut back to its last whole row.
class ExportFile final : public TableSink {
 public:
  // Opens `path` for writing; ProgramError 76 when that is not possible.
  [[nodiscard]] static std::unique_ptr<ExportFile> Open(const std::string& path);
  // Takes an open stream (tests hand in one that fails on purpose); the
  // stream is made unbuffered, the rows wait here instead.
  ExportFile(std::FILE* file, std::string name);
  // Writes what waits, as far as it goes, and closes the file; a file of
  // Open that was not committed is removed, and its path left as it was.
  ~ExportFile() override;
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;

  // `text` must end at the end of a row (every caller writes whole lines).
  void Write(std::string_view text) override;
  void Flush() override;
  // Flushes the table and puts it in place under its name; ProgramError 76
  // when that fails. Only for a file of Open.
  void Commit();

 private:
  // Hands the waiting rows to the file; false, with the file cut back to its
  // last whole row and `error` set, when that fails.
  [[nodiscard]] bool WritePending(int& error);
  [[noreturn]] void Fail(int error, const std::string& reason = "");

  std::unique_ptr<OutputFile> output_;  // the file of Open; it owns file_
  std::FILE* file_;
  std::string name_;
  std::string pending_;    // whole rows not yet handed to the file
  long long written_ = 0;  // bytes the file holds, all of them whole rows
  bool failed_ = false;
};

}  // namespace ebsim
