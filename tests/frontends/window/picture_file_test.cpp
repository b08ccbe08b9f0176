#include "frontends/window/picture_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/program_error.h"
#include "services/png_file.h"
#include "support/same_frame.h"
#include "support/scratch_folder.h"

namespace ebsim {
namespace {

namespace fs = std::filesystem;

struct UserDirsCase {
  const char* what;
  const char* text;
  const char* expected;  // nullptr: none named
};

TEST(PicturesDirFromUserDirs, ReadsTheQuotedPathWithHomeReplaced) {
  const UserDirsCase cases[] = {
      {"the usual file",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       "/home/u/Bilder"},
      {"an absolute path", "XDG_PICTURES_DIR=\"/srv/pics\"\n", "/srv/pics"},
      {"the last line wins", "XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"",
       "/home/u/b"},
      {"blanks in front", "  XDG_PICTURES_DIR=\"$HOME/p q\"\n", "/home/u/p q"},
      {"the home folder itself means not set", "XDG_PICTURES_DIR=\"$HOME/\"\n", nullptr},
      {"no such line", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", nullptr},
      {"a relative path is not allowed", "XDG_PICTURES_DIR=\"Pictures\"\n", nullptr},
      {"no quotes", "XDG_PICTURES_DIR=$HOME/Pictures\n", nullptr},
      {"commented out", "# XDG_PICTURES_DIR=\"$HOME/x\"\n", nullptr},
      {"$HOMEY is not $HOME", "XDG_PICTURES_DIR=\"$HOMEY/x\"\n", nullptr},
      {"an empty file", "", nullptr},
  };
  for (const UserDirsCase& c : cases) {
    const auto path = PicturesDirFromUserDirs(c.text, "/home/u");
    ASSERT_EQ(path.has_value(), c.expected != nullptr) << c.what;
    if (path) {
      EXPECT_EQ(path->string(), c.expected) << c.what;
    }
  }
}

TEST(PicturesFolder, TakesTheUserDirsFolderThenPicturesThenHome) {
  const ScratchFolder home("pictures-home");
  EXPECT_EQ(PicturesFolder(home.path().string(), nullptr), home.path()) << "nothing there";
  fs::create_directory(home.path() / "Pictures");
  EXPECT_EQ(PicturesFolder(home.path().string(), nullptr), home.path() / "Pictures");
  (void)home.Write(".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  EXPECT_EQ(PicturesFolder(home.path().string(), nullptr), home.path() / "Pictures")
      << "a named folder that does not exist is passed over";
  fs::create_directory(home.path() / "Bilder");
  EXPECT_EQ(PicturesFolder(home.path().string(), nullptr), home.path() / "Bilder");
  (void)home.Write("elsewhere/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
  EXPECT_EQ(PicturesFolder(home.path().string(), (home.path() / "elsewhere").c_str()),
            home.path() / "Pictures")
      << "XDG_CONFIG_HOME names where the file is";
}

TEST(SavePicture, NamesByTheTimeAndNeverOverwrites) {
  const ScratchFolder folder("pictures");
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 3;
  when.tm_hour = 9;
  when.tm_min = 5;
  when.tm_sec = 7;
  Framebuffer surface{};
  surface[5] = 14;
  (void)folder.Write("ebsim-20261203-090507.png", "someone else's");
  EXPECT_EQ(SavePicture(surface, folder.path(), when), "ebsim-20261203-090507-2.png");
  EXPECT_EQ(SavePicture(surface, folder.path(), when), "ebsim-20261203-090507-3.png");
  const auto back = ReadPng(folder.Path("ebsim-20261203-090507-2.png"));
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(SameFrame(*back, surface));
  EXPECT_EQ(fs::file_size(folder.path() / "ebsim-20261203-090507.png"), 14u);
  EXPECT_EQ(PictureName(when, 1), "ebsim-20261203-090507.png");
}

TEST(SavePicture, AFolderThatCannotTakeItIsError76) {
  const ScratchFolder folder("pictures-missing");
  try {
    (void)SavePicture(Framebuffer{}, folder.path() / "absent", std::tm{});
    FAIL() << "no error";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.code(), 76);
  }
}

}  // namespace
}  // namespace ebsim
