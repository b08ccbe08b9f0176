#include "services/program_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include "core/program_error.h"

namespace ebsim {
namespace {

namespace fs = std::filesystem;

// What the loader says when the address space has no room for a library's
// segments ("failed to map segment from shared object", with no reason; an
// executable mapping refused otherwise would have stopped the program
// itself), for its own bookkeeping or a library's thread-local storage.
[[nodiscard]] bool OutOfMemory(std::string_view reason) {
  std::string lower(reason);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const char* words :
       {"failed to map segment", "cannot map zero-fill pages", "allocate memory", "out of memory"})
    if (lower.find(words) != std::string::npos) return true;
  return false;
}

[[noreturn]] void Refuse(const std::string& file, ErrorCode code, const std::string& reason) {
  if (OutOfMemory(reason)) throw std::bad_alloc();
  throw ProgramError(code, "cannot load the module " + file + ": " + reason);
}

// Where the module lies: beside the program, else in the installed folder.
[[nodiscard]] fs::path ModulePath(const std::string& file, ErrorCode code) {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return fs::path(EBSIM_MODULE_DIR) / file;
  fs::path beside = program.parent_path() / file;
  if (fs::exists(beside, error)) return beside;
  fs::path installed =
      (program.parent_path() / EBSIM_MODULE_DIR_FROM_BIN / file).lexically_normal();
  if (fs::exists(installed, error)) return installed;
  Refuse(file, code,
         "it is neither beside the program (" + beside.string() + ") nor in " +
             installed.parent_path().string());
}

}  // namespace

void* ProgramModuleEntry(const std::string& file, const char* entry, ErrorCode code) {
  const std::string path = ModulePath(file, code).string();
  // Never closed: what it made (a window, its threads) lives to the end.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* reason = dlerror();
    Refuse(file, code, reason != nullptr ? reason : path + ": not found");
  }
  dlerror();
  void* address = dlsym(module, entry);
  if (address == nullptr) {
    const char* reason = dlerror();
    Refuse(file, code,
           reason != nullptr ? reason : path + ": " + std::string(entry) + " is a null symbol");
  }
  return address;
}

}  // namespace ebsim
