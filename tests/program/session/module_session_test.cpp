// The window and the FITS reader are modules the program opens only when it
// needs them: which shared libraries a start loads (as the dynamic loader
// reports them with LD_DEBUG=libs), and what a program says whose module is
// missing or broken.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/program_error.h"
#include "program/session/session_checks.h"
#include "support/child_process.h"
#include "support/fixture_data.h"
#include "support/scratch_folder.h"

namespace ebsim::session {
namespace {

namespace fs = std::filesystem;

const std::string kFits =
    TestDataPath("observations/tess2018292075959-s0004-0000000098853987-0124-s_lc.fits");

struct Started {
  ProgramOutcome outcome;
  std::set<std::string> libraries;  // the file names of the libraries it loaded
};

// Runs `program` with `args`, no display and no audio server to be found,
// and gathers the libraries the loader initialised.
[[nodiscard]] Started Start(const std::string& program, const std::vector<std::string>& args) {
  ChildProcess::Options options;
  options.environment = {{"LD_DEBUG", "libs"},
                         {"DISPLAY", std::nullopt},
                         {"WAYLAND_DISPLAY", std::nullopt},
                         {"XDG_DATA_HOME", "/nonexistent"}};
  options.captureError = true;
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  Started started;
  started.outcome = RunProgramToEnd(words, options, 120);
  std::istringstream lines(started.outcome.err);
  std::string line;
  const std::string marker = "calling init: ";
  while (std::getline(lines, line)) {
    const std::size_t at = line.find(marker);
    if (at != std::string::npos)
      started.libraries.insert(fs::path(line.substr(at + marker.size())).filename().string());
  }
  return started;
}

// Whether one of the libraries' names starts with `stem`.
[[nodiscard]] bool Loaded(const std::set<std::string>& libraries, const std::string& stem) {
  for (const std::string& library : libraries)
    if (library.rfind(stem, 0) == 0) return true;
  return false;
}

struct LoadCase {
  const char* what;
  std::vector<std::string> args;
  int status;
  std::vector<std::string> loaded;  // stems of libraries it must load
  std::vector<std::string> absent;  // and of those it must not
};

// The libraries the window brings, and those of CFITSIO.
const std::vector<std::string> kWindowLibraries = {"ebsim-window.so", "libSDL2", "libX11",
                                                   "libasound", "libpulse"};
const std::vector<std::string> kFitsLibraries = {"ebsim-fits.so", "libcfitsio", "libcurl",
                                                 "libgnutls"};

[[nodiscard]] std::vector<std::string> Both() {
  std::vector<std::string> both = kWindowLibraries;
  both.insert(both.end(), kFitsLibraries.begin(), kFitsLibraries.end());
  return both;
}

TEST(ProgramModules, AStartLoadsTheWindowAndCfitsioOnlyWhenItUsesThem) {
  const std::string& data = FixtureFolder();
  const LoadCase cases[] = {
      {"--version", {"--version"}, 0, {}, Both()},
      {"a headless session without keys", {"--headless", "-C", data, "--keys", ""}, 0, {}, Both()},
      {"a headless session with a table of observations",
       {"--headless", "-C", data, "--keys", "", "--observed",
        ShippedDataFolder() + "/observations/cm-dra.csv"},
       0,
       {},
       Both()},
      {"a headless session with a FITS light curve",
       {"--headless", "-C", data, "--keys", "", "--observed", kFits},
       0,
       {"ebsim-fits.so", "libcfitsio"},
       kWindowLibraries},
      {"the window, with no display to open it on",
       {"-C", data},
       kInvalidArgument,
       {"ebsim-window.so", "libSDL2"},
       kFitsLibraries},
  };
  for (const LoadCase& c : cases) {
    const Started started = Start(EBSIM_BINARY, c.args);
    EXPECT_EQ(started.outcome.status, c.status) << c.what << "\n" << started.outcome.err;
    ASSERT_FALSE(started.libraries.empty()) << c.what << ": LD_DEBUG reported no library";
    for (const std::string& library : c.loaded)
      EXPECT_TRUE(Loaded(started.libraries, library)) << c.what << ": " << library << " not loaded";
    for (const std::string& library : c.absent)
      EXPECT_FALSE(Loaded(started.libraries, library)) << c.what << ": " << library << " loaded";
  }
}

struct MissingCase {
  const char* what;
  std::optional<std::string> moduleBytes;  // ebsim-fits.so and ebsim-window.so beside the copy
  std::vector<std::string> args;
  int status;
  const char* message;  // a part of stderr
};

// A copy of the program alone, without its modules (or with files of their
// names that are no shared objects), starts without them until it needs one,
// and then ends with the status of what it could not do, naming the module
// and the loader's reason.
TEST(ProgramModules, AMissingOrBrokenModuleIsNamedWithTheLoadersReason) {
  const std::string& data = FixtureFolder();
  const MissingCase cases[] = {
      {"a headless session needs neither module",
       std::nullopt,
       {"--headless", "-C", data, "--keys", ""},
       0,
       ""},
      {"a FITS file without the FITS module",
       std::nullopt,
       {"--headless", "-C", data, "--keys", "", "--observed", kFits},
       kBadObservations,
       "FITS files cannot be read: cannot load the module ebsim-fits.so: it is neither beside "
       "the program"},
      {"the window without the window module",
       std::nullopt,
       {"-C", data},
       kInvalidArgument,
       "error 5: cannot load the module ebsim-window.so: it is neither beside the program"},
      {"a FITS module that is no shared object",
       "not a module\n",
       {"--headless", "-C", data, "--keys", "", "--observed", kFits},
       kBadObservations,
       "cannot load the module ebsim-fits.so: "},
      {"a window module that is no shared object",
       "not a module\n",
       {"-C", data},
       kInvalidArgument,
       "cannot load the module ebsim-window.so: "},
  };
  for (const MissingCase& c : cases) {
    const ScratchFolder folder("module-copy");
    const std::string program = folder.Path("ebsim");
    fs::copy_file(EBSIM_BINARY, program);
    if (c.moduleBytes) {
      (void)folder.Write("ebsim-fits.so", *c.moduleBytes);
      (void)folder.Write("ebsim-window.so", *c.moduleBytes);
    }
    const Started started = Start(program, c.args);
    const std::string& err = started.outcome.err;
    EXPECT_EQ(started.outcome.status, c.status) << c.what << "\n" << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << "\n" << err;
    // The loader's own words follow: a file too short to be an ELF object.
    if (c.moduleBytes) {
      EXPECT_NE(err.find(folder.Path("") + "ebsim-"), std::string::npos) << c.what << "\n" << err;
    }
    EXPECT_FALSE(Loaded(started.libraries, "libSDL2")) << c.what;
    EXPECT_FALSE(Loaded(started.libraries, "libcfitsio")) << c.what;
  }
}

}  // namespace
}  // namespace ebsim::session
