#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "simulation/run_table.h"

namespace ebsim {

// The file of --export: created (or emptied) when it is opened, written as
// the runs draw, flushed at the end of each run. Every failure, to create it
// or later to write it (a full disk), is ProgramError 76 naming the file, so
// that a table is never cut short without a word.
class ExportFile final : public TableSink {
 public:
  // Opens `path` for writing; ProgramError 76 when that is not possible.
  [[nodiscard]] static std::unique_ptr<ExportFile> Open(const std::string& path);
  // Takes an open stream (tests hand in one that fails on purpose).
  ExportFile(std::FILE* file, std::string name);
  ~ExportFile() override;
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;

  void Write(std::string_view text) override;
  void Flush() override;

 private:
  [[noreturn]] void Fail(int error);

  std::FILE* file_;
  std::string name_;
  bool failed_ = false;
};

}  // namespace ebsim
