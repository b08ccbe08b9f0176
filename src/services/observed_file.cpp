#include "services/observed_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/numbers/checked_convert.h"
#include "core/program_error.h"
#include "services/decimal_text.h"
#include "services/fits_light_curve.h"
#include "services/observed_rows.h"
#include "services/observed_table.h"
#include "services/text_file.h"

namespace ebsim {
namespace {

constexpr std::size_t kReadChunkBytes = std::size_t{64} * 1024;
// The least magnitude that rounds to an infinite float: the largest float
// and half the step below it.
constexpr long double kFloatOverflow =
    static_cast<long double>(std::numeric_limits<float>::max()) +
    kPowerOfTwo(std::numeric_limits<float>::max_exponent - std::numeric_limits<float>::digits - 1);

// The file's name without its folder and its last extension: "x" of
// "data/x.csv"; a name that is all extension (".csv") is kept.
[[nodiscard]] std::string StemOf(std::string_view name) {
  const std::size_t slash = name.find_last_of('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name);
}

[[nodiscard]] ProgramError OpenError(const std::string& path, int error) {
  return OpenFileError(path, error, "the observations ");
}

[[nodiscard]] ProgramError TooLarge(std::string_view file, unsigned long long bytes) {
  return BadObservations(file, "it holds " + std::to_string(bytes) + " bytes, more than the " +
                                   std::to_string(kMaxObservedBytes) +
                                   " a file of observations may have");
}

// Refused before it is opened for reading: a folder, anything but a regular
// file (a pipe or a device could hold the program up or never end), a file
// too large.
void CheckKind(const std::string& path, const struct stat& info) {
  if (S_ISDIR(info.st_mode)) throw BadObservations(path, "it is a folder, not a file");
  if (!S_ISREG(info.st_mode))
    throw BadObservations(path, "it is not a regular file (a pipe, a device or a socket)");
  if (static_cast<unsigned long long>(info.st_size) > kMaxObservedBytes)
    throw TooLarge(path, static_cast<unsigned long long>(info.st_size));
}

class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() { close(fd_); }
  [[nodiscard]] int fd() const { return fd_; }

 private:
  int fd_;
};

// Up to `most` bytes of the file; 0 at its end.
[[nodiscard]] std::size_t ReadSome(const std::string& path, int fd, char* into, std::size_t most) {
  for (;;) {
    const ssize_t count = read(fd, into, most);
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR)
      throw ProgramError(kFileNotFound, "cannot read the observations " + Quoted(path) + ": " +
                                            std::strerror(errno));
  }
}

// The whole of a regular file of at most kMaxObservedBytes.
[[nodiscard]] std::string ReadWholeFile(const std::string& path) {
  if (path.find('\0') != std::string::npos)
    throw ProgramError(kFileNotFound, "cannot open the observations " + Quoted(path) +
                                          ": file not found (the name holds a NUL byte)");
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) throw OpenError(path, errno);
  CheckKind(path, info);
  // Without waiting, should the path have become a pipe since it was looked
  // at; what was opened is looked at again.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw OpenError(path, errno);
  const OpenFile file(fd);
  if (fstat(fd, &info) != 0) throw OpenError(path, errno);
  CheckKind(path, info);
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t size = 0;
  while (size < bytes.size()) {
    const std::size_t count = ReadSome(path, fd, bytes.data() + size, bytes.size() - size);
    if (count == 0) break;
    size += count;
  }
  bytes.resize(size);
  // A file that grew since it was looked at is read on, to be refused once
  // it is past the limit.
  char more[kReadChunkBytes];
  for (;;) {
    const std::size_t count = ReadSome(path, fd, more, sizeof more);
    if (count == 0) break;
    bytes.append(more, count);
    if (bytes.size() > kMaxObservedBytes) throw TooLarge(path, bytes.size());
  }
  return bytes;
}

// How the FITS reader names CFITSIO's status MEMORY_ALLOCATION.
constexpr std::string_view kFitsOutOfMemory = "(CFITSIO status 113)";

[[nodiscard]] ObservedRows ReadRows(std::string_view bytes, std::string_view file,
                                    const std::string& band, const ObservedColumns& columns) {
  if (bytes.size() > kMaxObservedBytes) throw TooLarge(file, bytes.size());
  if (!IsFits(bytes)) return ReadObservedTable(bytes, file, band, kMaxObservedRows, columns);
  if (!band.empty())
    throw BadObservations(file, "the band " + Quoted(band, 40) +
                                    " is asked for, but a FITS light curve has no bands");
  try {
    return ReadFitsLightCurve(bytes, file, kMaxObservedRows, columns);
  } catch (const ProgramError& error) {
    // CFITSIO's own failure to allocate (its status 113) is the program's
    // want of memory, status 7, as every other allocation that fails.
    if (std::string_view(error.what()).find(kFitsOutOfMemory) != std::string_view::npos)
      throw std::bad_alloc();
    throw;
  }
}

