#pragma once

#include <sys/resource.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/raster/graphics.h"
#include "support/fixture_data.h"

namespace ebsim::session {

// What one run of the ebsim program left behind.
struct Session {
  int status = -1;  // exit status; -1 when it did not end normally (signal, timeout)
  std::string out;  // stdout
  std::string err;  // stderr
  std::string log;  // the --log file ("" when not written)
  std::optional<Framebuffer> screen;  // the --screenshot, when one was written
  std::string folder;                 // where the files of this session are kept
};

// A folder with a Config.ecl, a texts file of nine short captions and a help
// file, written once per test process. Sessions in it do not change when the
// shipped captions are reworded.
[[nodiscard]] const std::string& FixtureFolder();

// What a run changes about the process it starts in: variables set on top of
// the test's environment (XDG_DATA_HOME is /nonexistent unless set here), and
// a limit on the size of the files it writes (SIGXFSZ ignored, so that a write
// past it fails with EFBIG as on a full disk, unless `fileSizeSignalKept`,
// which leaves it to the program).
struct ProcessSetup {
  std::map<std::string, std::string> environment;
  std::optional<rlim_t> fileSizeLimit;
  bool fileSizeSignalKept = false;
  std::optional<rlim_t> openFilesLimit;
  std::optional<std::string> standardInput;   // a file; /dev/null when not given
  std::optional<std::string> standardOutput;  // a file instead of stdout.txt
  bool standardOutputClosedPipe = false;      // a pipe whose reader is gone
  // The program started through a link outside its build folder, where it
  // finds no data of its source tree, as an installed copy finds none where
  // nothing is installed.
  bool outsideBuildFolder = false;
};

// Runs the built program with `args` (the program name is added) and waits
// for it, at most `timeout_s` seconds; a program still running then is killed
// by its process id and the session fails.
[[nodiscard]] Session RunProgram(const std::vector<std::string>& args, double timeout_s = 120,
                                 const ProcessSetup& setup = {});

// Runs `ebsim --headless -C folder --keys keys --screenshot ... --log ...` and
// reads back the screenshot and the log.
[[nodiscard]] Session RunHeadless(const std::string& keys,
                                  const std::string& folder = FixtureFolder(),
                                  const ProcessSetup& setup = {});

// The frame that `ebsim --headless -C <the shipped data> --keys keys
// --screenshot path` with `options` shows at its end; a session that does not
// end with 0 or gives no picture fails the test.
[[nodiscard]] Framebuffer ShownFrame(const std::vector<std::string>& options,
                                     const std::string& keys, const std::string& path);

}  // namespace ebsim::session
