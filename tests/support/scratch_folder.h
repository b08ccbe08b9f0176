#pragma once

#include <filesystem>
#include <string>

namespace ebsim {

// A fresh folder of its own under the system's temporary folder, removed with
// everything in it when the object goes. Tests run in parallel, each in its own
// process, so a fixed name would let one test remove another's files.
class ScratchFolder {
 public:
  // `what` becomes part of the folder's name, to tell leftovers apart.
  explicit ScratchFolder(const std::string& what = "test");
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // The full path of `name` in the folder.
  [[nodiscard]] std::string Path(const std::string& name) const { return (path_ / name).string(); }

  // Writes the bytes into the file `name` (parent folders made as needed) and
  // gives its full path.
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

// A folder under the tests' output folder, named `name` and the test
// process's id, emptied first and kept after the test for a look at what a
// failed test left.
[[nodiscard]] std::filesystem::path KeptFolder(const std::string& name);

}  // namespace ebsim
