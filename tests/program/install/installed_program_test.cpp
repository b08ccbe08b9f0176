// The installed program: `cmake --install` of this build into a temporary
// prefix, then the installed ebsim run from an empty folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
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

constexpr double kTimeout_s = 120;

struct Outcome {
  int status = -1;  // -1: killed, ended by a signal or not started
  std::string out, err;
};

// Runs argv[0] in `folder` with stdin from /dev/null and waits for it,
// killing it by its process id after the time-out.
[[nodiscard]] Outcome RunIn(const std::vector<std::string>& args, const fs::path& folder) {
  ChildProcess::Options options;
  options.workingFolder = folder.string();
  options.captureOutput = true;
  options.captureError = true;
  const ProgramOutcome ran = RunProgramToEnd(args, options, kTimeout_s);
  if (ran.timedOut) ADD_FAILURE() << args[0] << " did not end within " << kTimeout_s << " s";
  return {ran.status, ran.out, ran.err};
}

// One installation per test program, into a prefix other than the one the
// build was configured for, so that the program must find its data relative
// to itself.
class InstalledProgram : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new ScratchFolder("prefix");
    const Outcome install = RunIn(
        {EBSIM_CMAKE_COMMAND, "--install", EBSIM_BUILD_DIR, "--prefix", prefix_->path().string()},
        prefix_->path());
    installStatus_ = install.status;
    installLog_ = new std::string(install.out + install.err);
  }
  static void TearDownTestSuite() {
    delete prefix_;
    delete installLog_;
  }

  void SetUp() override { ASSERT_EQ(installStatus_, 0) << *installLog_; }

  [[nodiscard]] static fs::path Installed(const std::string& path) {
    return prefix_->path() / path;
  }

  // The installed program, started in an empty folder.
  [[nodiscard]] Outcome RunInstalled(std::vector<std::string> args) const {
    args.insert(args.begin(), Installed("bin/ebsim").string());
    return RunIn(args, emptyFolder_);
  }
  [[nodiscard]] std::optional<Framebuffer> ScreenOfInstalled(const std::vector<std::string>& keys,
                                                             Outcome& outcome) const {
    std::vector<std::string> args = {"--headless", "--keys"};
    args.insert(args.end(), keys.begin(), keys.end());
    args.insert(args.end(), {"--screenshot", "s.png"});
    outcome = RunInstalled(args);
    return ReadPng((emptyFolder_ / "s.png").string());
  }

  // The same keys given to the program of the build in a data folder of the source tree.
  [[nodiscard]] std::optional<Framebuffer> ScreenOfBuilt(const std::string& keys,
                                                         const std::string& dataFolder) const {
    const fs::path screenshot = emptyFolder_ / "built.png";
    const Outcome outcome = RunIn({EBSIM_BINARY, "--headless", "-C", dataFolder, "--keys", keys,
                                   "--screenshot", screenshot.string()},
                                  emptyFolder_);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    std::optional<Framebuffer> screen = ReadPng(screenshot.string());
    fs::remove(screenshot);
    return screen;
  }

  ScratchFolder scratch_{"empty"};
  const fs::path& emptyFolder_ = scratch_.path();

 private:
  static ScratchFolder* prefix_;
  static int installStatus_;
  static std::string* installLog_;
};

ScratchFolder* InstalledProgram::prefix_ = nullptr;
int InstalledProgram::installStatus_ = -1;
std::string* InstalledProgram::installLog_ = nullptr;

const std::string kSourceData = ShippedDataFolder();

