#pragma once

// Helpers shared by the fuzz targets: a failed property aborts with a message
// (libFuzzer then saves the case), and each process gets one scratch folder.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

namespace ebsim::fuzz {

template <typename... Parts>
[[noreturn]] void Fail(const Parts&... parts) {
  std::ostringstream message;
  (message << ... << parts);
  std::fprintf(stderr, "property failed: %s\n", message.str().c_str());
  std::abort();
}

// A folder of its own for this process, in memory (/dev/shm) where the system
// has it, else under the system's temporary folder; removed when the process
// ends normally. A case that writes files costs far less in memory.
inline const std::string& ScratchFolder() {
  struct Folder {
    Folder() {
      std::error_code error;
      const std::filesystem::path shared = "/dev/shm";
      const std::filesystem::path base =
          std::filesystem::is_directory(shared, error) && access(shared.c_str(), W_OK) == 0
              ? shared
              : std::filesystem::temp_directory_path();
      std::string pattern = (base / "ebsim-fuzz-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a scratch folder");
      path = pattern;
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
    std::string path;
  };
  static const Folder folder;
  return folder.path;
}

// Makes the folder the working directory for as long as it lives. libFuzzer
// reads its corpus and writes its findings by relative paths between cases,
// so a case must leave the working directory as it found it. Nothing but this
// class changes the working directory in a fuzz target, and one lives at a
// time, so the folder the process started in is opened once and gone back to
// after every case.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& folder) {
    if (StartingFolder() < 0 || chdir(folder.c_str()) != 0) Fail("cannot enter ", folder);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
  ~WorkingFolder() {
    if (fchdir(StartingFolder()) != 0) Fail("cannot go back to the working directory");
  }

 private:
  static int StartingFolder() {
    static const int folder = open(".", O_RDONLY | O_CLOEXEC);
    return folder;
  }
};

// The largest value in a framebuffer when it is above 15, else 0: whether
// every pixel is a palette index. Not instrumented at all: a branch per pixel
// tells the fuzzer nothing, and the checks of the sanitizers would make a
// plain scan of an array of known size cost more than a whole session start.
// Never inlined, since the caller's instrumentation would then cover the
// loop. The bytes are taken eight at a time, and one by one only when one of
// them is above 15.
[[nodiscard]] __attribute__((no_sanitize("coverage", "address", "undefined"),
                             noinline)) inline unsigned
PixelAbovePalette(const std::uint8_t* pixels, std::size_t count) {
  std::uint64_t bits = 0;
  std::size_t k = 0;
  for (; k + sizeof bits <= count; k += sizeof bits) {
    std::uint64_t word = 0;
    std::memcpy(&word, pixels + k, sizeof word);
    bits |= word;
  }
  for (; k < count; ++k) bits |= pixels[k];
  if ((bits & 0xf0f0f0f0f0f0f0f0u) == 0) return 0;
  std::uint8_t largest = 0;
  for (k = 0; k < count; ++k) largest = pixels[k] > largest ? pixels[k] : largest;
  return largest;
}

// The file made or emptied and given the bytes, by the system calls alone: a
// file stream costs a case that writes one more than the writing.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) Fail("cannot write ", path);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = write(file, bytes.data() + written, bytes.size() - written);
    if (count <= 0) Fail("cannot write ", path);
    written += static_cast<std::size_t>(count);
  }
  if (close(file) != 0) Fail("cannot write ", path);
}

// A file the cases write over and over, written only when its bytes change
// (most mutations change one file of a case, not all of them). The file must
// be changed by nothing else.
class CaseFile {
 public:
  explicit CaseFile(std::string path) : path_(std::move(path)) {}
  void Write(const std::string& bytes) {
    if (written_ && bytes == bytes_) return;
    written_ = false;
    WriteFile(path_, bytes);
    bytes_ = bytes;
    written_ = true;
  }

 private:
  std::string path_;
  std::string bytes_;
  bool written_ = false;
};

// One object per process, set back before each case to the state of a newly
// made one, without the cost of making it: the framebuffer alone is 300 KB.
// `Object` must be copy-assignable and made whole by its default constructor.
template <typename Object>
[[nodiscard]] Object& FreshObject() {
  static const auto pristine = std::make_unique<const Object>();
  static const auto object = std::make_unique<Object>();
  *object = *pristine;
  return *object;
}

}  // namespace ebsim::fuzz
