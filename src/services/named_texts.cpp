/*
 * Turns a file of named texts into pairs. ReadNamedTextsFile checks what it opened before reading,
 * gathers the bytes up to the limit and hands them to ParseNamedTexts, which works on views into
 * them and copies the names and texts it keeps. A malformed line is skipped silently, while a file
 * that cannot be read throws.
 */
#include "services/named_texts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/program_error.h"
#include "core/text/printable_text.h"
#include "services/text_file.h"

namespace ebsim {
namespace {

[[nodiscard]] std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // The carriage return is dropped at the end too, so lines ending in CRLF give the same texts as
  // those ending in LF.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// Closes the file however the reading ends.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  // Closes without a test, so an object may be made only from a descriptor that open returned
  // successfully.
  ~OpenFile() { close(fd_); }
  [[nodiscard]] int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::vector<std::pair<std::string, std::string>> ParseNamedTexts(std::string_view bytes) {
  std::vector<std::pair<std::string, std::string>> texts;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view line = Trimmed(bytes.substr(0, end));
    // Moves on before any continue below, which would otherwise meet the same line forever; a last
    // line without a newline uses up the rest.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    // The first "=" divides: "a = b=c" gives "a" and "b=c", and "a =" is kept with an empty text.
    const std::size_t at = line.find('=');
    if (at == std::string_view::npos || at == 0) continue;
    const std::string_view name = Trimmed(line.substr(0, at));
    if (name.empty()) continue;
    texts.emplace_back(std::string(name), std::string(Trimmed(line.substr(at + 1))));
  }
  return texts;
}

std::optional<std::vector<std::pair<std::string, std::string>>> ReadNamedTextsFile(
    const std::string& name) {
  // c_str() would end at the NUL and open a file of a shorter name.
  if (name.find('\0') != std::string::npos) throw OpenFileError(name, ENOENT);
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw OpenFileError(name, errno);
  }
  const OpenFile file(fd);
  struct stat info {};
  if (fstat(fd, &info) != 0) throw OpenFileError(name, errno);
  // Opening a folder with O_RDONLY succeeds, so it has to be caught here.
  if (S_ISDIR(info.st_mode)) throw OpenFileError(name, EISDIR);
  if (!S_ISREG(info.st_mode))
    throw ProgramError(kFileNotFound, "cannot open " + ShownName(name) + ": it is " +
                                          KindOfFile(info.st_mode) + ", not a file");
  std::string bytes;
  char chunk[16 * 1024];
  for (;;) {
    const ssize_t count = read(fd, chunk, sizeof chunk);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw ProgramError(kFileNotFound, "cannot read " + ShownName(name));
    }
    if (count == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(count));
    // Checked after each chunk, so memory stays bounded even if the file grows; exactly the limit
    // is still accepted.
    if (bytes.size() > kMostNamedTextsBytes)
      throw ProgramError(kFileNotFound, "cannot read " + ShownName(name) + ": it holds more than " +
                                            std::to_string(kMostNamedTextsBytes) + " bytes");
  }
  return ParseNamedTexts(bytes);
}

}  // namespace ebsim
