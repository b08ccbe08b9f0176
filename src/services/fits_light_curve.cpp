#include "services/fits_light_curve.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "core/text/printable_text.h"

#if EBSIM_FITS
#include <fitsio.h>
#endif

namespace ebsim {

#if !EBSIM_FITS

namespace {

[[noreturn]] void RefuseFits(std::string_view file) {
  throw BadObservations(file,
                        "FITS files cannot be read here; write the light curve as a table first "
                        "with: ebsim --observed FILE.fits --export-observed OUT.csv");
}

}  // namespace

ObservedRows ReadFitsLightCurve(std::string_view /*bytes*/, std::string_view file,
                                std::size_t /*mostRows*/, const ObservedColumns& /*columns*/) {
  RefuseFits(file);
}

ObservedColumnChoice ReadFitsColumns(std::string_view /*bytes*/, std::string_view file) {
  RefuseFits(file);
}

#else

namespace {

constexpr std::size_t kBlockBytes = 2880;  // FITS files are made of blocks of this size

struct FitsCloser {
  void operator()(fitsfile* fits) const {
    int status = 0;
    fits_close_file(fits, &status);
  }
};
using FitsFile = std::unique_ptr<fitsfile, FitsCloser>;

// CFITSIO keeps the messages of a failed call on a stack of its own until
// someone prints them; they are taken off when a reading ends, however it
// ends, so that they neither pile up nor appear later under another call.
class ErrorMessagesCleared {
 public:
  ErrorMessagesCleared() = default;
  ErrorMessagesCleared(const ErrorMessagesCleared&) = delete;
  ErrorMessagesCleared& operator=(const ErrorMessagesCleared&) = delete;
  ~ErrorMessagesCleared() { fits_clear_errmsg(); }
};

constexpr std::size_t kCardBytes = 80;  // a header is made of cards of this size
// What a message lists of the columns at most.
constexpr std::size_t kMostNamesShown = 20;
constexpr std::size_t kMostNameBytesShown = 40;
constexpr long long kMostColumns = 999;  // the most columns a table of the format may have

[[nodiscard]] std::string_view TrimmedLeft(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// The whole number a card's value field starts with (blanks before it, a
// blank or a comment after it); none when it holds something else.
[[nodiscard]] std::optional<long long> WholeNumber(std::string_view value) {
  value = TrimmedLeft(value);
  long long number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end == value.data()) return std::nullopt;
  const std::string_view rest =
      TrimmedLeft(value.substr(static_cast<std::size_t>(end - value.data())));
  if (!rest.empty() && rest.front() != '/') return std::nullopt;
  return number;
}

// Whether `name` is that of a table's column keyword whose value is text
// (TTYPEn, TFORMn, TUNITn, TDISPn, TDIMn), whatever follows the stem.
[[nodiscard]] bool IsColumnTextKeyword(std::string_view name) {
  for (const std::string_view stem : {"TTYPE", "TFORM", "TUNIT", "TDISP", "TDIM"})
    if (name.substr(0, stem.size()) == stem) return true;
  return false;
}

// CFITSIO trusts two things of a header further than a damaged file
// deserves: it copies a column name that is not a text in quotes into a
// field of 70 bytes whatever its length, and it makes room at once for as
// many column descriptions as TFIELDS says. Every place of the file where a
// header may hold a card (each 80 bytes) is read first, the way CFITSIO
// reads a card (the name up to a blank or "=", the value after "= " in
// columns 9 and 10, else after the first "="), and a file that breaks
// either rule of the format is refused before CFITSIO sees it. Data that
// happen to read as such a card are refused too; no light curve holds them.
void RefuseCardsCfitsioMisreads(std::string_view bytes, std::string_view file) {
  for (std::size_t at = 0; at < bytes.size(); at += kCardBytes) {
    std::string_view card = bytes.substr(at, kCardBytes);
    card = card.substr(0, card.find('\0'));
    const std::string_view name = card.substr(0, card.find_first_of(" ="));
    const bool columnText = IsColumnTextKeyword(name);
    if (!columnText && name != "TFIELDS") continue;
    std::size_t valueStart = 10;
    if (card.size() < 10 || card.substr(8, 2) != "= ") {
      valueStart = card.find('=');
      if (valueStart == std::string_view::npos) continue;
      ++valueStart;
    }
    const std::string_view value = TrimmedLeft(card.substr(valueStart));
    if (columnText && !value.empty() && value.front() != '\'')
      throw BadObservations(file, "its header is damaged: " + std::string(PrintableText(name)) +
                                      " is not a text in quotes");
    if (name != "TFIELDS") continue;
    const std::optional<long long> number = WholeNumber(value);
    if (!(number && *number >= 0 && *number <= kMostColumns))
      throw BadObservations(file, "its header is damaged: TFIELDS" +
                                      (number ? " = " + std::to_string(*number) : std::string()) +
                                      " is not a number of columns from 0 to " +
                                      std::to_string(kMostColumns));
  }
}

// CFITSIO's failure to allocate (MEMORY_ALLOCATION) is the program's want of
// memory, as every other allocation that fails.
void ThrowIfOutOfMemory(int status) {
  if (status == MEMORY_ALLOCATION) throw std::bad_alloc();
}

[[nodiscard]] std::string StatusText(int status) {
  char text[FLEN_STATUS] = {};
  fits_get_errstatus(status, text);
  return std::string(text) + " (CFITSIO status " + std::to_string(status) + ")";
}

class LightCurveTable {
 public:
  LightCurveTable(fitsfile* fits, std::string_view file) : fits_(fits), file_(file) {}

