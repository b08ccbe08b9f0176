#include "services/observed_file.h"

#include <sys/stat.h>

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
#include "services/fits_reader.h"
#include "services/input_file.h"
#include "services/observed_rows.h"
#include "services/observed_table.h"
#include "services/text_file.h"

#if EBSIM_PNG_ZLIB
#include <zlib.h>
#endif

namespace ebsim {
namespace {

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
  InputFile file(path);
  if (!file.IsOpen()) throw OpenError(path, file.OpenError());
  CheckKind(path, file.Info());
  // A file that grew since it was looked at is read on, to be refused once
  // it is past the limit.
  InputFile::Whole whole = file.ReadWhole(kMaxObservedBytes);
  if (whole.error != 0)
    throw ProgramError(kFileNotFound, "cannot read the observations " + Quoted(path) + ": " +
                                          std::strerror(whole.error));
  if (whole.tooLarge) throw TooLarge(path, whole.bytes.size());
  return std::move(whole.bytes);
}

[[nodiscard]] bool IsGzip(std::string_view bytes) { return bytes.substr(0, 2) == "\x1F\x8B"; }

// The bytes of a file compressed with gzip (a FITS file as the archives
// often give it, "x.fits.gz"), uncompressed into `whole`; the bytes as they
// are when they are not compressed. What they hold uncompressed has the
// limit of a file, so that a small file cannot fill the memory.
[[nodiscard]] std::string_view Uncompressed(std::string_view bytes, std::string_view file,
                                            std::string& whole) {
  if (!IsGzip(bytes)) return bytes;
#if EBSIM_PNG_ZLIB
  // How much of the compressed bytes, and of what they hold, one step takes.
  constexpr std::size_t kInflateChunkBytes = std::size_t{64} * 1024;
  z_stream stream{};
  // 16 + the largest window: the gzip wrapper, not zlib's.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
  struct Ended {
    z_stream& stream;
    ~Ended() { inflateEnd(&stream); }
  } const ended{stream};
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  std::size_t fed = 0;
  char out[kInflateChunkBytes];
  for (;;) {
    if (stream.avail_in == 0 && fed < bytes.size()) {
      const std::size_t chunk = std::min<std::size_t>(bytes.size() - fed, kInflateChunkBytes);
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + fed));
      stream.avail_in = static_cast<uInt>(chunk);
      fed += chunk;
    }
    stream.next_out = reinterpret_cast<Bytef*>(out);
    stream.avail_out = static_cast<uInt>(sizeof out);
    const int result = inflate(&stream, Z_NO_FLUSH);
    if (result == Z_MEM_ERROR) throw std::bad_alloc();
    whole.append(out, sizeof out - stream.avail_out);
    if (whole.size() > kMaxObservedBytes)
      throw BadObservations(file, "uncompressed it holds more than the " +
                                      std::to_string(kMaxObservedBytes) +
                                      " bytes a file of observations may have");
    // One member is read; what follows it in the file is left.
    if (result == Z_STREAM_END) return whole;
    if (result != Z_OK && result != Z_BUF_ERROR)
      throw BadObservations(file, std::string("it is compressed with gzip, but damaged: ") +
                                      (stream.msg != nullptr ? stream.msg : "no valid data"));
    if (result == Z_BUF_ERROR && stream.avail_in == 0 && fed == bytes.size())
      throw BadObservations(file, "it is compressed with gzip, but cut short");
  }
#else
  static_cast<void>(whole);
  throw BadObservations(file,
                        "it is compressed with gzip, which cannot be read here; uncompress it "
                        "first (gunzip)");
#endif
}

// CFITSIO's own failure to allocate is the program's want of memory, status
// 7, as every other allocation that fails: the FITS reader throws
// std::bad_alloc for it.
[[nodiscard]] ObservedRows ReadRows(std::string_view bytes, std::string_view file,
                                    const std::string& band, const ObservedColumns& columns) {
  if (bytes.size() > kMaxObservedBytes) throw TooLarge(file, bytes.size());
  std::string whole;
  bytes = Uncompressed(bytes, file, whole);
  if (!IsFits(bytes)) return ReadObservedTable(bytes, file, band, kMaxObservedRows, columns);
  if (!band.empty())
    throw BadObservations(file, "the band " + Quoted(band, 40) +
                                    " is asked for, but a FITS light curve has no bands");
  return ReadFitsFile(bytes, file, kMaxObservedRows, columns);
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
  curve.note = std::move(rows.note);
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
  std::string whole;
  bytes = Uncompressed(bytes, name, whole);
  if (IsFits(bytes)) return ReadFitsFileColumns(bytes, name);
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
