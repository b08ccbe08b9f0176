#include "frontends/window/picture_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

#include "core/program_error.h"
#include "services/png_file.h"

namespace ebsim {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPicturesKey = "XDG_PICTURES_DIR=";
// More would mean a folder that is filling up with the same second's pictures.
constexpr int kMostAttempts = 1000;

[[nodiscard]] bool IsFolder(const fs::path& path) {
  std::error_code ignored;
  return !path.empty() && fs::is_directory(path, ignored);
}

[[nodiscard]] std::string ReadSmallFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  if (file) text << file.rdbuf();
  return text.str();
}

// The folder a quoted value of the key names: "$HOME/..." below `home`, or
// an absolute path; none for $HOME itself, a relative path or $HOME without
// a home.
[[nodiscard]] std::optional<fs::path> FolderOfValue(std::string_view value,
                                                    const std::string& home) {
  if (value.substr(0, 5) == "$HOME" && (value.size() == 5 || value[5] == '/')) {
    if (home.empty()) return std::nullopt;
    const std::string_view rest = value.substr(5);
    if (rest.find_first_not_of('/') == std::string_view::npos) return std::nullopt;
    return fs::path(home) / fs::path(std::string(rest.substr(1)));
  }
  if (!value.empty() && value.front() == '/') return fs::path(std::string(value));
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> PicturesDirFromUserDirs(std::string_view text, const std::string& home) {
  std::optional<fs::path> found;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.substr(0, kPicturesKey.size()) != kPicturesKey) continue;
    line.remove_prefix(kPicturesKey.size());
    if (line.size() < 2 || line.front() != '"') continue;
    const std::size_t close = line.find('"', 1);
    if (close == std::string_view::npos) continue;
    // The last line of the key wins, as the shell reading the file would.
    if (auto path = FolderOfValue(line.substr(1, close - 1), home)) found = std::move(path);
  }
  return found;
}

fs::path PicturesFolder(const std::string& home, const char* xdgConfigHome) {
  if (home.empty()) return fs::path(".");
  const fs::path config = xdgConfigHome != nullptr && xdgConfigHome[0] == '/'
                              ? fs::path(xdgConfigHome)
                              : fs::path(home) / ".config";
  if (const auto named = PicturesDirFromUserDirs(ReadSmallFile(config / "user-dirs.dirs"), home))
    if (IsFolder(*named)) return *named;
  fs::path pictures = fs::path(home) / "Pictures";
  if (IsFolder(pictures)) return pictures;
  return fs::path(home);
}

std::string PictureName(const std::tm& when, int attempt) {
  char stamp[32];
  if (std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &when) == 0) stamp[0] = '\0';
  std::string name = std::string("ebsim-") + stamp;
  if (attempt >= 2) name += "-" + std::to_string(attempt);
  return name + ".png";
}

std::string SavePicture(const Framebuffer& surface, const fs::path& folder, const std::tm& when) {
  for (int attempt = 1; attempt <= kMostAttempts; ++attempt) {
    std::string name = PictureName(when, attempt);
    const fs::path path = folder / name;
    // Made empty first, and only when no file has the name, so that a
    // picture saved meanwhile by another program is never written over.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw ProgramError(kPathOrWriteError, "cannot save the picture '" + path.string() +
                                                "': " + std::strerror(errno));
    }
    close(fd);
    try {
      WritePng(surface, path.string());
    } catch (...) {
      // The empty file is the program's own: it goes, and no other.
      unlink(path.c_str());
      throw;
    }
    return name;
  }
  throw ProgramError(kPathOrWriteError, "cannot save the picture in '" + folder.string() +
                                            "': too many pictures of the same second");
}

}  // namespace ebsim
