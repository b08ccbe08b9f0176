// Start-up over arbitrary configuration and texts files. A case is the bytes
// of Config.ecl, a byte 0x1e, and the bytes of a file named "texts" (the name
// the seeds give in Config.ecl). The folder also holds a folder "dir" and a
// plain file "plain", so that names can miss, hit a folder or run through a
// file. The program then gets the keys of one one-step run (its labels carry
// T(1) to T(3)) and the exit key; every caption is drawn on the way. It must
// end at the exit key or with error 53, 62 or 76, and nothing else.
//
// The two files are written only when a case changes them, and every case
// starts from a simulator as newly made (one simulator, set back each time).
//
// Texts-file names that lead to a device, a pipe or the kernel's virtual
// files are passed over: reading those can wait for ever, which says nothing
// about the program.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/start_up.h"
#include "core/program_error.h"
#include "core/simulation/simulator.h"
#include "frontends/headless/headless_platform.h"
#include "fuzz_support.h"
#include "services/text_file.h"

namespace {

using ebsim::fuzz::Fail;

constexpr char kSeparator = '\x1e';

// The scratch folder, with the folder and the files the names may meet.
[[nodiscard]] const std::string& CaseFolder() {
  static const std::string folder = [] {
    const std::string& path = ebsim::fuzz::ScratchFolder();
    if (mkdir((path + "/dir").c_str(), 0700) != 0) Fail("cannot make dir");
    ebsim::fuzz::WriteFile(path + "/plain", "not a folder\n");
    ebsim::fuzz::WriteFile(path + "/help", "help\n");
    return path;
  }();
  return folder;
}

// The texts-file name as start-up will read it, when Config.ecl gives one.
[[nodiscard]] std::string TextsFileName(const std::string& config) {
  try {
    ebsim::TextFiles files;
    files.OpenTextBytes(config, "Config.ecl");
    return files.ReadTextField();
  } catch (const ebsim::ProgramError&) {
    return "";
  }
}

[[nodiscard]] bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// True for a name that could make a read wait: anything but a regular file or
// a folder, and anything else under /dev, /proc or /sys. What lies in the case
// folder was made here and never waits, even where the folder itself is under
// /dev (/dev/shm); a name without a slash names an entry of it (or the folder
// above, a folder).
[[nodiscard]] bool MightBlock(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  struct stat info {};
  if (stat(name.c_str(), &info) != 0) return false;
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return true;
  if (name.find('/') == std::string::npos) return false;
  char* resolved = realpath(name.c_str(), nullptr);
  if (resolved == nullptr) return false;
  const std::string full = resolved;
  free(resolved);
  if (full == CaseFolder() || StartsWith(full, (CaseFolder() + "/").c_str())) return false;
  return StartsWith(full, "/dev/") || StartsWith(full, "/proc/") || StartsWith(full, "/sys/");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ebsim::fuzz::WorkingFolder inCaseFolder(CaseFolder());
  // Once: the files of the case folder are read, by either name, or the cases
  // would test nothing but missing texts files.
  static const bool caseFilesRead = [] {
    if (MightBlock("plain") || MightBlock(CaseFolder() + "/plain"))
      Fail("a file of the case folder is passed over as one that could block");
    return true;
  }();
  (void)caseFilesRead;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find(kSeparator);
  static ebsim::fuzz::CaseFile config("Config.ecl");
  static ebsim::fuzz::CaseFile texts("texts");
  const std::string configBytes = bytes.substr(0, split);
  config.Write(configBytes);
  texts.Write(split == std::string::npos ? "" : bytes.substr(split + 1));
  if (MightBlock(TextsFileName(configBytes))) return 0;

  ebsim::Simulator& sim = ebsim::fuzz::FreshObject<ebsim::Simulator>();
  ebsim::HeadlessPlatform platform({"q", ".", "1", "\r", "1", "s"});
  sim.AttachPlatform(platform);
  try {
    ebsim::StartUp(sim);
  } catch (const ebsim::ProgramError& error) {
    const int code = error.code();
    if (code != ebsim::kFileNotFound && code != ebsim::kInputPastEnd &&
        code != ebsim::kPathOrWriteError)
      Fail("start-up ended with error ", code, ": ", error.what());
    return 0;
  } catch (const ebsim::ScriptEnded&) {
    Fail("the keys ran out before the exit key");
  }
  if (platform.keysWaiting() != 0) Fail("start-up ended before the exit key");
  return 0;
}