TEST_F(InstalledProgram, PutsEveryFileInItsPlace) {
  const char* const files[] = {
      "bin/ebsim",
      "share/ebsim/Config.ecl",
      "share/ebsim/texts-en.txt",
      "share/ebsim/help-en.txt",
      "share/ebsim/de/Config.ecl",
      "share/ebsim/de/texts.txt",
      "share/ebsim/de/help.txt",
      "share/ebsim/presets.txt",
      "share/ebsim/de/presets.txt",
      "share/ebsim/screens-en.txt",
      "share/ebsim/de/screens.txt",
      "share/ebsim/fr/Config.ecl",
      "share/ebsim/fr/texts.txt",
      "share/ebsim/fr/help.txt",
      "share/ebsim/fr/presets.txt",
      "share/ebsim/fr/screens.txt",
      "share/ebsim/es/Config.ecl",
      "share/ebsim/es/texts.txt",
      "share/ebsim/es/help.txt",
      "share/ebsim/es/presets.txt",
      "share/ebsim/es/screens.txt",
      "share/ebsim/it/Config.ecl",
      "share/ebsim/it/texts.txt",
      "share/ebsim/it/help.txt",
      "share/ebsim/it/presets.txt",
      "share/ebsim/it/screens.txt",
      "share/ebsim/nl/Config.ecl",
      "share/ebsim/nl/texts.txt",
      "share/ebsim/nl/help.txt",
      "share/ebsim/nl/presets.txt",
      "share/ebsim/nl/screens.txt",
      "share/ebsim/observations/cm-dra.csv",
      "share/man/man1/ebsim.1",
      "share/applications/ebsim.desktop",
      "share/metainfo/org.ebsim.ebsim.metainfo.xml",
      "share/icons/hicolor/48x48/apps/ebsim.png",
      "share/icons/hicolor/64x64/apps/ebsim.png",
      "share/icons/hicolor/128x128/apps/ebsim.png",
      "share/pixmaps/ebsim.png",
  };
  for (const char* file : files) EXPECT_TRUE(fs::is_regular_file(Installed(file))) << file;
  // The modules of the window and the FITS reader, opened when they are used.
  const fs::path modules = Installed(EBSIM_INSTALLED_MODULE_DIR);
  EXPECT_EQ(fs::is_regular_file(modules / "ebsim-window.so"), EBSIM_WINDOW == 1);
  EXPECT_EQ(fs::is_regular_file(modules / "ebsim-fits.so"), EBSIM_FITS == 1);
  // Only the data files: nothing of the man page or the desktop entry there.
  EXPECT_FALSE(fs::exists(Installed("share/ebsim/ebsim.1")));
  EXPECT_FALSE(fs::exists(Installed("share/ebsim/ebsim.desktop")));
}

TEST_F(InstalledProgram, RunsFromAnEmptyFolderWithTheInstalledData) {
  Outcome outcome;
  const std::optional<Framebuffer> screen = ScreenOfInstalled({"3"}, outcome);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_TRUE(screen) << "no screenshot; stderr: " << outcome.err;
  // The start screen with one green run, exactly as the build draws it from
  // the data of the source tree.
  const std::optional<Framebuffer> expected = ScreenOfBuilt("3", kSourceData);
  ASSERT_TRUE(expected);
  EXPECT_TRUE(SameFrame(*screen, *expected));
  std::size_t green = 0;
  for (const std::uint8_t pixel : *screen) green += pixel == 2 ? 1 : 0;
  EXPECT_GT(green, 500u) << "no run on the screen";
}

#if EBSIM_FITS
// The installed program opens its installed FITS module.
TEST_F(InstalledProgram, ReadsAFitsLightCurveWithItsInstalledModule) {
  const std::string fits =
      TestDataPath("observations/tess2018292075959-s0004-0000000098853987-0124-s_lc.fits");
  Outcome outcome;
  const std::optional<Framebuffer> screen = ScreenOfInstalled({"3", "--observed", fits}, outcome);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_TRUE(screen) << "no screenshot; stderr: " << outcome.err;
  const fs::path built = emptyFolder_ / "built.png";
  const Outcome ran = RunIn({EBSIM_BINARY, "--headless", "-C", kSourceData, "--keys", "3",
                             "--observed", fits, "--screenshot", built.string()},
                            emptyFolder_);
  EXPECT_EQ(ran.status, 0) << ran.err;
  const std::optional<Framebuffer> expected = ReadPng(built.string());
  ASSERT_TRUE(expected);
  EXPECT_TRUE(*screen == *expected);
}
#endif

