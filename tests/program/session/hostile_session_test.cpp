// The program in a hostile environment: size limits, few file descriptors,
// signals, outputs over inputs, pipes and devices where files belong. Each
// row gives the status it must end with, a part of its message, and what
// every file it names holds afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "program/session/session_checks.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

namespace ebsim::session {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEarlier = "an earlier file\n";

// A copy of the fixture's data files, so that a row may aim at them.
[[nodiscard]] std::string CopyOfData(const ScratchFolder& folder) {
  const std::string data = folder.Path("data");
  fs::copy(FixtureFolder(), data, fs::copy_options::recursive);
  return data;
}

// A script for the help's interpreter that sends `signal` to the program,
// then runs the help as usual.
[[nodiscard]] std::string SignallingInterpreter(const ScratchFolder& folder, const char* signal) {
  const std::string path =
      folder.Write("signal-then-sh",
                   std::string("#!/bin/sh\nkill -") + signal + " $PPID\nexec /bin/sh \"$@\"\n");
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
  fs::resize_file(keys, 100u * 1024 * 1024);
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
