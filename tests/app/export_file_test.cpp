#include "app/export_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "core/program_error.h"
#include "support/scratch_folder.h"

namespace ebsim {
namespace {

// A stream that takes `room` bytes and then fails as a full disk does.
struct FillingDisk {
  std::size_t room;
  std::string kept;
};

ssize_t WriteToFillingDisk(void* cookie, const char* bytes, std::size_t size) {
  auto* disk = static_cast<FillingDisk*>(cookie);
  if (disk->kept.size() + size > disk->room) {
    errno = ENOSPC;
    return -1;
  }
  disk->kept.append(bytes, size);
  return static_cast<ssize_t>(size);
}

[[nodiscard]] std::FILE* OpenFillingDisk(FillingDisk& disk) {
  cookie_io_functions_t functions{};
  functions.write = &WriteToFillingDisk;
  return fopencookie(&disk, "w", functions);
}

[[nodiscard]] int ErrorOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const ProgramError& error) {
    return error.code();
  }
  return 0;
}

TEST(ExportFile, AWriteThatFailsLaterIsError76NotASilentlyShortTable) {
  FillingDisk disk{100, ""};
  ExportFile file(OpenFillingDisk(disk), "table.csv");
  file.Write("run,colour,step\n");
  file.Flush();
  EXPECT_EQ(disk.kept, "run,colour,step\n");
  const std::string row(200, 'x');
  EXPECT_EQ(ErrorOf([&] {
              file.Write(row);
              file.Flush();
            }),
            76);
  EXPECT_EQ(ErrorOf([&] { file.Flush(); }), 0) << "the error is told once";
}

TEST(ExportFile, AFileThatCannotBeMadeIsError76) {
  const ScratchFolder folder("export");
  EXPECT_EQ(ErrorOf([&] { (void)ExportFile::Open(folder.Path("absent/table.csv")); }), 76);
  EXPECT_EQ(ErrorOf([&] { (void)ExportFile::Open(folder.path().string()); }), 76) << "a folder";
  EXPECT_EQ(ErrorOf([&] { (void)ExportFile::Open(folder.Path("table.csv")); }), 0);
}

}  // namespace
}  // namespace ebsim