  // The value of a string keyword of the header at hand; none when it is not
  // there or cannot be read as a string.
  [[nodiscard]] std::optional<std::string> StringKeyword(const char* name) const {
    char value[FLEN_VALUE] = {};
    int status = 0;
    fits_read_key(fits_, TSTRING, name, value, nullptr, &status);
    if (status != 0) return std::nullopt;
    return std::string(value);
  }

  void MoveToFirstBinaryTable() const {
    for (int extension = 1;; ++extension) {
      int type = 0;
      int status = 0;
      fits_movrel_hdu(fits_, 1, &type, &status);
      if (status == END_OF_FILE)
        throw BadObservations(file_,
                              "the FITS file has no light-curve table (no extension of "
                              "type BINTABLE)");
      Check(status, "its extension " + std::to_string(extension) + " cannot be read");
      if (type == BINARY_TBL) return;
    }
  }

  [[nodiscard]] long long Rows(std::size_t mostRows, std::size_t fileBytes) const {
    int status = 0;
    LONGLONG rows = 0;
    fits_get_num_rowsll(fits_, &rows, &status);
    Check(status, "the size of its table cannot be read");
    LONGLONG rowBytes = 0;
    fits_read_key_lnglng(fits_, "NAXIS1", &rowBytes, nullptr, &status);
    Check(status, "the size of its table cannot be read");
    if (rows < 0 || static_cast<unsigned long long>(rows) > mostRows)
      throw BadObservations(file_, "its table holds " + std::to_string(rows) +
                                       " rows, more than the " + std::to_string(mostRows) +
                                       " a light curve may have");
    // Checked before anything is made for the rows, since a header may
    // claim far more than the file holds; and CFITSIO reads the rows of a
    // table that a file of memory cuts short beyond the memory's end.
    LONGLONG headerStart = 0;
    LONGLONG dataStart = 0;
    LONGLONG dataEnd = 0;
    fits_get_hduaddrll(fits_, &headerStart, &dataStart, &dataEnd, &status);
    Check(status, "the place of its table cannot be read");
    const auto available = static_cast<unsigned long long>(fileBytes) -
                           std::min(static_cast<unsigned long long>(dataStart),
                                    static_cast<unsigned long long>(fileBytes));
    if (rows > 0 && (rowBytes <= 0 || static_cast<unsigned long long>(rowBytes) >
                                          available / static_cast<unsigned long long>(rows)))
      throw BadObservations(file_, "the file is shorter than its table of " + std::to_string(rows) +
                                       (rows == 1 ? " row" : " rows") + " of " +
                                       std::to_string(rowBytes) + " bytes");
    return rows;
  }

  // The number of the column named so (in any case), none without one.
  // Without wildcards: a name of CFITSIO's patterns ("*", "?", "#") is none.
  [[nodiscard]] std::optional<int> ColumnNumber(const char* name) const {
    if (std::string_view(name).find_first_of("*?#") != std::string_view::npos) return std::nullopt;
    std::string pattern = name;
    int column = 0;
    int status = 0;
    fits_get_colnum(fits_, CASEINSEN, pattern.data(), &column, &status);
    // Several columns of the name: the first is taken.
    if (status == COL_NOT_UNIQUE) status = 0;
    if (status == COL_NOT_FOUND) return std::nullopt;
    Check(status, std::string("its column ") + name + " cannot be found");
    return column;
  }

