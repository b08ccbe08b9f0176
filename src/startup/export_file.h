#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "simulation/run_table.h"

namespace ebsim {

// The file of --export: created (or emptied) when it is opened, written as
// the runs draw, flushed at the end of each run. Every failure, to create it
// or later to write it (a full disk, a file-size limit, the file removed), is
// ProgramError 76 naming the file, so that a table is never cut short without
// a word. The file only ever ends at the end of a whole row: the rows are
// kept here and handed to the file in whole rows, and when a write fails part
// way the file is cut back to the last whole row it holds.
class ExportFile final : public TableSink {
 public:
  // Opens `path` for writing; ProgramError 76 when that is not possible.
  [[nodiscard]] static std::unique_ptr<ExportFile> Open(const std::string& path);
  // Takes an open stream (tests hand in one that fails on purpose); the
  // stream is made unbuffered, the rows wait here instead.
  ExportFile(std::FILE* file, std::string name);
  // Writes what waits, as far as it goes, and closes the file.
  ~ExportFile() override;
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;

  // `text` must end at the end of a row (every caller writes whole lines).
  void Write(std::string_view text) override;
  void Flush() override;

 private:
  // Hands the waiting rows to the file; false, with the file cut back to its
  // last whole row and `error` set, when that fails.
  [[nodiscard]] bool WritePending(int& error);
  [[noreturn]] void Fail(int error, const std::string& reason = "");

  std::FILE* file_;
  std::string name_;
  std::string pending_;    // whole rows not yet handed to the file
  long long written_ = 0;  // bytes the file holds, all of them whole rows
  bool failed_ = false;
};

}  // namespace ebsim