TEST_F(InstalledProgram, LanguageFolderGivesItsCaptions) {
  Outcome outcome;
  const std::optional<Framebuffer> screen = ScreenOfInstalled({"3", "--lang", "de"}, outcome);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_TRUE(screen) << "no screenshot; stderr: " << outcome.err;
  const std::optional<Framebuffer> german = ScreenOfBuilt("3", kSourceData + "/de");
  const std::optional<Framebuffer> english = ScreenOfBuilt("3", kSourceData);
  ASSERT_TRUE(german && english);
  EXPECT_TRUE(SameFrame(*screen, *german));
  EXPECT_FALSE(SameFrame(*screen, *english));
}

TEST_F(InstalledProgram, UnknownLanguageEndsWithError53NamingItsConfigEcl) {
  const Outcome outcome = RunInstalled({"--headless", "--keys", "3", "--lang", "xx"});
  EXPECT_EQ(outcome.status, 53);
  EXPECT_NE(outcome.err.find("xx/Config.ecl"), std::string::npos) << outcome.err;
}

TEST_F(InstalledProgram, PresetsOfTheInstalledDataAreListedAndTyped) {
  const Outcome list = RunInstalled({"--list-presets"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out.rfind("algol ", 0), 0u) << list.out;
  const Outcome german = RunInstalled({"--lang", "de", "--list-presets"});
  EXPECT_NE(german.out.find("der Klassiker"), std::string::npos) << german.out;
  const Outcome run = RunInstalled({"--headless", "--preset", "zeta-aur", "--keys", "3"});
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(InstalledProgram, ManPageRendersWithoutWarnings) {
  const fs::path groff = "/usr/bin/groff";
  if (!fs::exists(groff)) GTEST_SKIP() << "groff is not installed";
  const Outcome outcome = RunIn({groff.string(), "-man", "-Tutf8", "-ww", "-P-cbou",
                                 Installed("share/man/man1/ebsim.1").string()},
                                emptyFolder_);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "FILES",
                              "ENVIRONMENT", "EXIT STATUS", "EXAMPLES", "SEE ALSO"})
    EXPECT_NE(outcome.out.find(section), std::string::npos) << section;
}

TEST_F(InstalledProgram, ManPageNamesEveryOptionOfTheHelp) {
  const Outcome help = RunInstalled({"--help"});
  ASSERT_EQ(help.status, 0);
  const std::string page = ReadWholeFile(Installed("share/man/man1/ebsim.1"));
  // Options appear in the page with their dashes escaped.
  std::istringstream lines(help.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("  -", 0) != 0) continue;
    std::string option = line.substr(2, line.find(' ', 2) - 2);
    std::string escaped;
    for (const char c : option) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(page.find(escaped), std::string::npos) << option;
  }
  EXPECT_NE(page.find("\\-\\-lang"), std::string::npos);
}

TEST_F(InstalledProgram, DesktopEntryIsValid) {
  const fs::path validate = "/usr/bin/desktop-file-validate";
  if (!fs::exists(validate)) GTEST_SKIP() << "desktop-file-validate is not installed";
  const Outcome outcome = RunIn(
      {validate.string(), Installed("share/applications/ebsim.desktop").string()}, emptyFolder_);
  EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  const std::string entry = ReadWholeFile(Installed("share/applications/ebsim.desktop"));
  for (const char* line : {"\nExec=ebsim\n", "\nIcon=ebsim\n", "\nTerminal=false\n"})
    EXPECT_NE(entry.find(line), std::string::npos) << line;
}

TEST_F(InstalledProgram, IconsAreSquarePicturesOfTheirSize) {
  for (const int size : {48, 64, 128}) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::string bytes =
        ReadWholeFile(Installed("share/icons/hicolor/" + name + "/apps/ebsim.png"));
    ASSERT_GE(bytes.size(), 24u) << name;
    // The PNG signature, then the IHDR chunk with width and height big-endian.
    EXPECT_EQ(bytes.substr(1, 3), "PNG") << name;
    const auto wordAt = [&](std::size_t at) {
      unsigned word = 0;
      for (std::size_t k = 0; k < 4; ++k)
        word = word << 8 | static_cast<unsigned char>(bytes[at + k]);
      return word;
    };
    const unsigned width = wordAt(16), height = wordAt(20);
    EXPECT_EQ(width, static_cast<unsigned>(size)) << name;
    EXPECT_EQ(height, static_cast<unsigned>(size)) << name;
  }
}

}  // namespace
}  // namespace ebsim