  // The names of the table's columns (TTYPEn), "" for one without a name.
  [[nodiscard]] std::vector<std::string> ColumnNames() const {
    int count = 0;
    int status = 0;
    fits_get_num_cols(fits_, &count, &status);
    std::vector<std::string> names;
    for (int column = 1; status == 0 && column <= count; ++column) {
      const std::string keyword = "TTYPE" + std::to_string(column);
      names.push_back(StringKeyword(keyword.c_str()).value_or(""));
    }
    return names;
  }

  // The column a choice names, by number or by name (in any case), and its
  // name for messages; a table without it is refused with the columns it has.
  [[nodiscard]] std::pair<int, std::string> Wanted(const std::string& choice) const {
    const std::vector<std::string> names = ColumnNames();
    if (IsColumnNumber(choice)) {
      const std::size_t number = choice.size() > 6 ? 0 : std::stoul(choice);
      if (number >= 1 && number <= names.size())
        return {static_cast<int>(number),
                names[number - 1].empty() ? "column " + choice : names[number - 1]};
    } else if (const std::optional<int> column = ColumnNumber(choice.c_str())) {
      return {*column, choice};
    }
    std::string list;
    for (std::size_t k = 0; k < names.size() && k < kMostNamesShown; ++k)
      list += (k > 0 ? ", " : "") + PrintableText(names[k].substr(0, kMostNameBytesShown));
    if (names.size() > kMostNamesShown)
      list += ", ... (" + std::to_string(names.size()) + " in all)";
    throw BadObservations(
        file_, "its light-curve table has no column " +
                   (IsColumnNumber(choice) ? choice : Quoted(choice, kMostNameBytesShown)) +
                   " (its columns: " + list + ")");
  }

  // The values of a column of one number a row as doubles (scaled by TSCAL
  // and TZERO); an undefined integer (TNULL) becomes a NaN, as a float NaN is.
  [[nodiscard]] std::vector<double> Column(int column, const char* name, long long rows) const {
    int type = 0;
    long repeat = 0;
    long width = 0;
    int status = 0;
    fits_get_coltype(fits_, column, &type, &repeat, &width, &status);
    Check(status, std::string("its column ") + name + " cannot be read");
    if (!IsNumber(type))
      throw BadObservations(file_, std::string("its column ") + name + " holds no numbers");
    if (repeat != 1)
      throw BadObservations(file_, std::string("its column ") + name + " holds " +
                                       std::to_string(repeat) + " values a row, not one");
    std::vector<double> values(static_cast<std::size_t>(rows));
    if (rows == 0) return values;
    double undefined = std::numeric_limits<double>::quiet_NaN();
    int anyUndefined = 0;
    fits_read_col(fits_, TDOUBLE, column, 1, 1, rows, &undefined, values.data(), &anyUndefined,
                  &status);
    Check(status, std::string("its column ") + name + " cannot be read");
    return values;
  }

 private:
  [[nodiscard]] static bool IsNumber(int type) {
    switch (type) {
      case TBYTE:
      case TSBYTE:
      case TSHORT:
      case TUSHORT:
      case TINT:
      case TUINT:
      case TLONG:
      case TULONG:
      case TLONGLONG:
      case TULONGLONG:
      case TFLOAT:
      case TDOUBLE:
        return true;
      default:
        return false;
    }
  }

  void Check(int status, const std::string& what) const {
    ThrowIfOutOfMemory(status);
    if (status != 0) throw BadObservations(file_, what + ": " + StatusText(status));
  }

  fitsfile* fits_;
  std::string_view file_;
};

// A FITS file opened in memory. CFITSIO reads from a buffer it may in
// principle write to: it gets a copy, which costs far less than reading the
// table, padded with zeros to whole blocks of 2880 bytes, since it reads a
// block at a time, the last one of a file that ends inside it too.
class FitsInMemory {
 public:
  FitsInMemory(std::string_view bytes, std::string_view file)
      : memory_((bytes.size() + kBlockBytes - 1) / kBlockBytes * kBlockBytes, '\0') {
    RefuseCardsCfitsioMisreads(bytes, file);
    std::copy(bytes.begin(), bytes.end(), memory_.begin());
    fitsfile* opened = nullptr;
    int status = 0;
    fits_open_memfile(&opened, "observations", READONLY, &buffer_, &size_, 0, nullptr, &status);
    ThrowIfOutOfMemory(status);
    if (status != 0)
      throw BadObservations(
          file, "it starts as a FITS file, but CFITSIO cannot read it: " + StatusText(status));
    fits_.reset(opened);
  }