// The fluxes divided by their median, as floats. A row whose quotient is
// beyond a float is dropped and the median taken anew of the others, until
// none is: the median's row then holds exactly 1, so that the curve read
// back from its table is divided by 1 and stays as it is.
[[nodiscard]] std::vector<float> DividedByMedian(ObservedRows& rows, std::string_view file) {
  std::vector<float> divided;
  for (;;) {
    const double median = LowerMedian(rows.flux);
    if (!(median > 0) || !std::isfinite(median))
      throw BadObservations(file, "the median of its fluxes is " + ShortestDecimal(median) +
                                      "; a flux to be divided by its median needs a positive one");
    divided.clear();
    const bool errors = !rows.flux_error.empty();
    std::size_t kept = 0;
    for (std::size_t k = 0; k < rows.flux.size(); ++k) {
      const long double quotient = static_cast<long double>(rows.flux[k]) / median;
      if (!(std::fabs(quotient) < kFloatOverflow)) continue;
      rows.time_days[kept] = rows.time_days[k];
      rows.flux[kept] = rows.flux[k];
      if (errors) rows.flux_error[kept] = rows.flux_error[k];
      divided.push_back(static_cast<float>(quotient));
      ++kept;
    }
    const bool dropped = kept < rows.flux.size();
    rows.time_days.resize(kept);
    rows.flux.resize(kept);
    if (errors) rows.flux_error.resize(kept);
    if (!dropped) return divided;
  }
}

// The errors divided by the same median as the fluxes; none at all when one
// of them would be beyond a float.
[[nodiscard]] std::vector<float> ErrorsDivided(const ObservedRows& rows) {
  std::vector<float> divided;
  if (rows.flux_error.size() != rows.flux.size()) return divided;
  const long double median = LowerMedian(rows.flux);
  divided.reserve(rows.flux_error.size());
  for (const double error : rows.flux_error) {
    const long double quotient = static_cast<long double>(error) / median;
    if (!(quotient >= 0 && quotient < kFloatOverflow)) return {};
    divided.push_back(static_cast<float>(quotient));
  }
  return divided;
}

[[nodiscard]] ObservedCurve CurveOf(ObservedRows rows, std::string_view file, std::string source) {
  std::vector<float> flux = DividedByMedian(rows, file);
  std::vector<float> errors = ErrorsDivided(rows);
  ObservedCurve curve;
  curve.name = OneLine(rows.name);
  if (curve.name.empty()) curve.name = StemOf(file);
  curve.source = std::move(source);
  curve.time_scale = OneLine(rows.time_scale);
  curve.band = OneLine(rows.band);
  curve.epoch_days = rows.epoch_days;
  curve.period_days = rows.period_days;
  if (std::is_sorted(rows.time_days.begin(), rows.time_days.end())) {
    curve.time_days = std::move(rows.time_days);
    curve.flux = std::move(flux);
    curve.flux_error = std::move(errors);
    return curve;
  }
  std::vector<std::size_t> order(rows.time_days.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&rows](std::size_t a, std::size_t b) {
    return rows.time_days[a] < rows.time_days[b];
  });
  curve.time_days.reserve(order.size());
  curve.flux.reserve(order.size());
  curve.flux_error.reserve(errors.size());
  for (const std::size_t k : order) {
    curve.time_days.push_back(rows.time_days[k]);
    curve.flux.push_back(flux[k]);
    if (!errors.empty()) curve.flux_error.push_back(errors[k]);
  }
  return curve;
}

}  // namespace

ObservedCurve ReadObservedFile(const std::string& path, const std::string& band,
                               const ObservedColumns& columns) {
  const std::string bytes = ReadWholeFile(path);
  return CurveOf(ReadRows(bytes, path, band, columns), path, path);
}

ObservedCurve ReadObservedBytes(std::string_view bytes, const std::string& name,
                                const std::string& band, const ObservedColumns& columns) {
  return CurveOf(ReadRows(bytes, name, band, columns), name, name);
}

ObservedColumnChoice ObservedFileColumns(std::string_view bytes, std::string_view name) {
  if (bytes.size() > kMaxObservedBytes) throw TooLarge(name, bytes.size());
  if (IsFits(bytes)) return ReadFitsColumns(bytes, name);
  return ReadObservedTableColumns(bytes, name, kMaxObservedRows);
}

std::string ObservedTableText(const ObservedCurve& curve) {
  std::string text;
  const std::string name = OneLine(curve.name);
  if (!name.empty()) text += "# object: " + name + "\n";
  const std::string source = OneLine(curve.source);
  if (!source.empty()) text += "# source: " + source + "\n";
  if (curve.epoch_days) text += "# epoch: " + ShortestDecimal(*curve.epoch_days) + "\n";
  if (curve.period_days) text += "# period: " + ShortestDecimal(*curve.period_days) + "\n";
  const std::string scale = OneLine(curve.time_scale);
  if (!scale.empty()) text += "# timescale: " + scale + "\n";
  const std::string band = OneLine(curve.band);
  if (!band.empty()) text += "# band: " + band + "\n";
  const std::size_t count = std::min(curve.time_days.size(), curve.flux.size());
  const bool errors = curve.flux_error.size() == curve.flux.size();
  text += errors ? "time,flux,flux_err\n" : "time,flux\n";
  text.reserve(text.size() + count * (errors ? 48 : 32));
  for (std::size_t k = 0; k < count; ++k) {
    text += ShortestDecimal(curve.time_days[k]);
    text += ',';
    text += ShortestDecimal(curve.flux[k]);
    if (errors) {
      text += ',';
      text += ShortestDecimal(curve.flux_error[k]);
    }
    text += '\n';
  }
  return text;
}

}  // namespace ebsim
