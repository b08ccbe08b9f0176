// The program in a hostile environment: size limits, few file descriptors,
// signals, outputs over inputs, pipes and devices where files belong. Each
// row gives the status it must end with, a part of its message, and what
// every file it names holds afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program/session/session_checks.h"
#include "services/fits_bytes.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

namespace ebsim::session {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEarlier = "an earlier file\n";

// A copy of the fixture's data files, so that a row may aim at them.
[[nodiscard]] std::string CopyOfData(const ScratchFolder& folder) {
  std::string data = folder.Path("data");
  fs::copy(FixtureFolder(), data, fs::copy_options::recursive);
  return data;
}

// A script for the help's interpreter that sends `signal` to the program,
// then runs the help as usual.
[[nodiscard]] std::string SignallingInterpreter(const ScratchFolder& folder, const char* signal) {
  std::string path = folder.Write("signal-then-sh", std::string("#!/bin/sh\nkill -") + signal +
                                                        " $PPID\nexec /bin/sh \"$@\"\n");
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

struct HostileCase {
  const char* what;
  // The arguments, and the setup of the process, for the case's folder (with
  // earlier.csv, earlier.png and a data copy in data/).
  std::function<std::vector<std::string>(const ScratchFolder&, ProcessSetup&)> start;
  int status;
  const char* message;  // a part of stderr
  // Files of the folder that must hold kEarlier afterwards.
  std::vector<const char*> unchanged;
  // Files of the folder that must not exist afterwards.
  std::vector<const char*> absent;
};

[[nodiscard]] std::vector<std::string> Headless(const ScratchFolder& f, const std::string& keys,
                                                std::vector<std::string> more) {
  std::vector<std::string> args = {"--headless", "-C", f.Path("data"), "--keys", keys};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(HostileSession, EveryRowEndsWithItsStatusAndLeavesNoFileCutOrLost) {
  const HostileCase cases[] = {
      {"a file-size limit during the table, SIGXFSZ as the shell leaves it",
       [](const ScratchFolder& f, ProcessSetup& setup) {
         setup.fileSizeLimit = 8192;
         setup.fileSizeSignalKept = true;
         return Headless(f, "q500\\r3", {"--export", f.Path("earlier.csv")});
       },
       76,
       "cannot write the table",
       {"earlier.csv"},
       {}},
      {"a file-size limit during the screenshot",
       [](const ScratchFolder& f, ProcessSetup& setup) {
         setup.fileSizeLimit = 2048;
         setup.fileSizeSignalKept = true;
         return Headless(f, "3", {"--screenshot", f.Path("earlier.png")});
       },
       76,
       "cannot write the PNG file",
       {"earlier.png"},
       {}},
      {"the table and the log in one file",
       [](const ScratchFolder& f, ProcessSetup&) {
         return Headless(f, "3",
                         {"--export", f.Path("earlier.csv"), "--log", f.Path("earlier.csv")});
       },
       2,
       "are one file",
       {"earlier.csv"},
       {}},
      {"the table and the screenshot in one file not made yet",
       [](const ScratchFolder& f, ProcessSetup&) {
         return Headless(f, "3",
                         {"--export", f.Path("new.csv"), "--screenshot", f.Path("sub/../new.csv")});
       },
       2,
       "are one file",
       {},
       {"new.csv"}},
      {"the table over the observations it lays under the runs",
       [](const ScratchFolder& f, ProcessSetup&) {
         return Headless(f, "3",
                         {"--observed", f.Path("earlier.csv"), "--export", f.Path("earlier.csv")});
       },
       2,
       "the observations of --observed",
       {"earlier.csv"},
       {}},
      {"the observations written over themselves",
       [](const ScratchFolder& f, ProcessSetup&) {
         return std::vector<std::string>{"-C",
                                         f.Path("data"),
                                         "--observed",
                                         f.Path("earlier.csv"),
                                         "--export-observed",
                                         f.Path("earlier.csv")};
       },
       2,
       "the observations of --observed",
       {"earlier.csv"},
       {}},
      {"the table over the configuration",
       [](const ScratchFolder& f, ProcessSetup&) {
         return Headless(f, "3", {"--export", "Config.ecl"});
       },
       2,
       "which the session reads",
       {},
       {}},
      {"the screenshot over the texts file, by a link",
       [](const ScratchFolder& f, ProcessSetup&) {
         fs::create_symlink(f.Path("data/texts.txt"), f.Path("link.png"));
         return Headless(f, "3", {"--screenshot", f.Path("link.png")});
       },
       2,
       "the texts file",
       {},
       {}},
      {"the log over the key script",
       [](const ScratchFolder& f, ProcessSetup&) {
         const std::string keys = f.Write("keys.txt", "3");
         return std::vector<std::string>{"--headless", "-C", f.Path("data"), "--keys-file", keys,
                                         "--log",      keys};
       },
       2,
       "the key script",
       {},
       {}},
      {"a log that cannot be written",
       [](const ScratchFolder& f, ProcessSetup&) {
         return Headless(f, "c", {"--log", "/dev/full"});
       },
       76,
       "cannot write the log '/dev/full'",
       {},
       {}},
      {"a table to a closed pipe",
       [](const ScratchFolder& f, ProcessSetup& setup) {
         setup.standardOutputClosedPipe = true;
         return Headless(f, "3", {"--export", "/dev/stdout"});
       },
       76,
       "Broken pipe",
       {},
       {}},
      {"the help to a full standard output",
       [](const ScratchFolder&, ProcessSetup& setup) {
         setup.standardOutput = "/dev/full";
         return std::vector<std::string>{"--help"};
       },
       76,
       "cannot write to standard output",
       {},
       {}},
      {"the version to a closed pipe",
       [](const ScratchFolder&, ProcessSetup& setup) {
         setup.standardOutputClosedPipe = true;
         return std::vector<std::string>{"--version"};
       },
       76,
       "cannot write to standard output",
       {},
       {}},
      {"a help file that is a FIFO",
       [](const ScratchFolder& f, ProcessSetup&) {
         fs::remove(f.Path("data/help.txt"));
         EXPECT_EQ(mkfifo(f.Path("data/help.txt").c_str(), 0600), 0);
         return Headless(f, "3a  s", {"--export", f.Path("earlier.csv")});
       },
       53,
       "it is a FIFO, not a file",
       {"earlier.csv"},
       {}},
      {"a configuration that is a FIFO",
       [](const ScratchFolder& f, ProcessSetup& setup) {
         // Where no data is installed to take instead.
         setup.outsideBuildFolder = true;
         fs::remove(f.Path("data/Config.ecl"));
         EXPECT_EQ(mkfifo(f.Path("data/Config.ecl").c_str(), 0600), 0);
         return Headless(f, "3", {});
       },
       53,
       "it is a FIFO, not a file",
       {},
       {}},
      {"a key script that is a device",
       [](const ScratchFolder& f, ProcessSetup&) {
         return std::vector<std::string>{"--headless", "-C", f.Path("data"), "--keys-file",
                                         "/dev/urandom"};
       },
       53,
       "it is a character device, not a file",
       {},
       {}},
      {"too few file descriptors for the help",
       [](const ScratchFolder& f, ProcessSetup& setup) {
         setup.openFilesLimit = 6;
         return Headless(f, "a  s", {});
       },
       67,
       "too many open files",
       {},
       {}},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchFolder folder("hostile");
    static_cast<void>(CopyOfData(folder));
    static_cast<void>(folder.Write("earlier.csv", kEarlier));
    static_cast<void>(folder.Write("earlier.png", kEarlier));
    ProcessSetup setup;
    const std::vector<std::string> args = c.start(folder, setup);
    const std::string configBefore = ReadWholeFile(folder.Path("data/texts.txt"));
    const Session s = RunProgram(args, 60, setup);
    EXPECT_EQ(s.status, c.status) << s.err;
    EXPECT_NE(s.err.find(c.message), std::string::npos) << s.err;
    for (const char* name : c.unchanged) EXPECT_EQ(ReadWholeFile(folder.Path(name)), kEarlier);
    for (const char* name : c.absent) EXPECT_FALSE(fs::exists(folder.Path(name))) << name;
    EXPECT_EQ(ReadWholeFile(folder.Path("data/texts.txt")), configBefore);
    if (fs::is_regular_file(folder.Path("data/Config.ecl"))) {
      EXPECT_EQ(ReadWholeFile(folder.Path("data/Config.ecl")), "texts.txt\nhelp.txt\n");
    }
    for (const auto& entry : fs::directory_iterator(folder.path()))
      EXPECT_NE(entry.path().filename().string().front(), '.')
          << "a temporary left: " << entry.path();
  }
  EXPECT_TRUE(fs::is_character_file("/dev/full")) << "a device at an output path stays";
}

// The regular files of a folder and below, with their bytes.
[[nodiscard]] std::map<std::string, std::string> FilesOf(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && !entry.is_symlink())
      files[entry.path().string()] = ReadWholeFile(entry.path());
  return files;
}

constexpr const char* kUserPreset =
    "mine, \"A preset of the user\", R.2\\rr.25\\rL.9\\rl.1\\rt2.8\\re0\\rw0\\ri82\\rq200\\r\n";

constexpr const char* kDataPreset =
    "ours, \"A preset of the data\", R.2\\rr.25\\rL.9\\rl.1\\rt2.8\\re0\\rw0\\ri82\\rq200\\r\n";

// A user's presets file (XDG_DATA_HOME of the folder's X) holding `bytes`.
void UserPresets(const ScratchFolder& f, ProcessSetup& setup, const std::string& bytes) {
  setup.environment["XDG_DATA_HOME"] = f.Path("X");
  static_cast<void>(f.Write("X/ebsim/presets.txt", bytes));
}

struct GuardCase {
  const char* what;
  // The arguments and the process for the case's folder: earlier.csv and a
  // data copy in data/ with a presets file, a page text and two tables.
  std::function<std::vector<std::string>(const ScratchFolder&, ProcessSetup&)> start;
  int status;
  const char* message;  // a part of stderr
  // What else must hold afterwards; every file of data/ and of X/ holds
  // what it held before in every row.
  std::function<void(const ScratchFolder&, const Session&)> after;
};

TEST(HostileSession, OutputsKeepOffTheProgramsOwnFilesAndMeanWhatTheyName) {
  const GuardCase cases[] = {
      {"the table over the presets file of the data folder",
       [](const ScratchFolder& f, ProcessSetup&) {
         return Headless(f, "3", {"--export", "presets.txt"});
       },
       2,
       "would write over the presets file",
       {}},
      {"the screenshot over a page text of the data folder",
       [](const ScratchFolder& f, ProcessSetup&) {
         return Headless(f, "3", {"--screenshot", "page-en.txt"});
       },
       2,
       "a file of the data folder",
       {}},
      {"the log over a shipped table of observations",
       [](const ScratchFolder& f, ProcessSetup&) {
         return Headless(f, "3", {"--log", "observations/an-cam.csv"});
       },
       2,
       "a file of the data folder",
       {}},
      {"the observations over another shipped table, by a link",
       [](const ScratchFolder& f, ProcessSetup&) {
         fs::create_symlink(f.Path("data/observations/rr-lyn.csv"), f.Path("rr-lyn.csv"));
         return std::vector<std::string>{"-C",     f.Path("data"),      "--observed",
                                         "cm-dra", "--export-observed", f.Path("rr-lyn.csv")};
       },
       2,
       "a file of the data folder",
       {}},
      {"the table over the user's presets, the preset taken from there",
       [](const ScratchFolder& f, ProcessSetup& setup) {
         UserPresets(f, setup, kUserPreset);
         return Headless(f, "3", {"--preset", "mine", "--export", f.Path("X/ebsim/presets.txt")});
       },
       2,
       "the user's presets file",
       {}},
      {"the screenshot where the user's presets file would be",
       [](const ScratchFolder& f, ProcessSetup& setup) {
         setup.environment["XDG_DATA_HOME"] = f.Path("X");
         fs::create_directories(f.Path("X/ebsim"));
         return Headless(f, "3", {"--screenshot", f.Path("X/ebsim/presets.txt")});
       },
       2, "the user's presets file",
       [](const ScratchFolder& f, const Session&) {
         EXPECT_FALSE(fs::exists(f.Path("X/ebsim/presets.txt")));
       }},
      {"- as the table is standard output",
       [](const ScratchFolder& f, ProcessSetup&) {
         return Headless(f, "3", {"--export", "-"});
       },
       0, "",
       [](const ScratchFolder& f, const Session& s) {
         EXPECT_EQ(s.out.rfind("run,colour,step,t,nu", 0), 0u) << s.out.substr(0, 80);
         EXPECT_FALSE(fs::exists(f.Path("data/-")));
         EXPECT_FALSE(fs::exists("-"));
       }},
      {"- as the log is standard output",
       [](const ScratchFolder& f, ProcessSetup&) {
         return Headless(f, "c", {"--log", "-"});
       },
       0, "",
       [](const ScratchFolder& f, const Session& s) {
         EXPECT_NE(s.out.find("tone "), std::string::npos) << s.out.substr(0, 200);
         EXPECT_FALSE(fs::exists(f.Path("data/-")));
       }},
      {"- as the screenshot is standard output, not a terminal here",
       [](const ScratchFolder& f, ProcessSetup&) {
         return Headless(f, "3", {"--screenshot", "-"});
       },
       0, "",
       [](const ScratchFolder& f, const Session& s) {
         EXPECT_EQ(s.out.substr(0, 4), "\x89PNG");
         EXPECT_FALSE(fs::exists(f.Path("data/-")));
       }},
      {"- as the observations written is standard output",
       [](const ScratchFolder& f, ProcessSetup&) {
         return std::vector<std::string>{"-C",     f.Path("data"),      "--observed",
                                         "cm-dra", "--export-observed", "-"};
       },
       0, "",
       [](const ScratchFolder& f, const Session& s) {
         EXPECT_GT(std::count(s.out.begin(), s.out.end(), '\n'), 1000) << s.out.substr(0, 80);
         EXPECT_FALSE(fs::exists(f.Path("data/-")));
       }},
      {"a plain name that is no shipped table but a file here",
       [](const ScratchFolder& f, ProcessSetup&) {
         static_cast<void>(f.Write("data/mystar", kEarlier));
         return Headless(f, "3", {"--observed", "mystar"});
       },
       53, "did you mean the file ./mystar?",
       [](const ScratchFolder& f, const Session&) {
         EXPECT_EQ(ReadWholeFile(f.Path("data/mystar")), kEarlier);
       }},
      {"a plain name that is a shipped table and a file here",
       [](const ScratchFolder& f, ProcessSetup&) {
         static_cast<void>(f.Write("data/cm-dra", kEarlier));
         return Headless(f, "3", {"--observed", "cm-dra", "--export", f.Path("runs.csv")});
       },
       0, "the file of that name here is --observed ./cm-dra",
       [](const ScratchFolder& f, const Session&) {
         EXPECT_TRUE(fs::is_regular_file(f.Path("runs.csv")));
       }},
      {"a table in an observations folder above a folder that is no data",
       [](const ScratchFolder& f, ProcessSetup&) {
         static_cast<void>(f.Write("observations/planted.csv", "time,flux\n1,1\n2,1\n3,1\n"));
         return Headless(f, "3", {"--observed", "planted"});
       },
       53,
       "there is no shipped table of observations 'planted'",
       {}},
      {"a user's presets file that starts with a byte-order mark",
       [](const ScratchFolder& f, ProcessSetup& setup) {
         UserPresets(f, setup, std::string("\xEF\xBB\xBF") + kUserPreset);
         return std::vector<std::string>{"-C", f.Path("data"), "--list-presets"};
       },
       0, "",
       [](const ScratchFolder&, const Session& s) {
         EXPECT_EQ(s.out.find("\xEF\xBB\xBF"), std::string::npos);
         EXPECT_NE(s.out.find("\nmine "), std::string::npos) << s.out;
       }},
      {"a user's preset cut short by the end of its file",
       [](const ScratchFolder& f, ProcessSetup& setup) {
         UserPresets(f, setup, "mine, \"cut short\"\n");
         return Headless(f, "3", {"--preset", "mine"});
       },
       62,
       "presets.txt', preset 1 ('mine'): the file ends before its name, description and keys",
       {}},
      {"the observations onto a link that leads to no file yet",
       [](const ScratchFolder& f, ProcessSetup&) {
         fs::create_directories(f.Path("kept"));
         fs::create_symlink("kept/table.csv", f.Path("link.csv"));
         return std::vector<std::string>{"-C",     f.Path("data"),      "--observed",
                                         "cm-dra", "--export-observed", f.Path("link.csv")};
       },
       0, "",
       [](const ScratchFolder& f, const Session&) {
         EXPECT_TRUE(fs::is_symlink(f.Path("link.csv"))) << "the link stays a link";
         EXPECT_EQ(ReadWholeFile(f.Path("kept/table.csv")).rfind("# object: CM Dra", 0), 0u);
       }},
      {"the table onto a loop of links",
       [](const ScratchFolder& f, ProcessSetup&) {
         fs::create_symlink("loop-b", f.Path("loop-a"));
         fs::create_symlink("loop-a", f.Path("loop-b"));
         return Headless(f, "3", {"--export", f.Path("loop-a")});
       },
       76, "Too many levels of symbolic links",
       [](const ScratchFolder& f, const Session&) {
         EXPECT_EQ(fs::read_symlink(f.Path("loop-a")), "loop-b");
         EXPECT_EQ(fs::read_symlink(f.Path("loop-b")), "loop-a");
       }},
      {"a run of no period under observations gives no fit, not a number",
       [](const ScratchFolder& f, ProcessSetup&) {
         return Headless(f, "t-1\\r3", {"--observed", "cm-dra", "--log", f.Path("log.txt")});
       },
       0, "",
       [](const ScratchFolder& f, const Session&) {
         const std::string log = ReadWholeFile(f.Path("log.txt"));
         EXPECT_NE(log.find("fit 1 none 0\n"), std::string::npos) << log;
         EXPECT_EQ(log.find("nan"), std::string::npos) << log;
       }},
      {"an epoch in hexadecimal",
       [](const ScratchFolder& f, ProcessSetup&) {
         return Headless(f, "3", {"--observed", "cm-dra", "--epoch", "0x1p3"});
       },
       2,
       "--epoch needs a time (a decimal number",
       {}},
      {"an epoch a double cannot tell from 0",
       [](const ScratchFolder& f, ProcessSetup&) {
         return Headless(f, "3", {"--observed", "cm-dra", "--epoch", "1e-400"});
       },
       2,
       "--epoch needs a time (a decimal number",
       {}},
      {"an epoch with a decimal comma, as the entry field takes it",
       [](const ScratchFolder& f, ProcessSetup&) {
         return Headless(
             f, "3", {"--observed", "cm-dra", "--epoch", "1601,5", "--export", f.Path("r.csv")});
       },
       0, "",
       [](const ScratchFolder& f, const Session&) {
         EXPECT_TRUE(fs::is_regular_file(f.Path("r.csv")));
       }},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchFolder folder("hostile-guard");
    const std::string data = CopyOfData(folder);
    static_cast<void>(folder.Write("data/presets.txt", kDataPreset));
    static_cast<void>(folder.Write("data/page-en.txt", kEarlier));
    static_cast<void>(folder.Write("data/observations/an-cam.csv", kEarlier));
    static_cast<void>(folder.Write("data/observations/rr-lyn.csv", kEarlier));
    ProcessSetup setup;
    const std::vector<std::string> args = c.start(folder, setup);
    const auto dataBefore = FilesOf(data);
    const auto userBefore =
        fs::exists(folder.Path("X")) ? FilesOf(folder.Path("X")) : decltype(dataBefore){};
    const Session s = RunProgram(args, 60, setup);
    EXPECT_EQ(s.status, c.status) << s.err;
    EXPECT_NE(s.err.find(c.message), std::string::npos) << s.err;
    EXPECT_EQ(FilesOf(data), dataBefore);
    if (fs::exists(folder.Path("X"))) {
      EXPECT_EQ(FilesOf(folder.Path("X")), userBefore);
    }
    if (c.after) c.after(folder, s);
  }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A table of magnitudes with the marks of no data among its rows.
constexpr const char* kNoDataMagnitudes =
    "JD,mag\n2459000.5,12.0\n2459000.6,12.0\n2459000.7,99.999\n2459000.8,12.5\n"
    "2459000.9,99.99\n2459001.0,12.0\n2459001.1,-99\n2459001.2,12.0\n";

// A table of fluxes in the scale `scale` whose "# epoch:" is written `epoch`.
[[nodiscard]] std::string EpochTable(const std::string& epoch, const std::string& scale) {
  return "# epoch: " + epoch + "\n# timescale: " + scale +
         "\ntime,flux\n2001.5,1\n2001.7,1\n2001.868,0.5\n2002.0,1\n2002.2,1\n";
}

// The text as UTF-16 with its byte-order mark (only ASCII and Latin-1 letters).
[[nodiscard]] std::string Utf16(const std::string& text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (std::size_t at = 0; at < text.size(); ++at) {
    auto unit = static_cast<unsigned char>(text[at]);
    char32_t c = unit;
    if (unit >= 0xC0 && at + 1 < text.size())  // two bytes of UTF-8
      c = ((unit & 0x1Fu) << 6) | (static_cast<unsigned char>(text[++at]) & 0x3Fu);
    const char high = static_cast<char>(c >> 8);
    const char low = static_cast<char>(c & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

[[nodiscard]] std::string Gzipped(const std::string& bytes) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string packed(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

// A small FITS light curve with a dip, its PDCSAP_FLUX as given.
[[nodiscard]] std::string SmallFits(std::vector<double> pdcsap) {
  return test::FitsBytes({"OBJECT = 'TIC 7'"}, {{"TIME", "D", {1, 2, 3, 4, 5}},
                                                {"PDCSAP_FLUX", "E", std::move(pdcsap)},
                                                {"SAP_FLUX", "E", {10, 10, 5, 10, 10}},
                                                {"QUALITY", "J", {0, 0, 0, 0, 0}}});
}

// --export-observed of the data folder's `file` into out.csv of the folder.
[[nodiscard]] std::vector<std::string> ObservedWritten(const ScratchFolder& f,
                                                       const std::string& file) {
  return {"-C", f.Path("data"), "--observed", file, "--export-observed", f.Path("out.csv")};
}

[[nodiscard]] std::function<void(const ScratchFolder&, const Session&)> WrittenHolds(
    const std::string& part) {
  return [part](const ScratchFolder& f, const Session&) {
    const std::string out = ReadWholeFile(f.Path("out.csv"));
    EXPECT_NE(out.find(part), std::string::npos) << out;
  };
}

[[nodiscard]] std::function<void(const ScratchFolder&, const Session&)> NothingWritten() {
  return
      [](const ScratchFolder& f, const Session&) { EXPECT_FALSE(fs::exists(f.Path("out.csv"))); };
}

TEST(HostileSession, OddFilesOfObservationsAreReadOrRefusedSayingWhy) {
  const GuardCase cases[] = {
      {"magnitudes that mark no data are left out and counted",
       [](const ScratchFolder& f, ProcessSetup&) {
         static_cast<void>(f.Write("data/nodata.csv", kNoDataMagnitudes));
         return Headless(f, "3", {"--observed", "nodata.csv"});
       },
       0, "note: 3 rows whose magnitude is 99 or beyond", nullptr},
      {"magnitudes that mark no data are not written as fluxes",
       [](const ScratchFolder& f, ProcessSetup&) {
         static_cast<void>(f.Write("data/nodata.csv", kNoDataMagnitudes));
         return ObservedWritten(f, "nodata.csv");
       },
       0, "",
       [](const ScratchFolder& f, const Session&) {
         const std::string out = ReadWholeFile(f.Path("out.csv"));
         const std::string rows = out.substr(out.find("time,flux\n"));
         EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 1 + 5) << out;
         EXPECT_EQ(rows.find("e-"), std::string::npos) << out;
       }},
      {"a period in hours is read in days",
       [](const ScratchFolder& f, ProcessSetup&) {
         static_cast<void>(
             f.Write("data/p.csv", "# period: 30,48 h\n" + EpochTable("2001.868", "BTJD")));
         return ObservedWritten(f, "p.csv");
       },
       0, "", WrittenHolds("# period: 1.27\n")},
      {"a period that is not read is said, not dropped",
       [](const ScratchFolder& f, ProcessSetup&) {
         static_cast<void>(
             f.Write("data/p.csv", "# period: about a day\n" + EpochTable("2001.868", "BTJD")));
         return Headless(f, "3", {"--observed", "p.csv"});
       },
       0, "its '# period: about a day' is not read", nullptr},
      {"an epoch in BJD for times in BTJD is converted",
       [](const ScratchFolder& f, ProcessSetup&) {
         static_cast<void>(f.Write("data/e.csv", EpochTable("2459001.868 BJD", "BTJD")));
         return ObservedWritten(f, "e.csv");
       },
       0, "", WrittenHolds("# epoch: 2001.868")},
      {"an epoch with its scale first",
       [](const ScratchFolder& f, ProcessSetup&) {
         static_cast<void>(f.Write("data/e.csv", EpochTable("BJD_TDB 2459001.868", "BTJD")));
         return ObservedWritten(f, "e.csv");
       },
       0, "", WrittenHolds("# epoch: 2001.868\n")},
      {"an epoch with a decimal comma",
       [](const ScratchFolder& f, ProcessSetup&) {
         static_cast<void>(f.Write("data/e.csv", EpochTable("2001,868", "BTJD")));
         return ObservedWritten(f, "e.csv");
       },
       0, "", WrittenHolds("# epoch: 2001.868\n")},
      {"an epoch told in the title when it is converted",
       [](const ScratchFolder& f, ProcessSetup&) {
         static_cast<void>(f.Write("data/e.csv", EpochTable("2459001,868 BJD", "BTJD")));
         return Headless(f, "3", {"--observed", "e.csv"});
       },
       0, "the table's epoch 2459001,868 BJD is taken as 2001.868 in BTJD", nullptr},
      {"an epoch of another clock than the times",
       [](const ScratchFolder& f, ProcessSetup&) {
         static_cast<void>(f.Write("data/e.csv", EpochTable("2459001.868 HJD", "BJD_TDB")));
         return ObservedWritten(f, "e.csv");
       },
       65, "is in HJD, but its times are in BJD_TDB", NothingWritten()},
      {"an epoch that is no time",
       [](const ScratchFolder& f, ProcessSetup&) {
         static_cast<void>(f.Write("data/e.csv", EpochTable("next Tuesday", "BTJD")));
         return ObservedWritten(f, "e.csv");
       },
       65, "its '# epoch: next Tuesday' is no time", NothingWritten()},
      {"an epoch of a scale the reader does not know",
       [](const ScratchFolder& f, ProcessSetup&) {
         static_cast<void>(f.Write("data/e.csv", EpochTable("2459001.868 GPS", "BTJD")));
         return ObservedWritten(f, "e.csv");
       },
       65, "names the time scale 'GPS', which the reader does not know", NothingWritten()},
      {"a table in UTF-16, little-endian",
       [](const ScratchFolder& f, ProcessSetup&) {
         static_cast<void>(f.Write("data/u.txt", Utf16("# object: V\xC3\xA9ga\r\ntime\tflux\r\n"
                                                       "1\t1\r\n2\t0,5\r\n3\t1\r\n",
                                                       false)));
         return ObservedWritten(f, "u.txt");
       },
       0, "", WrittenHolds("# object: V\xC3\xA9ga\n")},
      {"a table in UTF-16, big-endian",
       [](const ScratchFolder& f, ProcessSetup&) {
         static_cast<void>(f.Write("data/u.txt", Utf16("time,flux\n1,1\n2,0.5\n3,1\n", true)));
         return ObservedWritten(f, "u.txt");
       },
       0, "", WrittenHolds("\n2,0.5\n")},
      {"a table in UTF-32 is named so",
       [](const ScratchFolder& f, ProcessSetup&) {
         using namespace std::string_literals;
         static_cast<void>(f.Write("data/u.txt", "\xFF\xFE\0\0t\0\0\0"s));
         return ObservedWritten(f, "u.txt");
       },
       65, "it is text in UTF-32 little-endian", NothingWritten()},
      {"a FITS file compressed with gzip",
       [](const ScratchFolder& f, ProcessSetup&) {
         static_cast<void>(f.Write("data/lc.fits.gz", Gzipped(SmallFits({2, 2, 1, 2, 2}))));
         return ObservedWritten(f, "lc.fits.gz");
       },
       0, "", WrittenHolds("# object: TIC 7\n")},
      {"a gzip file cut short",
       [](const ScratchFolder& f, ProcessSetup&) {
         const std::string packed = Gzipped(SmallFits({2, 2, 1, 2, 2}));
         static_cast<void>(f.Write("data/lc.fits.gz", packed.substr(0, packed.size() / 2)));
         return ObservedWritten(f, "lc.fits.gz");
       },
       65, "it is compressed with gzip, but cut short", NothingWritten()},
      {"a FITS file whose PDCSAP_FLUX is all NaN falls back to SAP_FLUX",
       [](const ScratchFolder& f, ProcessSetup&) {
         static_cast<void>(f.Write("data/lc.fits", SmallFits({kNaN, kNaN, kNaN, kNaN, kNaN})));
         return Headless(f, "3", {"--observed", "lc.fits"});
       },
       0, "its PDCSAP_FLUX has no usable row: SAP_FLUX is read", nullptr},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchFolder folder("hostile-odd");
    const std::string data = CopyOfData(folder);
    ProcessSetup setup;
    const std::vector<std::string> args = c.start(folder, setup);
    const auto dataBefore = FilesOf(data);
    const Session s = RunProgram(args, 60, setup);
    EXPECT_EQ(s.status, c.status) << s.err;
    EXPECT_NE(s.err.find(c.message), std::string::npos) << s.err;
    EXPECT_EQ(FilesOf(data), dataBefore);
    if (c.after) c.after(folder, s);
  }
}

struct SignalCase {
  const char* name;
  int status;
};

TEST(HostileSession, AStopSignalEndsWithItsStatusAScreenshotAndNoTablePutInPlace) {
  const SignalCase cases[] = {{"HUP", 129}, {"INT", 130}, {"QUIT", 131}, {"TERM", 143}};
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchFolder folder("hostile-signal");
    const std::string table = folder.Write("runs.csv", kEarlier);
    const std::string screenshot = folder.Path("screen.png");
    ProcessSetup setup;
    setup.environment["COMSPEC"] = SignallingInterpreter(folder, c.name);
    const Session s = RunProgram({"--headless", "-C", FixtureFolder(), "--keys", "3a    4",
                                  "--export", table, "--screenshot", screenshot},
                                 60, setup);
    EXPECT_EQ(s.status, c.status) << s.err;
    EXPECT_NE(s.err.find(std::string("ebsim: ended by SIG") + c.name), std::string::npos) << s.err;
    EXPECT_TRUE(fs::exists(screenshot)) << "the screenshot is written however the program ends";
    EXPECT_EQ(ReadWholeFile(table), kEarlier) << "no table cut short takes its place";
  }
}

// True once the process `pid` waits in the system call `call` (as
// /proc/PID/syscall shows it), looked at for at most half a minute.
[[nodiscard]] bool SeenWaitingIn(pid_t pid, long call) {
  const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
  for (int look = 0; look < 3000; ++look) {
    std::ifstream file(path);
    long number = -1;
    if (file >> number && number == call) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

struct WaitCase {
  const char* what;
  // The arguments for the case's folder, which holds a FIFO "fifo" and the
  // earlier table runs.csv; and whether stdin is that FIFO, open for
  // writing by the test and never written.
  std::function<std::vector<std::string>(const ScratchFolder&)> args;
  bool keysFromFifo;
  long call;  // the system call the program is seen waiting in
};

TEST(HostileSession, TheFirstStopSignalEndsAWaitForAPipe) {
  const WaitCase cases[] = {
      {"observations written to a FIFO without a reader",
       [](const ScratchFolder& f) {
         return std::vector<std::string>{"-C",     FixtureFolder(),     "--observed",
                                         "cm-dra", "--export-observed", f.Path("fifo")};
       },
       false, SYS_openat},
      {"a screenshot written to a FIFO without a reader",
       [](const ScratchFolder& f) {
         return std::vector<std::string>{
             "--headless",       "-C",           FixtureFolder(), "--keys", "3", "--export",
             f.Path("runs.csv"), "--screenshot", f.Path("fifo")};
       },
       false, SYS_openat},
      {"a key script from a pipe that brings nothing",
       [](const ScratchFolder& f) {
         return std::vector<std::string>{"--headless", "-C",       FixtureFolder(),   "--keys-file",
                                         "-",          "--export", f.Path("runs.csv")};
       },
       true, SYS_read},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchFolder folder("hostile-wait");
    const std::string fifo = folder.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    static_cast<void>(folder.Write("runs.csv", kEarlier));
    // Open for both ends, so that the program's open of it for reading does
    // not wait; nothing is ever written.
    const int writer = c.keysFromFifo ? open(fifo.c_str(), O_RDWR | O_CLOEXEC) : -1;
    ChildProcess::Options options;
    options.environment["XDG_DATA_HOME"] = "/nonexistent";
    options.inputPath = c.keysFromFifo ? fifo : "/dev/null";
    options.errorPath = folder.Path("stderr.txt");
    std::vector<std::string> argv = {EBSIM_BINARY};
    for (const std::string& arg : c.args(folder)) argv.push_back(arg);
    ChildProcess program(argv, options);
    ASSERT_TRUE(SeenWaitingIn(program.pid(), c.call)) << "the program never waited";
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    const std::optional<int> status = program.Wait(30);
    if (writer >= 0) close(writer);
    ASSERT_TRUE(status.has_value()) << "one SIGTERM did not end the wait";
    EXPECT_EQ(*status, 143) << "ended by signal " << program.signal().value_or(0);
    EXPECT_NE(ReadWholeFile(folder.Path("stderr.txt")).find("ended by SIGTERM"), std::string::npos)
        << ReadWholeFile(folder.Path("stderr.txt"));
    EXPECT_EQ(ReadWholeFile(folder.Path("runs.csv")), kEarlier);
    EXPECT_TRUE(fs::is_fifo(fifo)) << "the FIFO stays a FIFO";
  }
}

TEST(HostileSession, AScreenshotToStandardOutputIsRefusedForATerminal) {
  const ScratchFolder folder("hostile-terminal");
  const std::string data = CopyOfData(folder);
  ChildProcess::Options options;
  options.environment["XDG_DATA_HOME"] = "/nonexistent";
  options.errorPath = folder.Path("stderr.txt");
  ChildProcess program(
      [&] {
        // Standard output a terminal: the other end of a new pseudo-terminal.
        const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
        if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) return 100;
        const int side = open(ptsname(terminal), O_RDWR | O_NOCTTY);
        if (side < 0 || dup2(side, STDOUT_FILENO) < 0) return 101;
        std::vector<std::string> args = {EBSIM_BINARY, "--headless", "-C",           data,
                                         "--keys",     "3",          "--screenshot", "-"};
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        return 102;
      },
      options);
  const std::optional<int> status = program.Wait(60);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 2);
  const std::string err = ReadWholeFile(folder.Path("stderr.txt"));
  EXPECT_NE(err.find("--screenshot -: a PNG file is not written to a terminal"), std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(folder.Path("data/-")));
  EXPECT_FALSE(fs::exists(folder.Path("-")));
}

TEST(HostileSession, SixteenSessionsWritingOneTableLeaveTheTableOfOneOfThem) {
  constexpr int kSessions = 16;
  const ScratchFolder folder("hostile-parallel");
  const auto keysOf = [](int k) { return "q" + std::to_string(20 + 7 * k) + "\\r" + "3"; };
  std::vector<std::string> singles;
  for (int k = 0; k < kSessions; ++k) {
    const std::string single = folder.Path("single-" + std::to_string(k) + ".csv");
    ASSERT_EQ(
        RunProgram({"--headless", "-C", FixtureFolder(), "--keys", keysOf(k), "--export", single})
            .status,
        0);
    singles.push_back(ReadWholeFile(single));
  }
  const std::string shared = folder.Path("shared.csv");
  std::vector<int> statuses(kSessions, -1);
  std::vector<std::thread> sessions;
  sessions.reserve(kSessions);
  for (int k = 0; k < kSessions; ++k)
    sessions.emplace_back([&, k] {
      statuses[static_cast<std::size_t>(k)] =
          RunProgram({"--headless", "-C", FixtureFolder(), "--keys", keysOf(k), "--export", shared})
              .status;
    });
  for (std::thread& session : sessions) session.join();
  for (const int status : statuses) EXPECT_EQ(status, 0);
  const std::string table = ReadWholeFile(shared);
  EXPECT_NE(std::find(singles.begin(), singles.end(), table), singles.end())
      << "the shared table is no single session's";
}

TEST(HostileSession, AHundredMegabyteKeyScriptIsRefusedWithoutReadingIt) {
  const ScratchFolder folder("hostile-keys");
  const std::string keys = folder.Path("keys.txt");
  std::ofstream(keys).close();
  fs::resize_file(keys, std::uintmax_t{100} * 1024 * 1024);
  const Session s = RunProgram({"--headless", "-C", FixtureFolder(), "--keys-file", keys});
  EXPECT_EQ(s.status, 2);
  EXPECT_NE(s.err.find("the key script is larger than 1 MiB"), std::string::npos) << s.err;
}

TEST(HostileSession, AKeyScriptFromStandardInputDrivesTheSession) {
  const ScratchFolder folder("hostile-stdin");
  ProcessSetup setup;
  setup.standardInput = folder.Write("keys.txt", "3");
  const std::string table = folder.Path("runs.csv");
  const Session s = RunProgram(
      {"--headless", "-C", FixtureFolder(), "--keys-file", "-", "--export", table}, 60, setup);
  EXPECT_EQ(s.status, 0) << s.err;
  const std::string written = ReadWholeFile(table);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 316) << "the header and one run";
}

}  // namespace
}  // namespace ebsim::session