  FitsInMemory(const FitsInMemory&) = delete;
  FitsInMemory& operator=(const FitsInMemory&) = delete;
  ~FitsInMemory() = default;

  [[nodiscard]] fitsfile* get() const { return fits_.get(); }

 private:
  // CFITSIO keeps the addresses of the buffer's address and size: all of
  // them outlive the file opened on them.
  std::vector<char> memory_;
  void* buffer_ = memory_.data();
  std::size_t size_ = memory_.size();
  FitsFile fits_;
};

// The columns of the light curve: those `columns` names, else TIME,
// PDCSAP_FLUX or else SAP_FLUX, and the flux's own error column
// (PDCSAP_FLUX_ERR of PDCSAP_FLUX), each with its name for messages; none
// where the table has no such column.
struct CurveColumns {
  std::optional<int> time;
  std::string timeName = "TIME";
  std::optional<int> flux;
  std::string fluxName = "PDCSAP_FLUX";
  std::optional<int> error;
  std::string errorName;
};

[[nodiscard]] CurveColumns ChosenColumns(const LightCurveTable& table,
                                         const ObservedColumns& columns) {
  CurveColumns chosen;
  if (columns.time.empty()) {
    chosen.time = table.ColumnNumber("TIME");
  } else {
    std::tie(chosen.time, chosen.timeName) = table.Wanted(columns.time);
  }
  if (columns.flux.empty()) {
    chosen.flux = table.ColumnNumber(chosen.fluxName.c_str());
    if (!chosen.flux) {
      chosen.fluxName = "SAP_FLUX";
      chosen.flux = table.ColumnNumber(chosen.fluxName.c_str());
    }
  } else {
    std::tie(chosen.flux, chosen.fluxName) = table.Wanted(columns.flux);
  }
  chosen.errorName = chosen.fluxName + "_ERR";
  if (columns.without_error) {
    chosen.errorName.clear();
  } else if (columns.error.empty()) {
    if (chosen.flux) chosen.error = table.ColumnNumber(chosen.errorName.c_str());
  } else {
    std::tie(chosen.error, chosen.errorName) = table.Wanted(columns.error);
  }
  return chosen;
}

// A table without a time or a flux column cannot be a light curve.
void RefuseMissingColumns(const CurveColumns& chosen, std::string_view file) {
  if (!chosen.time)
    throw BadObservations(
        file, "its light-curve table has no TIME column; " + std::string(kChooseColumnsHint));
  if (!chosen.flux)
    throw BadObservations(file,
                          "its light-curve table has no flux column (PDCSAP_FLUX or "
                          "SAP_FLUX); " +
                              std::string(kChooseColumnsHint));
}

// A TESS file's TIME is BJD - 2457000 (BTJD), a Kepler file's BJD - 2454833;
// the telescope is the band.
void NameScaleAndBand(const std::string& timeName, const std::string& telescope,
                      ObservedRows& rows) {
  if (timeName == "TIME" && telescope == "TESS") rows.time_scale = "BTJD";
  if (timeName == "TIME" && telescope == "Kepler") rows.time_scale = "BKJD";
  if (telescope == "TESS" || telescope == "Kepler") rows.band = telescope;
}

// The rows of QUALITY 0 (every row without the column) with a finite time
// and flux, into `rows`; their errors only when every one kept is a finite
// number >= 0.
void KeepUsableRows(const std::vector<double>& time, const std::vector<double>& flux,
                    const std::vector<double>& error, const std::vector<double>& quality,
                    ObservedRows& rows) {
  rows.time_days.reserve(time.size());
  rows.flux.reserve(time.size());
  rows.flux_error.reserve(error.size());
  bool everyError = !error.empty();
  for (std::size_t k = 0; k < time.size(); ++k) {
    // An undefined QUALITY (NaN) is not 0 either.
    if (!quality.empty() && !(quality[k] == 0)) continue;
    if (!std::isfinite(time[k]) || !std::isfinite(flux[k])) continue;
    rows.time_days.push_back(time[k]);
    rows.flux.push_back(flux[k]);
    if (!everyError) continue;
    if (!(error[k] >= 0 && std::isfinite(error[k]))) everyError = false;
    rows.flux_error.push_back(error[k]);
  }
  if (!everyError) rows.flux_error.clear();
}

// KeepUsableRows of the flux and error columns `chosen` names.
void KeepUsableRows(const LightCurveTable& table, long long count, const std::vector<double>& time,
                    const std::vector<double>& quality, const CurveColumns& chosen,
                    ObservedRows& rows) {
  const std::vector<double> flux = table.Column(*chosen.flux, chosen.fluxName.c_str(), count);
  const std::vector<double> error =
      chosen.error ? table.Column(*chosen.error, chosen.errorName.c_str(), count)
                   : std::vector<double>();
  KeepUsableRows(time, flux, error, quality, rows);
}

// The rows of SAP_FLUX (with SAP_FLUX_ERR, unless another error column or
// none was asked for) in place of a PDCSAP_FLUX with no usable row; said in
// the rows' note when they give any.
void KeepSapRows(const LightCurveTable& table, long long count, const std::vector<double>& time,
                 const std::vector<double>& quality, const CurveColumns& pdcsap,
                 const ObservedColumns& columns, ObservedRows& rows) {
  const std::optional<int> sap = table.ColumnNumber("SAP_FLUX");
  if (!sap) return;
  CurveColumns chosen = pdcsap;
  chosen.flux = sap;
  chosen.fluxName = "SAP_FLUX";
  if (!columns.without_error && columns.error.empty())
    chosen.error = table.ColumnNumber("SAP_FLUX_ERR");
  if (columns.error.empty()) chosen.errorName = "SAP_FLUX_ERR";
  KeepUsableRows(table, count, time, quality, chosen, rows);
  if (!rows.time_days.empty())
    rows.note =
        "its PDCSAP_FLUX has no usable row: SAP_FLUX is read, the light as measured, not "
        "corrected for the spacecraft's drifts";
}

}  // namespace

ObservedColumnChoice ReadFitsColumns(std::string_view bytes, std::string_view file) {
  const ErrorMessagesCleared cleared;
  const FitsInMemory fits(bytes, file);
  const LightCurveTable table(fits.get(), file);
  table.MoveToFirstBinaryTable();
  ObservedColumnChoice choice;
  choice.columns = table.ColumnNames();
  const CurveColumns chosen = ChosenColumns(table, {});
  if (chosen.time) choice.chosen.time = std::to_string(*chosen.time);
  if (chosen.flux) choice.chosen.flux = std::to_string(*chosen.flux);
  if (chosen.error) choice.chosen.error = std::to_string(*chosen.error);
  return choice;
}

ObservedRows ReadFitsLightCurve(std::string_view bytes, std::string_view file, std::size_t mostRows,
                                const ObservedColumns& columns) {
  const ErrorMessagesCleared cleared;
  const FitsInMemory fits(bytes, file);
  const LightCurveTable table(fits.get(), file);

  ObservedRows rows;
  rows.name = table.StringKeyword("OBJECT").value_or("");
  const std::string telescope = table.StringKeyword("TELESCOP").value_or("");
  table.MoveToFirstBinaryTable();
  const long long count = table.Rows(mostRows, bytes.size());
  const CurveColumns chosen = ChosenColumns(table, columns);
  RefuseMissingColumns(chosen, file);
  const std::optional<int> qualityColumn = table.ColumnNumber("QUALITY");
  NameScaleAndBand(chosen.timeName, telescope, rows);

  const std::vector<double> time = table.Column(*chosen.time, chosen.timeName.c_str(), count);
  const std::vector<double> quality =
      qualityColumn ? table.Column(*qualityColumn, "QUALITY", count) : std::vector<double>();
  KeepUsableRows(table, count, time, quality, chosen, rows);
  // A PDCSAP_FLUX the pipeline could not correct is NaN in every row; its
  // SAP_FLUX, the light as measured, is taken then, and the user told.
  if (rows.time_days.empty() && columns.flux.empty() && chosen.fluxName == "PDCSAP_FLUX")
    KeepSapRows(table, count, time, quality, chosen, columns, rows);
  if (rows.time_days.empty())
    throw BadObservations(file, "no usable row: of the " + std::to_string(count) +
                                    (count == 1 ? " row" : " rows") + " of its table, none has " +
                                    (qualityColumn ? "QUALITY 0 and " : "") + "a finite " +
                                    chosen.timeName + " and " + chosen.fluxName);
  return rows;
}

#endif

}  // namespace ebsim
