#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/raster/graphics.h"

namespace ebsim {

// The pictures folder that a user-dirs file (~/.config/user-dirs.dirs) names
// in its line XDG_PICTURES_DIR="...": the quoted path with a leading $HOME
// replaced by `home`. Nothing when the file names none, or names one that is
// neither absolute nor under $HOME (the user-dirs rules allow only those), or
// names the home folder itself (which means "not set").
[[nodiscard]] std::optional<std::filesystem::path> PicturesDirFromUserDirs(std::string_view text,
                                                                           const std::string& home);

// Where F12 saves its pictures: the folder of the user-dirs file (read from
// $XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs) when it
// names one that exists, else ~/Pictures when it exists, else the home
// folder; `home` is $HOME. An empty `home` gives the working folder.
[[nodiscard]] std::filesystem::path PicturesFolder(const std::string& home,
                                                   const char* xdgConfigHome);

// "ebsim-YYYYMMDD-HHMMSS.png" for the local time `when`; from `attempt` 2 on
// "ebsim-YYYYMMDD-HHMMSS-2.png" and so on.
[[nodiscard]] std::string PictureName(const std::tm& when, int attempt);

// Writes the surface as the indexed PNG of --screenshot into `folder`, named
// by PictureName for `when`, taking the first name no file has yet: nothing is
// ever overwritten. Gives the name used; ProgramError 76 when no file can be
// made there.
[[nodiscard]] std::string SavePicture(const Framebuffer& surface,
                                      const std::filesystem::path& folder, const std::tm& when);

}  // namespace ebsim
