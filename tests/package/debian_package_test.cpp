// A Debian package as scripts/package-deb builds it (the DebianPackage.Build
// fixtures of ctest): its metadata and contents, lintian and appstreamcli on
// it, and the program unpacked from it into a scratch root, run from an empty
// folder. The package is the one of this machine's architecture, or the one
// of EBSIM_DEB_ARCH, whose program then runs under qemu-user.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "services/png_file.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/fixture_data.h"
#include "support/same_frame.h"
#include "support/scratch_folder.h"

namespace ebsim {
namespace {

namespace fs = std::filesystem;

// Each of these namespace-scope constants is initialised before main, in the order they stand in
// the file. kPackage is built from kDebVersion and kArch, and kMultiarch from kArch, so a constant
// must stay below the ones it reads.
const std::string kVersion = EBSIM_PROJECT_VERSION;
// The package's version: the project's with the Debian revision.
const std::string kDebVersion = EBSIM_DEB_VERSION;

// An EBSIM_DEB_ARCH that is set but empty counts as unset, so both fall back to the native
// architecture.
[[nodiscard]] std::string PackageArchitecture() {
  const char* arch = std::getenv("EBSIM_DEB_ARCH");
  return arch != nullptr && *arch != '\0' ? arch : EBSIM_DEB_NATIVE_ARCH;
}
const std::string kArch = PackageArchitecture();
const std::string kPackage =
    std::string(EBSIM_DEB_FOLDER) + "/ebsim_" + kDebVersion + "_" + kArch + ".deb";

// The folder of the architecture's libraries under usr/lib.
const std::string kMultiarch = kArch == "arm64" ? "aarch64-linux-gnu" : "x86_64-linux-gnu";

// What runs a program of the package's architecture on this machine.
[[nodiscard]] std::vector<std::string> Emulator() {
  // The words returned go in front of the program's path on the command line, so an empty list
  // runs the program directly.
  if (kArch == EBSIM_DEB_NATIVE_ARCH) return {};
  // -L names the folder qemu-user puts before the paths of the program's loader and shared
  // libraries. The arm64 ones are looked for there and not among this machine's own.
  if (kArch == "arm64") return {"qemu-aarch64", "-L", "/usr/aarch64-linux-gnu"};
  ADD_FAILURE() << "no emulator for " << kArch;
  return {};
}

// lintian over the whole package is the longest of the commands.
constexpr double kLongestCommand_s = 600;

struct Outcome {
  int status = -1;
  std::string output;  // stdout and stderr together
};

// Runs the words as one command, without a terminal.
[[nodiscard]] Outcome RunCommand(const std::vector<std::string>& words,
                                 const std::string& folder = "") {
  ChildProcess::Options options;
  options.workingFolder = folder;
  options.captureOutput = true;
  const ProgramOutcome ran = RunProgramToEnd(words, options, kLongestCommand_s);
  // A timeout is recorded as a failure without leaving the function: gtest's fatal macros work
  // only in functions that return void. The caller still gets an outcome and makes its own check
  // of the status.
  if (ran.timedOut)
    ADD_FAILURE() << words[0] << " did not end within " << kLongestCommand_s << " s";
  return {ran.status, ran.out};
}

[[nodiscard]] std::string Field(const std::string& name) {
  // Asked for a single field, dpkg-deb prints the value without the field's name, so only the line
  // end has to come off before an exact comparison.
  const Outcome outcome = RunCommand({"dpkg-deb", "--field", kPackage, name});
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  std::string value = outcome.output;
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

// The package unpacked once per test program into a scratch root.
class DebianPackage : public testing::Test {
 protected:
  // Runs once before the first test of the suite. A failed unpacking is only remembered here, and
  // SetUp reports it in each test. With no package file at all this fails too, but SetUp looks for
  // the file first and so gives the more useful message.
  static void SetUpTestSuite() {
    // Held by pointer so that the folder is made when the suite starts and deleted in
    // TearDownTestSuite, not during the set-up and clean-up of static objects.
    root_ = new ScratchFolder("deb-root");
    // -x extracts only the file tree: no maintainer script runs and no dpkg database is touched.
    // The tests that look at an installed package install it themselves.
    unpacked_ = RunCommand({"dpkg-deb", "-x", kPackage, root_->path().string()}).status == 0;
  }
  static void TearDownTestSuite() { delete root_; }

  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test's body, so the tests can take the package
    // and the unpacked tree for granted.
    ASSERT_TRUE(fs::is_regular_file(kPackage))
        << kPackage << " is missing: scripts/package-deb builds it";
    ASSERT_TRUE(unpacked_) << "dpkg-deb -x failed";
  }

  // The path must be relative. With a leading slash, operator/ would drop the scratch root and
  // name a file of the machine itself.
  [[nodiscard]] static fs::path Unpacked(const std::string& path) { return root_->path() / path; }

  // The screen of a headless session of `program` with these keys, started in
  // an empty folder (`extra` goes on its command line).
  [[nodiscard]] static std::optional<Framebuffer> Screen(const std::vector<std::string>& program,
                                                         const std::string& keys,
                                                         const std::vector<std::string>& extra) {
    // A new folder for each call, so no data file in the working folder can stand in for the ones
    // the program should find, and no screenshot of an earlier call can be read by mistake. It has
    // to live until ReadPng has read the picture.
    const ScratchFolder empty("empty");
    std::vector<std::string> words = program;
    words.insert(words.end(), {"--headless", "--keys", keys, "--screenshot", empty.Path("s.png")});
    words.insert(words.end(), extra.begin(), extra.end());
    const Outcome outcome = RunCommand(words, empty.path().string());
    // back() is the program's own path, since the emulator's words stand before it. A bad status
    // does not stop here; the caller must check the optional before using the frame.
    EXPECT_EQ(outcome.status, 0) << program.back() << ": " << outcome.output;
    return ReadPng(empty.Path("s.png"));
  }

 private:
  static ScratchFolder* root_;
  static bool unpacked_;
};

ScratchFolder* DebianPackage::root_ = nullptr;
bool DebianPackage::unpacked_ = false;

TEST_F(DebianPackage, NamesItselfAndItsArchitecture) {
  EXPECT_EQ(Field("Package"), "ebsim");
  EXPECT_EQ(Field("Version"), kDebVersion);
  // rfind with position 0 can match only at the start, so this is a prefix test: a project version
  // 1.2.0 accepts 1.2.0-1 but not 1.2.01-1.
  EXPECT_EQ(kDebVersion.rfind(kVersion + "-", 0), 0u) << kDebVersion;
  EXPECT_EQ(Field("Architecture"), kArch);
  // The expected file name is put together from the Architecture field inside the package, so the
  // name and the metadata cannot drift apart.
  EXPECT_EQ(fs::path(kPackage).filename().string(),
            "ebsim_" + kDebVersion + "_" + Field("Architecture") + ".deb");
  EXPECT_FALSE(Field("Description").empty());
}

TEST_F(DebianPackage, DependsOnTheLibrariesAndWhatTheProgramRuns) {
  // The names are searched as plain substrings. "libcfitsio" therefore matches whatever library
  // number follows it, while the bracket in "util-linux (" demands a version constraint right
  // after the name, so a longer package name does not count.
  const std::string depends = Field("Depends");
  // The libraries from the binary, then the console font of the help and its pager.
  // SDL2 and CFITSIO are the modules' (ebsim-window.so, ebsim-fits.so).
  for (const char* package : {"libc6", "libstdc++6", "libsdl2-2.0-0", "libcfitsio", "libx11-6",
                              "libvterm0", "zlib1g", "console-setup-linux", "util-linux ("})
    EXPECT_NE(depends.find(package), std::string::npos) << package << " in " << depends;
  // The program writes its PNG files itself, on zlib; libpng is for the tests.
  EXPECT_EQ(depends.find("libpng"), std::string::npos) << depends;
}

// Every file under /usr, and the folder of the school's presets, empty.
TEST_F(DebianPackage, HoldsEveryFileUnderUsrAndTheSchoolsFolderOwnedByRoot) {
  const Outcome listing = RunCommand({"dpkg-deb", "--contents", kPackage});
  ASSERT_EQ(listing.status, 0) << listing.output;
  std::set<std::string> files;
  std::istringstream lines(listing.output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string mode, owner, size, date, time, path;
    // The listing has the form of tar's verbose one: mode, owner/group, size, date, time, path.
    // Reading by words ends the path at its first space, so a shipped file with a space in its
    // name would not compare correctly.
    words >> mode >> owner >> size >> date >> time >> path;
    EXPECT_EQ(owner, "root/root") << line;
    // Below /etc only these three folders may appear, and no file. The `continue` keeps them from
    // the checks for /usr below, which they would fail.
    if (path.rfind("./etc/", 0) == 0) {
      EXPECT_EQ(mode[0], 'd') << line;
      EXPECT_TRUE(path == "./etc/" || path == "./etc/ebsim/" || path == "./etc/ebsim/presets.d/")
          << line;
      continue;
    }
    EXPECT_EQ(path.rfind("./usr/", 0), 0u) << line;
    EXPECT_EQ(path.find("/usr/local"), std::string::npos) << line;
    // A mode starting with '-' is a regular file; folders and symbolic links are not collected.
    // substr(2) drops the "./", so "./usr/bin/ebsim" is kept as "usr/bin/ebsim".
    if (mode[0] == '-') files.insert(path.substr(2));
  }
  const std::set<std::string> expected = {
      "usr/bin/ebsim",
      "usr/lib/" + kMultiarch + "/ebsim/ebsim-window.so",
      "usr/lib/" + kMultiarch + "/ebsim/ebsim-fits.so",
      "usr/share/ebsim/Config.ecl",
      "usr/share/ebsim/texts-en.txt",
      "usr/share/ebsim/help-en.txt",
      "usr/share/ebsim/presets.txt",
      "usr/share/ebsim/de/Config.ecl",
      "usr/share/ebsim/de/texts.txt",
      "usr/share/ebsim/de/help.txt",
      "usr/share/ebsim/de/presets.txt",
      "usr/share/ebsim/screens-en.txt",
      "usr/share/ebsim/de/screens.txt",
      "usr/share/ebsim/fr/Config.ecl",
      "usr/share/ebsim/fr/texts.txt",
      "usr/share/ebsim/fr/help.txt",
      "usr/share/ebsim/fr/presets.txt",
      "usr/share/ebsim/fr/screens.txt",
      "usr/share/ebsim/es/Config.ecl",
      "usr/share/ebsim/es/texts.txt",
      "usr/share/ebsim/es/help.txt",
      "usr/share/ebsim/es/presets.txt",
      "usr/share/ebsim/es/screens.txt",
      "usr/share/ebsim/it/Config.ecl",
      "usr/share/ebsim/it/texts.txt",
      "usr/share/ebsim/it/help.txt",
      "usr/share/ebsim/it/presets.txt",
      "usr/share/ebsim/it/screens.txt",
      "usr/share/ebsim/nl/Config.ecl",
      "usr/share/ebsim/nl/texts.txt",
      "usr/share/ebsim/nl/help.txt",
      "usr/share/ebsim/nl/presets.txt",
      "usr/share/ebsim/nl/screens.txt",
      "usr/share/ebsim/observations/cm-dra.csv",
      "usr/share/ebsim/observations/rr-lyn.csv",
      "usr/share/ebsim/observations/cw-eri.csv",
      "usr/share/ebsim/observations/it-cas.csv",
      "usr/share/ebsim/observations/an-cam.csv",
      "usr/share/ebsim/observations/cm-dra-sparse.csv",
      "usr/share/ebsim/observations/rr-lyn-sparse.csv",
      "usr/share/ebsim/observations/cw-eri-sparse.csv",
      "usr/share/ebsim/observations/it-cas-sparse.csv",
      "usr/share/ebsim/observations/an-cam-sparse.csv",
      "usr/share/man/man1/ebsim.1.gz",
      "usr/share/applications/ebsim.desktop",
      "usr/share/metainfo/org.ebsim.ebsim.metainfo.xml",
      "usr/share/icons/hicolor/48x48/apps/ebsim.png",
      "usr/share/icons/hicolor/64x64/apps/ebsim.png",
      "usr/share/icons/hicolor/128x128/apps/ebsim.png",
      "usr/share/pixmaps/ebsim.png",
      "usr/share/doc/ebsim/copyright",
      "usr/share/doc/ebsim/changelog.Debian.gz",
      "usr/share/doc/ebsim/changelog.gz",
      "usr/share/doc/ebsim/README.md.gz",
      "usr/share/doc/ebsim/docs/ARCHITECTURE.md.gz",
      "usr/share/doc/ebsim/docs/classroom.md.gz",
      "usr/share/doc/ebsim/docs/install.md.gz",
      "usr/share/doc/ebsim/docs/manual.md.gz",
      "usr/share/doc/ebsim/docs/page.md.gz",
      "usr/share/doc/ebsim/docs/performance.md.gz",
      "usr/share/doc/ebsim/docs/images/analysis-cm-dra.png",
      "usr/share/doc/ebsim/docs/images/lesson-eccentric.png",
      "usr/share/doc/ebsim/docs/images/lesson-edge-on.png",
      "usr/share/doc/ebsim/docs/images/lesson-equal-stars.png",
      "usr/share/doc/ebsim/docs/images/observations-cm-dra.png",
      "usr/share/doc/ebsim/docs/images/observed-cm-dra.png",
      "usr/share/doc/ebsim/docs/images/page-phone.png",
      "usr/share/doc/ebsim/docs/images/page-tablet.png",
      "usr/share/doc/ebsim/docs/images/page.png",
      "usr/share/doc/ebsim/docs/images/preset-algol.png",
      "usr/share/doc/ebsim/docs/images/window.png",
      "usr/share/lintian/overrides/ebsim",
  };
  // The whole sets are compared, so an extra file fails as well as a missing one. A file newly
  // shipped, even a picture of the docs, must be added to the list above.
  EXPECT_EQ(files, expected);
}

TEST_F(DebianPackage, LintianFindsNoErrorAndNoWarning) {
  const Outcome outcome = RunCommand({"lintian", "--fail-on", "error,warning", kPackage});
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  std::istringstream lines(outcome.output);
  std::string line;
  // The exit status already covers errors and warnings. Going through the lines as well gives each
  // "E: " or "W: " tag a failure of its own that shows its text.
  while (std::getline(lines, line))
    EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) << line;
}

TEST_F(DebianPackage, MetainfoIsValidAndNamesTheDesktopEntry) {
  const fs::path metainfo = Unpacked("usr/share/metainfo/org.ebsim.ebsim.metainfo.xml");
  // --no-net keeps the validator from trying the links in the file, so the result does not depend
  // on a connection.
  const Outcome outcome =
      RunCommand({"appstreamcli", "validate", "--no-net", "--pedantic", metainfo});
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  const std::string text = ReadWholeFile(metainfo);
  EXPECT_NE(text.find("<launchable type=\"desktop-id\">ebsim.desktop</launchable>"),
            std::string::npos);
  // The text searched for stops at the quote after the version, because a date attribute follows.
  // The date is compared in the changelog test.
  EXPECT_NE(text.find("<release version=\"" + kVersion + "\""), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(Unpacked("usr/share/applications/ebsim.desktop")));
}

TEST_F(DebianPackage, CopyrightFileIsMachineReadableAndMit) {
  const std::string copyright = ReadWholeFile(Unpacked("usr/share/doc/ebsim/copyright"));
  EXPECT_EQ(copyright.rfind(
                "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
            0u);
  EXPECT_NE(copyright.find("\nFiles: *\nCopyright: 2026 The ebsim developers\nLicense: Expat\n"),
            std::string::npos);
  // The licence text is the one of the LICENSE file, line for line.
  std::istringstream license(ReadWholeFile(std::string(EBSIM_SOURCE_DIR) + "/LICENSE"));
  std::string line;
  bool inText = false;
  while (std::getline(license, line)) {
    inText = inText || line.rfind("Permission", 0) == 0;
    if (inText && !line.empty()) {
      // Continuation lines in a Debian control file start with a space, hence the " " before each
      // line. An empty line is written there as " .", which is why empty lines of LICENSE are not
      // searched for.
      EXPECT_NE(copyright.find("\n " + line + "\n"), std::string::npos) << line;
    }
  }
  // Without this check a LICENSE that has no line starting with "Permission" would pass with
  // nothing compared.
  EXPECT_TRUE(inText);
}

// The changelog names the package's version and the metainfo's date: both come
// from the project's version and the date of the last commit.
TEST_F(DebianPackage, ChangelogAndManPageAreCompressedAndCurrent) {
  const Outcome changelog =
      RunCommand({"gzip", "-dc", Unpacked("usr/share/doc/ebsim/changelog.Debian.gz").string()});
  ASSERT_EQ(changelog.status, 0) << changelog.output;
  EXPECT_EQ(changelog.output.rfind("ebsim (" + kDebVersion + ") bookworm; ", 0), 0u)
      << changelog.output;
  // A changelog entry ends with the maintainer's address in angle brackets, two spaces and the
  // date, so the first ">  " marks where the date begins.
  const std::size_t signed_at = changelog.output.find(">  ");
  ASSERT_NE(signed_at, std::string::npos) << changelog.output;
  // The 3 skips the bracket and both spaces. The date is 31 characters long: weekday with comma
  // and space 5, day 3, month 4, year 5, time 9, zone 5.
  const std::string date = changelog.output.substr(signed_at + 3, 31);
  // -u turns the moment into its day in UTC, which can differ from the day written: 23:30 at -0200
  // is 01:30 of the next day.
  const Outcome day = RunCommand({"date", "-u", "-d", date, "+%Y-%m-%d"});
  ASSERT_EQ(day.status, 0) << date << ": " << day.output;
  const std::string metainfo =
      ReadWholeFile(Unpacked("usr/share/metainfo/org.ebsim.ebsim.metainfo.xml"));
  EXPECT_NE(metainfo.find("<release version=\"" + kVersion + "\" date=\"" +
                          day.output.substr(0, 10) + "\"/>"),
            std::string::npos)
      << date;
  const Outcome page =
      RunCommand({"gzip", "-dc", Unpacked("usr/share/man/man1/ebsim.1.gz").string()});
  ASSERT_EQ(page.status, 0) << page.output;
  EXPECT_EQ(page.output, ReadWholeFile(std::string(EBSIM_SOURCE_DIR) + "/data/ebsim.1"));
}

// The package installed with dpkg into a scratch root, a school's presets file
// put into the folder the package owns, then the package upgraded to a newer
// version and removed: the school's file stays through both.
TEST_F(DebianPackage, AnUpgradeAndARemovalKeepTheSchoolsPresets) {
  const ScratchFolder scratch("deb-upgrade");
  const fs::path root = scratch.path() / "root";
  // dpkg needs its database to exist under the new root. The empty status file written below means
  // that no package is installed yet.
  for (const char* folder : {"var/lib/dpkg/info", "var/lib/dpkg/updates"})
    fs::create_directories(root / folder);
  (void)scratch.Write("root/var/lib/dpkg/status", "");
  (void)scratch.Write("root/var/lib/dpkg/available", "");
  // The newer version: the same package with the next Debian revision.
  const fs::path unpacked = scratch.path() / "newer";
  // Unlike -x, -R also extracts the control files, into DEBIAN/, so the tree can be edited and
  // built into a package again.
  ASSERT_EQ(RunCommand({"dpkg-deb", "-R", kPackage, unpacked.string()}).status, 0);
  const std::string control = ReadWholeFile(unpacked / "DEBIAN/control");
  // dpkg sorts a version with "+1" appended after the same version without it, so installing this
  // package is an upgrade and not a downgrade.
  const std::string newerVersion = kDebVersion + "+1";
  std::string newer = control;
  // The 9 is the length of "Version: ", so exactly the field's name and the old version are
  // replaced.
  newer.replace(newer.find("Version: " + kDebVersion), 9 + kDebVersion.size(),
                "Version: " + newerVersion);
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // dpkg-deb builds from it.
  std::ofstream(unpacked / "DEBIAN/control", std::ios::binary) << newer;
  const std::string newerPackage = scratch.Path("newer.deb");
  ASSERT_EQ(
      RunCommand({"dpkg-deb", "--root-owner-group", "-b", unpacked.string(), newerPackage}).status,
      0);

  // --force-depends is needed because the empty database knows none of the libraries,
  // --force-not-root because the test runs as an ordinary user, and --force-architecture for a
  // package of another architecture than this machine's.
  const std::vector<std::string> dpkg = {"dpkg", "--root=" + root.string(), "--force-depends",
                                         "--force-not-root", "--force-architecture"};
  auto runDpkg = [&](std::vector<std::string> words) {
    words.insert(words.begin(), dpkg.begin(), dpkg.end());
    return RunCommand(words);
  };
  // The abbreviated status has three characters: "i" for wanted, "i" for installed, and a space
  // where an error flag would stand. That is why the expected texts end in a space.
  auto installedVersion = [&] {
    const Outcome shown =
        RunCommand({"dpkg-query", "--admindir=" + (root / "var/lib/dpkg").string(), "-W",
                    "-f=${Version} ${db:Status-Abbrev}", "ebsim"});
    return shown.output;
  };
  Outcome step = runDpkg({"-i", kPackage});
  ASSERT_EQ(step.status, 0) << step.output;
  EXPECT_EQ(installedVersion(), kDebVersion + " ii ");
  const Outcome owner = RunCommand({"dpkg-query", "--admindir=" + (root / "var/lib/dpkg").string(),
                                    "-S", "/etc/ebsim/presets.d"});
  // dpkg-query adds the architecture to the name of a package foreign to this machine, as in
  // "ebsim:arm64".
  const std::string name = kArch == EBSIM_DEB_NATIVE_ARCH ? "ebsim" : "ebsim:" + kArch;
  EXPECT_EQ(owner.output, name + ": /etc/ebsim/presets.d\n");
  const std::string school = "ours, \"the school's star\", R.3\\r\n";
  const fs::path schoolFile = root / "etc/ebsim/presets.d/school.txt";
  // Written after the installation, so the file is in no package's file list and dpkg does not
  // know of it.
  std::ofstream(schoolFile, std::ios::binary) << school;

  step = runDpkg({"-i", newerPackage});
  ASSERT_EQ(step.status, 0) << step.output;
  EXPECT_EQ(installedVersion(), newerVersion + " ii ");
  EXPECT_EQ(ReadWholeFile(schoolFile), school) << "the upgrade kept the school's file";
  EXPECT_TRUE(fs::is_regular_file(root / "usr/bin/ebsim"));

  // A purge goes further than a plain removal, since it deletes configuration files too. The
  // school's file stays because dpkg deletes only what the package lists and leaves a folder that
  // is not empty.
  step = runDpkg({"--purge", "ebsim"});
  ASSERT_EQ(step.status, 0) << step.output;
  EXPECT_FALSE(fs::exists(root / "usr/bin/ebsim"));
  EXPECT_FALSE(fs::exists(root / "usr/share/ebsim"));
  EXPECT_EQ(ReadWholeFile(schoolFile), school) << "the removal kept the school's file";
}

// The unpacked program finds the data beside its bin/ in the scratch root and
// draws exactly what the build draws from the source tree's data.
struct SessionCase {
  const char* keys;
  // Given to the packaged program only. The build is pointed to its data by -C and dataFolder
  // instead, so the German case reaches the same texts by two routes: --lang de against the folder
  // "/de".
  std::vector<std::string> extra;
  const char* dataFolder;
  std::vector<std::string> both;  // on both command lines
};

TEST_F(DebianPackage, UnpackedProgramDrawsWhatTheBuildDraws) {
  const std::string data = ShippedDataFolder();
  const SessionCase cases[] = {
      {"3", {}, "", {}},
      {"i90\\r3e.5\\r2", {}, "", {}},
      {"3", {"--lang", "de"}, "/de", {}},
      // Read by the installed FITS module.
      {"3",
       {},
       "",
       {"--observed",
        TestDataPath("observations/tess2018292075959-s0004-0000000098853987-0124-s_lc.fits")}},
  };
  std::vector<std::string> packagedProgram = Emulator();
  packagedProgram.push_back(Unpacked("usr/bin/ebsim").string());
  for (const SessionCase& session : cases) {
    std::vector<std::string> packagedExtra = session.extra;
    packagedExtra.insert(packagedExtra.end(), session.both.begin(), session.both.end());
    std::vector<std::string> builtExtra = {"-C", data + session.dataFolder};
    builtExtra.insert(builtExtra.end(), session.both.begin(), session.both.end());
    const std::optional<Framebuffer> packaged =
        Screen(packagedProgram, session.keys, packagedExtra);
    // The build's program runs without the emulator, so for a foreign package this compares frames
    // drawn on two architectures.
    const std::optional<Framebuffer> expected = Screen({EBSIM_BINARY}, session.keys, builtExtra);
    // Fatal, because the next line dereferences both optionals.
    ASSERT_TRUE(packaged && expected) << session.keys;
    EXPECT_TRUE(SameFrame(*packaged, *expected)) << session.keys;
  }
}

}  // namespace
}  // namespace ebsim
