#include "services/observed_table.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/simulation/epoch_scale.h"
#include "services/decimal_text.h"
#include "services/observed_columns.h"
#include "services/text_encoding.h"

// A reader of its own rather than libcsv: the tables of light curves come
// separated by runs of blanks as often as by commas, the separator is known
// only once the header is found among the comment lines, and those comments
// carry keys. libcsv cuts by one delimiter character with RFC 4180 quoting
// and would leave all of that to be done around it; what remains (split a
// line at one character, trim, take the quotes off) is a few lines here.

namespace ebsim {
namespace {

// The stems of a time column's name, best first; bjd_tdb goes before them all.
constexpr std::string_view kTimeStems[] = {"bjd", "btjd", "hjd", "time", "jd"};
// rel_flux_t1: the target's flux relative to the comparison stars, as
// photometry software writes it beside those of the comparison stars.
constexpr std::string_view kFluxNames[] = {"flux", "pdcsap_flux", "sap_flux", "rel_flux",
                                           "rel_flux_t1"};
constexpr std::string_view kMagnitudeNames[] = {"mag", "magnitude"};
constexpr std::string_view kBandNames[] = {"band", "filter"};

// How much of the start of a file decides whether it is text, and how much
// of it may be neither text nor UTF-8: a table with a few names in another
// code page is still read.
constexpr std::size_t kTextSampleBytes = std::size_t{64} * 1024;
constexpr std::size_t kMostNonTextPerTen = 1;
// What a message lists of a header or of the bands at most.
constexpr std::size_t kMostNamesShown = 20;
constexpr std::size_t kMostNameBytesShown = 40;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// A magnitude this far from 0 is no measurement but the mark of none that
// photometry software and databases write (99.999, 99.99, -99).
constexpr double kNoDataMagnitude = 99;

// The time scales an epoch may name, each as the scale its numbers count in
// and how far they are from it: BTJD = BJD - 2457000.
struct KnownScale {
  std::string_view name;
  std::string_view base;
  double offset_days;
};
constexpr KnownScale kKnownScales[] = {
    {"BJD", "BJD", 0},        {"HJD", "HJD", 0},        {"JD", "JD", 0},
    {"BTJD", "BJD", 2457000}, {"BKJD", "BJD", 2454833}, {"MJD", "JD", 2400000.5},
};

enum class Separator { kComma, kSemicolon, kTab, kBlanks };

[[nodiscard]] bool IsBlank(char c) { return c == ' ' || c == '\t'; }

[[nodiscard]] std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

[[nodiscard]] std::string_view Unquoted(std::string_view field) {
  field = Trimmed(field);
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
    field = Trimmed(field.substr(1, field.size() - 2));
  return field;
}

[[nodiscard]] char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

[[nodiscard]] bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (LowerAscii(a[k]) != LowerAscii(b[k])) return false;
  return true;
}

[[nodiscard]] std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

// The scale a name of a time scale or of a time column says: its stem
// before '_', '-', '(' or a blank ("BJD_TDB", "HJD-UTC", "bjd"), in any
// case, and an offset written after a minus ("BJD-2457000"). None for a
// name of no scale the reader knows.
[[nodiscard]] std::optional<KnownScale> ScaleNamed(std::string_view name) {
  name = Trimmed(name);
  const std::size_t stemEnd = name.find_first_of("_-( ");
  const std::string_view stem = name.substr(0, stemEnd);
  for (KnownScale scale : kKnownScales) {
    if (!EqualsIgnoringCase(stem, scale.name)) continue;
    if (stemEnd != std::string_view::npos) {
      std::string_view rest = Trimmed(name.substr(stemEnd));
      if (!rest.empty() && rest.front() == '-') {
        rest.remove_prefix(1);
        if (const std::optional<double> offset = ParseDecimal(Trimmed(rest)))
          scale.offset_days += *offset;
      }
    }
    return scale;
  }
  return std::nullopt;
}

[[nodiscard]] std::string ScaleNames() {
  std::string list;
  for (const KnownScale& scale : kKnownScales)
    list += (list.empty() ? "" : ", ") + std::string(scale.name);
  return list;
}

// `value` rounded to as many decimals as `text`, a decimal number, has
// (of one with an exponent: as it is), so that an epoch of 2459001.868 BJD
// is 2001.868 in BTJD rather than the nearest double's 2001.867999999784.
[[nodiscard]] double ToDecimalsOf(double value, std::string_view text) {
  const std::size_t point = text.find_first_of(".,");
  if (point == std::string_view::npos || text.find_first_of("eE") != std::string_view::npos)
    return value;
  const double scale =
      std::pow(10.0, static_cast<double>(std::min<std::size_t>(text.size() - point - 1, 9)));
  return std::round(value * scale) / scale;
}

constexpr const char* kNoDataMarks = "99.999, 99.99 and -99 mark no data";

void AddNote(std::string& note, const std::string& more) {
  note += (note.empty() ? "" : "; ") + more;
}

// Whether the bytes can be a table of text: no NUL byte anywhere, and in the
// sample at the start at most one byte in ten a control character other than
// the blanks and line ends, or a byte of no UTF-8 character.
[[nodiscard]] bool IsText(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) return false;
  const std::string_view sample = bytes.substr(0, kTextSampleBytes);
  std::size_t nonText = 0;
  for (std::size_t at = 0; at < sample.size();) {
    const auto byte = static_cast<unsigned char>(sample[at]);
    if (byte >= 0x80) {
      const std::size_t length = Utf8Length(sample, at);
      if (length == 0) ++nonText;
      at += length == 0 ? 1 : length;
      continue;
    }
    if ((byte < 32 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f' &&
         byte != '\v') ||
        byte == 127)
      ++nonText;
    ++at;
  }
  return nonText * 10 <= sample.size() * kMostNonTextPerTen;
}

// The lines of a text one after the other, each without its line end (LF,
// CR LF or CR).
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}

  [[nodiscard]] bool Next(std::string_view& line) {
    if (at_ >= text_.size()) return false;
    const std::size_t end = text_.find_first_of("\r\n", at_);
    if (end == std::string_view::npos) {
      line = text_.substr(at_);
      at_ = text_.size();
      return true;
    }
    line = text_.substr(at_, end - at_);
    at_ = end + 1;
    if (text_[end] == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

[[nodiscard]] Separator SeparatorOf(std::string_view header) {
  if (header.find(',') != std::string_view::npos) return Separator::kComma;
  if (header.find(';') != std::string_view::npos) return Separator::kSemicolon;
  if (header.find('\t') != std::string_view::npos) return Separator::kTab;
  return Separator::kBlanks;
}

// Where the separator after the field at the start of `line` is looked
// for: past the closing quote of a field in double quotes ("" inside it is
// a quote), whose separators are its own text ("clouds, then clear"); from
// the start for any other field and for a quote that is never closed.
[[nodiscard]] std::size_t QuotedFieldEnd(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  if (at == line.size() || line[at] != '"') return 0;
  for (++at;; at += 2) {
    at = line.find('"', at);
    if (at == std::string_view::npos) return 0;
    if (at + 1 == line.size() || line[at + 1] != '"') return at + 1;
  }
}

// The fields of a line, as views into it, into a vector kept from line to
// line; blank-separated fields have no empty ones.
void SplitFields(std::string_view line, Separator separator,
                 std::vector<std::string_view>& fields) {
  fields.clear();
  if (separator == Separator::kBlanks) {
    std::size_t at = 0;
    for (;;) {
      while (at < line.size() && IsBlank(line[at])) ++at;
      if (at == line.size()) return;
      std::size_t end = at;
      while (end < line.size() && !IsBlank(line[end])) ++end;
      fields.push_back(line.substr(at, end - at));
      at = end;
    }
  }
  const char cut = separator == Separator::kComma       ? ','
                   : separator == Separator::kSemicolon ? ';'
                                                        : '\t';
  for (;;) {
    const std::size_t end = line.find(cut, QuotedFieldEnd(line));
    fields.push_back(line.substr(0, end));
    if (end == std::string_view::npos) return;
    line.remove_prefix(end + 1);
  }
}

template <std::size_t N>
[[nodiscard]] std::string NameList(const std::string_view (&names)[N]) {
  std::string list;
  for (const std::string_view name : names) list += (list.empty() ? "" : ", ") + std::string(name);
  return list;
}

// Names as a message lists them: separated by commas, each cut short, at
// most kMostNamesShown of them.
[[nodiscard]] std::string ShownNames(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t k = 0; k < names.size() && k < kMostNamesShown; ++k) {
    if (k > 0) list += ", ";
    list += names[k].empty() ? "''" : Escaped(names[k], kMostNameBytesShown);
  }
  if (names.size() > kMostNamesShown) list += ", ... (" + std::to_string(names.size()) + " in all)";
  return list;
}

[[nodiscard]] std::string TimeNameList() {
  return "bjd_tdb, " + NameList(kTimeStems) + ", also with a suffix after '_'";
}

// What a message adds for a file a spreadsheet program saved in its own
// format rather than as text.
[[nodiscard]] std::string SpreadsheetHint(std::string_view file) {
  const std::size_t dot = file.find_last_of('.');
  if (dot == std::string_view::npos) return "";
  const std::string extension = LowerCase(file.substr(dot + 1));
  if (extension != "xls" && extension != "xlsx" && extension != "ods") return "";
  return "; a spreadsheet must be saved as text first (tab-separated or CSV)";
}

[[nodiscard]] std::string RowsText(std::size_t rows) {
  return std::to_string(rows) + (rows == 1 ? " row" : " rows");
}

struct BandGroup {
  std::string name;  // as first seen
  std::size_t rows = 0;
  std::size_t usableRows = 0;
  std::size_t noDataRows = 0;  // of a magnitude that marks no data
};

// The names of the columns that may go with a flux column `flux` (lower
// case) as its uncertainty, best first: its own (flux_err, e_flux,
// rel_flux_err_t1 of rel_flux_t1, ...), then those a table of one flux
// names plainly.
[[nodiscard]] std::vector<std::string> ErrorNamesOf(const std::string& flux) {
  std::vector<std::string> names = {flux + "_err", flux + "_error", flux + "err",
                                    "e_" + flux,   "err_" + flux,   "sigma_" + flux};
  const std::size_t stem = flux.find("flux_");
  if (stem != std::string::npos)
    names.push_back(flux.substr(0, stem) + "flux_err_" + flux.substr(stem + 5));
  if (flux.find("mag") != std::string::npos)
    for (const char* name : {"mag_err", "magerr", "e_mag", "err_mag"}) names.emplace_back(name);
  for (const char* name : {"uncertainty", "error", "err", "sigma"}) names.emplace_back(name);
  return names;
}

class TableReader {
 public:
  TableReader(std::string_view file, std::string_view band, std::size_t mostRows,
              const ObservedColumns& columns)
      : file_(file), wantedBand_(Trimmed(band)), mostRows_(mostRows), wanted_(columns) {}

  // A reader that only finds what the table offers to be chosen (Offered):
  // a table without a time or flux column, or without a header, is read on.
  [[nodiscard]] static TableReader Survey(std::string_view file, std::size_t mostRows) {
    TableReader reader(file, "", mostRows, {});
    reader.survey_ = true;
    return reader;
  }

  [[nodiscard]] bool HeaderSeen() const { return headerSeen_; }
  // Whether the header line is the first row: a table without a header
  // whose columns are all chosen by number.
  [[nodiscard]] bool Headerless() const { return headerless_; }

  void Line(std::string_view line) {
    empty_ = false;
    const std::string_view content = Trimmed(line);
    if (content.empty()) return;
    if (content.front() == '#') {
      Comment(content);
    } else if (!headerSeen_) {
      Header(line);
    } else {
      Row(line);
    }
  }

  // Chooses the columns of the curve from the header and the rows that
  // follow it (`rows`, from the line after the header; with the header
  // line first when there is none): of the columns that may be the time,
  // the flux or its error, the first in order of preference that holds a
  // finite number in some row. A survey leaves the time or the flux none
  // where the header has no column that may be it.
  void ChooseColumns(std::string_view headerLine, Lines rows) {
    const std::vector<std::size_t> times =
        wanted_.time.empty() ? TimeCandidates() : std::vector<std::size_t>{Wanted(wanted_.time)};
    if (times.empty() && !survey_)
      throw BadObservations(file_, "no time column (looked for " + TimeNameList() +
                                       "; found: " + ShownNames(names_) + "); " +
                                       std::string(kChooseColumnsHint));
    const std::vector<std::size_t> fluxes =
        wanted_.flux.empty() ? FluxCandidates() : std::vector<std::size_t>{Wanted(wanted_.flux)};
    if (fluxes.empty() && !survey_)
      throw BadObservations(file_, "no flux or magnitude column (looked for " +
                                       NameList(kFluxNames) + ", " + NameList(kMagnitudeNames) +
                                       "; found: " + ShownNames(names_) + "); " +
                                       std::string(kChooseColumnsHint));
    std::optional<std::size_t> wantedError;
    if (!wanted_.error.empty()) wantedError = Wanted(wanted_.error);
    std::vector<std::size_t> candidates = times;
    candidates.insert(candidates.end(), fluxes.begin(), fluxes.end());
    if (!wantedError && !wanted_.without_error)
      for (const std::size_t flux : fluxes)
        for (const std::size_t error : ErrorCandidates(flux)) candidates.push_back(error);
    FindFinite(candidates, headerLine, rows);

    if (!times.empty()) time_ = Preferred(times);
    if (times.empty() || fluxes.empty()) return;  // a survey's
    flux_ = Preferred(fluxes);
    magnitudes_ = LowerCase(names_[*flux_]).find("mag") != std::string::npos;
    ChooseError(wantedError);
    if (!headerless_ && LowerCase(names_[*time_]).find("jd") != std::string::npos)
      columnScale_ = OneLine(names_[*time_]);
  }

  // The error of the flux chosen: the column asked for, else (unless none
  // is wanted) of the flux's candidates but the time the one preferred, as
  // long as it holds a finite number.
  void ChooseError(const std::optional<std::size_t>& wantedError) {
    if (wantedError) {
      error_ = wantedError;
      return;
    }
    if (wanted_.without_error) return;
    std::vector<std::size_t> errors;
    for (const std::size_t error : ErrorCandidates(*flux_))
      if (error != *time_) errors.push_back(error);
    if (!errors.empty()) error_ = Preferred(errors);
    if (error_ && !finite_[*error_]) error_.reset();
  }

  // What a survey found the table to offer, once every row is read: the
  // columns, the bands, and what the reader would take without a choice (of
  // a table without a time or flux column, the first band).
  [[nodiscard]] ObservedColumnChoice Offered() const {
    if (!headerSeen_) throw NoHeader();
    ObservedColumnChoice choice;
    choice.columns = names_;
    choice.bands = BandNames();
    if (time_) choice.chosen.time = std::to_string(*time_ + 1);
    if (flux_) choice.chosen.flux = std::to_string(*flux_ + 1);
    if (error_) choice.chosen.error = std::to_string(*error_ + 1);
    if (!groups_.empty()) choice.band = groups_[*ChosenBand()].name;
    return choice;
  }

  [[nodiscard]] ObservedRows Finish() {
    if (!headerSeen_) throw NoHeader();
    const std::optional<std::size_t> chosen = ChosenBand();
    ObservedRows rows;
    rows.name = std::move(name_);
    rows.period_days = period_;
    rows.time_scale = scaleKey_ ? *scaleKey_ : columnScale_;
    rows.epoch_days = TableEpoch(rows.time_scale, rows.note);
    if (periodNote_) AddNote(rows.note, *periodNote_);
    const std::size_t count = time_days_.size();
    rows.time_days.reserve(count);
    rows.flux.reserve(count);
    bool everyError = error_.has_value();
    for (std::size_t k = 0; k < count; ++k) {
      if (chosen && bands_[k] != *chosen) continue;
      rows.time_days.push_back(time_days_[k]);
      rows.flux.push_back(values_[k]);
      if (!everyError) continue;
      if (!(errors_[k] >= 0)) everyError = false;
      rows.flux_error.push_back(errors_[k]);
    }
    if (!everyError) rows.flux_error.clear();
    if (rows.time_days.empty()) throw NoUsableRow(chosen);
    if (const std::size_t noData = NoDataRows(chosen); noData > 0)
      AddNote(rows.note, RowsText(noData) + " whose magnitude is 99 or beyond (" + kNoDataMarks +
                             ") left out");
    rows.band = chosen ? OneLine(groups_[*chosen].name) : bandKey_.value_or("");
    if (magnitudes_) FluxFromMagnitudes(rows);
    return rows;
  }

 private:
  void Comment(std::string_view line) {
    while (!line.empty() && (line.front() == '#' || IsBlank(line.front()))) line.remove_prefix(1);
    if (!headerSeen_) lastComment_ = line;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view key = Trimmed(line.substr(0, colon));
    const std::string_view value = Trimmed(line.substr(colon + 1));
    if (EqualsIgnoringCase(key, "object")) {
      if (name_.empty()) name_ = OneLine(value);
    } else if (EqualsIgnoringCase(key, "epoch")) {
      if (!epochText_ && !value.empty()) epochText_ = std::string(value);
    } else if (EqualsIgnoringCase(key, "period")) {
      if (!period_ && !periodNote_) ReadPeriod(value);
    } else if (EqualsIgnoringCase(key, "timescale") || EqualsIgnoringCase(key, "time scale")) {
      if (!scaleKey_ && !OneLine(value).empty()) scaleKey_ = OneLine(value);
    } else if (EqualsIgnoringCase(key, "band")) {
      if (!bandKey_ && !OneLine(value).empty()) bandKey_ = OneLine(value);
    }
  }

  // A "# period:" in days, or with its unit after it (d, day, days, h, hr,
  // hour, hours), with a point or a comma; one that is not read is said in
  // the rows' note, and the preset's or the entered period serves.
  void ReadPeriod(std::string_view value) {
    std::vector<std::string_view> words;
    SplitFields(value, Separator::kBlanks, words);
    std::optional<double> period;
    if (!words.empty() && words.size() <= 2)
      period = ParseDecimal(words[0], DecimalMark::kPointOrComma);
    if (period && words.size() == 2) {
      const std::string unit = LowerCase(words[1]);
      if (unit == "h" || unit == "hr" || unit == "hour" || unit == "hours")
        *period /= 24;
      else if (unit != "d" && unit != "day" && unit != "days")
        period.reset();
    }
    if (period && std::isfinite(*period) && *period > 0) {
      period_ = period;
      return;
    }
    periodNote_ = "its '# period: " + Escaped(value, kMostNameBytesShown) +
                  "' is not read (write the period in days, or with its unit: 1.27 d, 30.4 h)";
  }

  void Header(std::string_view line) {
    headerSeen_ = true;
    separator_ = SeparatorOf(line);
    decimalMark_ =
        separator_ != Separator::kComma ? DecimalMark::kPointOrComma : DecimalMark::kPoint;
    SplitFields(line, separator_, fields_);
    bool allNumbers = true;
    for (const std::string_view field : fields_) {
      const std::string_view name = Unquoted(field);
      names_.emplace_back(name);
      if (!ParseDecimal(name, decimalMark_)) allNumbers = false;
    }
    if (allNumbers && (survey_ || (IsColumnNumber(wanted_.time) && IsColumnNumber(wanted_.flux) &&
                                   (wanted_.error.empty() || IsColumnNumber(wanted_.error))))) {
      headerless_ = true;
      for (std::size_t k = 0; k < names_.size(); ++k) names_[k] = std::to_string(k + 1);
    } else if (allNumbers) {
      throw BadObservations(file_,
                            "the table has no header row naming a time column (its first "
                            "row holds only numbers: " +
                                ShownNames(names_) + ")" + CommentedHeaderHint() +
                                "; without a header, choose the columns by number with "
                                "--columns TIME,FLUX[,ERROR]");
    }
    band_ = headerless_ ? std::nullopt : Column(kBandNames);
    if (!wantedBand_.empty() && !band_)
      throw BadObservations(file_, "the band " + Quoted(wantedBand_, kMostNameBytesShown) +
                                       " is asked for, but the table has no band column (" +
                                       NameList(kBandNames) + "; found: " + ShownNames(names_) +
                                       ")");
  }

  // Many programs write their header as a comment ("# BJD flux"); where the
  // last comment above the first row names a time column, the message says
  // how to make it the header.
  [[nodiscard]] std::string CommentedHeaderHint() const {
    std::vector<std::string_view> fields;
    SplitFields(lastComment_, SeparatorOf(lastComment_), fields);
    for (const std::string_view field : fields)
      for (const std::string_view name : kTimeStems)
        if (EqualsIgnoringCase(Unquoted(field), name))
          return "; the comment line above it, " + Quoted(lastComment_, kMostNameBytesShown) +
                 ", is no header: without its '#' it would be";
    return "";
  }

  // The column of the first of `wanted` the header names.
  template <std::size_t N>
  [[nodiscard]] std::optional<std::size_t> Column(const std::string_view (&wanted)[N]) const {
    for (const std::string_view name : wanted)
      for (std::size_t k = 0; k < names_.size(); ++k)
        if (EqualsIgnoringCase(names_[k], name)) return k;
    return std::nullopt;
  }

  // The column a choice names: by number, else by name (the first of that
  // name); a table without it is refused with the columns it has.
  [[nodiscard]] std::size_t Wanted(const std::string& column) const {
    if (IsColumnNumber(column)) {
      std::size_t number = 0;
      for (const char c : column)
        number = std::min<std::size_t>(number * 10 + static_cast<std::size_t>(c - '0'),
                                       std::numeric_limits<std::size_t>::max() / 16);
      if (number >= 1 && number <= names_.size()) return number - 1;
      throw BadObservations(
          file_, "it has no column " + column + " (it has " + std::to_string(names_.size()) +
                     (names_.size() == 1 ? " column: " : " columns: ") + ShownNames(names_) + ")");
    }
    for (std::size_t k = 0; k < names_.size(); ++k)
      if (EqualsIgnoringCase(names_[k], column)) return k;
    throw BadObservations(file_, "it has no column " + Quoted(column, kMostNameBytesShown) +
                                     " (its columns: " + ShownNames(names_) + ")");
  }

  // The columns that may hold the time, best first: of each stem in turn
  // (bjd, btjd, hjd, time, jd) the column of that name, then those of the
  // stem, '_' and a suffix (bjd_tdb first of all of them, jd_utc), each in
  // the order of the file.
  [[nodiscard]] std::vector<std::size_t> TimeCandidates() const {
    std::vector<std::size_t> candidates;
    const auto add = [&candidates](std::size_t k) {
      if (std::find(candidates.begin(), candidates.end(), k) == candidates.end())
        candidates.push_back(k);
    };
    for (std::size_t k = 0; k < names_.size(); ++k)
      if (EqualsIgnoringCase(names_[k], "bjd_tdb")) add(k);
    for (const std::string_view stem : kTimeStems) {
      for (std::size_t k = 0; k < names_.size(); ++k)
        if (EqualsIgnoringCase(names_[k], stem)) add(k);
      for (std::size_t k = 0; k < names_.size(); ++k)
        if (names_[k].size() > stem.size() + 1 && names_[k][stem.size()] == '_' &&
            EqualsIgnoringCase(std::string_view(names_[k]).substr(0, stem.size()), stem))
          add(k);
    }
    return candidates;
  }

  // The columns that may hold the flux, best first: each of the flux names
  // in turn, then the magnitude names.
  [[nodiscard]] std::vector<std::size_t> FluxCandidates() const {
    std::vector<std::size_t> candidates;
    for (const std::string_view name : kFluxNames)
      for (std::size_t k = 0; k < names_.size(); ++k)
        if (EqualsIgnoringCase(names_[k], name)) candidates.push_back(k);
    for (const std::string_view name : kMagnitudeNames)
      for (std::size_t k = 0; k < names_.size(); ++k)
        if (EqualsIgnoringCase(names_[k], name)) candidates.push_back(k);
    return candidates;
  }

  [[nodiscard]] std::vector<std::size_t> ErrorCandidates(std::size_t flux) const {
    std::vector<std::size_t> candidates;
    if (headerless_) return candidates;
    for (const std::string& name : ErrorNamesOf(LowerCase(names_[flux])))
      for (std::size_t k = 0; k < names_.size(); ++k)
        if (k != flux && EqualsIgnoringCase(names_[k], name)) candidates.push_back(k);
    return candidates;
  }

  // Marks which of the columns hold a finite number in some row, reading
  // the rows until each of them does (or to the end).
  void FindFinite(const std::vector<std::size_t>& columns, std::string_view headerLine,
                  Lines rows) {
    finite_.assign(names_.size(), false);
    std::vector<std::size_t> open;  // the columns without a number so far
    for (const std::size_t column : columns)
      if (std::find(open.begin(), open.end(), column) == open.end()) open.push_back(column);
    std::vector<std::string_view> fields;
    const auto look = [&](std::string_view line) {
      const std::string_view content = Trimmed(line);
      if (content.empty() || content.front() == '#') return;
      SplitFields(line, separator_, fields);
      for (std::size_t k = 0; k < open.size();) {
        const std::size_t column = open[k];
        if (column < fields.size() && ParseDecimal(Unquoted(fields[column]), decimalMark_)) {
          finite_[column] = true;
          open[k] = open.back();
          open.pop_back();
        } else {
          ++k;
        }
      }
    };
    if (headerless_) look(headerLine);
    std::string_view line;
    for (std::size_t lines = 0; !open.empty() && lines <= mostRows_ && rows.Next(line); ++lines)
      look(line);
  }

  // The first of the columns that holds a finite number, else the first.
  [[nodiscard]] std::size_t Preferred(const std::vector<std::size_t>& columns) const {
    for (const std::size_t column : columns)
      if (finite_[column]) return column;
    return columns.front();
  }

  [[nodiscard]] std::string_view Field(std::size_t column) const {
    return column < fields_.size() ? Unquoted(fields_[column]) : std::string_view();
  }

  void Row(std::string_view line) {
    if (++rows_ > mostRows_)
      throw BadObservations(file_, "it holds more than " + std::to_string(mostRows_) +
                                       " rows, the most a light curve may have");
    SplitFields(line, separator_, fields_);
    const std::size_t band = band_ ? BandOf(Field(*band_)) : 0;
    if (band_) ++groups_[band].rows;
    if (!time_ || !flux_) return;  // a survey of a table without them
    const std::optional<double> time = ParseDecimal(Field(*time_), decimalMark_);
    if (!time) return;
    // A magnitude "<12.5" is a limit (fainter than), not a measurement: it
    // is no number and the row is passed over with the others.
    const std::optional<double> value = ParseDecimal(Field(*flux_), decimalMark_);
    if (!value) return;
    if (magnitudes_ && !(std::fabs(*value) < kNoDataMagnitude)) {
      ++(band_ ? groups_[band].noDataRows : noDataRows_);
      return;
    }
    time_days_.push_back(*time);
    values_.push_back(*value);
    if (error_)
      errors_.push_back(ParseDecimal(Field(*error_), decimalMark_)
                            .value_or(std::numeric_limits<double>::quiet_NaN()));
    if (band_) {
      bands_.push_back(band);
      ++groups_[band].usableRows;
    }
  }

  // The number of the band named so; a band first seen gets the next one.
  // Rows of one band mostly follow each other: the last band is looked at
  // before the table of them all.
  [[nodiscard]] std::size_t BandOf(std::string_view name) {
    if (!groups_.empty() && EqualsIgnoringCase(name, groups_[lastBand_].name)) return lastBand_;
    const auto [entry, added] = bandNumbers_.try_emplace(LowerCase(name), groups_.size());
    if (added) groups_.push_back({std::string(name), 0, 0});
    lastBand_ = entry->second;
    return lastBand_;
  }

  [[nodiscard]] std::vector<std::string> BandNames() const {
    std::vector<std::string> names;
    for (const BandGroup& group : groups_) names.push_back(group.name);
    return names;
  }

  // The band whose rows make the curve; none when the table has no bands.
  [[nodiscard]] std::optional<std::size_t> ChosenBand() const {
    if (!band_) return std::nullopt;
    if (!wantedBand_.empty()) {
      for (std::size_t k = 0; k < groups_.size(); ++k)
        if (EqualsIgnoringCase(groups_[k].name, wantedBand_)) return k;
      throw BadObservations(
          file_, "no rows of the band " + Quoted(wantedBand_, kMostNameBytesShown) +
                     " (bands: " + (groups_.empty() ? "none" : ShownNames(BandNames())) + ")");
    }
    std::size_t largest = 0;
    for (std::size_t k = 1; k < groups_.size(); ++k)
      if (groups_[k].usableRows > groups_[largest].usableRows) largest = k;
    return largest;
  }

  [[nodiscard]] std::size_t NoDataRows(std::optional<std::size_t> band) const {
    return band ? groups_[*band].noDataRows : noDataRows_;
  }

  // The table's "# epoch:" in the scale of its times `timeScale`: a number,
  // with a decimal point or comma, alone or with the scale it counts in
  // before or after it ("2459001.868 BJD", "BJD 2459001.868"). One in
  // another scale of the same clock (BJD for times in BTJD) is converted,
  // with a note; one of a scale another clock counts (HJD for times in BJD),
  // one that is no number and one of a scale the reader does not know are
  // refused, saying why. Of times whose scale the table does not name, the
  // number is taken as it is (and looked at again against the times when
  // the curve is folded).
  [[nodiscard]] std::optional<double> TableEpoch(const std::string& timeScale,
                                                 std::string& note) const {
    if (!epochText_) return std::nullopt;
    const std::string_view text = *epochText_;
    std::vector<std::string_view> words;
    SplitFields(text, Separator::kBlanks, words);
    std::optional<double> number;
    std::string_view numberText;
    std::string_view unit;
    if (words.size() == 1) {
      number = ParseDecimal(words[0], DecimalMark::kPointOrComma);
      numberText = words[0];
    } else if (words.size() == 2) {
      number = ParseDecimal(words[0], DecimalMark::kPointOrComma);
      numberText = words[0];
      unit = words[1];
      if (!number) {
        number = ParseDecimal(words[1], DecimalMark::kPointOrComma);
        std::swap(numberText, unit);
      }
    }
    const std::string given = "its '# epoch: " + Escaped(text, kMostNameBytesShown) + "'";
    if (!number)
      throw BadObservations(file_, given +
                                       " is no time: write the epoch as a decimal number, alone "
                                       "or with its time scale before or after it (" +
                                       ScaleNames() + ")");
    if (unit.empty()) return number;
    const std::optional<KnownScale> epochScale = ScaleNamed(unit);
    if (!epochScale)
      throw BadObservations(file_, given + " names the time scale " +
                                       Quoted(unit, kMostNameBytesShown) +
                                       ", which the reader does not know (it knows " +
                                       ScaleNames() + ", also with a suffix after '_')");
    const std::optional<KnownScale> timesScale = ScaleNamed(timeScale);
    if (!timesScale) return number;
    if (epochScale->base != timesScale->base)
      throw BadObservations(
          file_, given + " is in " + std::string(epochScale->base) + ", but its times are in " +
                     Escaped(timeScale, kMostNameBytesShown) +
                     ": the two clocks differ by seconds to minutes with the star's place in the "
                     "sky, which the table does not give; write the epoch in " +
                     std::string(timesScale->base));
    if (epochScale->offset_days == timesScale->offset_days) return number;
    const double epoch =
        ToDecimalsOf(*number + (epochScale->offset_days - timesScale->offset_days), numberText);
    AddNote(note, "the table's epoch " + std::string(text) + " is taken as " + DaysText(epoch) +
                      " in " + Escaped(timeScale, kMostNameBytesShown) +
                      ", the scale of its times");
    return epoch;
  }

  [[nodiscard]] ProgramError NoHeader() const {
    return BadObservations(file_, empty_ ? "the file is empty"
                                         : "it has no header row, only comments and blank lines");
  }

  [[nodiscard]] ProgramError NoUsableRow(std::optional<std::size_t> band) const {
    if (rows_ == 0) return BadObservations(file_, "no usable row: the table has no rows");
    const std::string what = band && !wantedBand_.empty()
                                 ? "of the " + RowsText(groups_[*band].rows) + " of the band " +
                                       Quoted(groups_[*band].name, kMostNameBytesShown)
                                 : "of its " + RowsText(rows_);
    return BadObservations(
        file_,
        "no usable row: " + what + ", none has a finite number for both the time (" +
            Quoted(names_[*time_], kMostNameBytesShown) + ") and the " +
            (magnitudes_ ? "magnitude (" : "flux (") + Quoted(names_[*flux_], kMostNameBytesShown) +
            ")" +
            (NoDataRows(band) > 0 ? "; " + RowsText(NoDataRows(band)) +
                                        " hold a magnitude of 99 or beyond (" + kNoDataMarks + ")"
                                  : ""));
  }

  // Magnitudes m become fluxes 10^(-0.4 (m - median m)), their errors
  // 0.4 ln 10 times the flux times the magnitude's; a row whose flux would
  // be beyond a double is dropped (the median's own row gives 1).
  static void FluxFromMagnitudes(ObservedRows& rows) {
    const long double median = LowerMedian(rows.flux);
    const bool errors = !rows.flux_error.empty();
    std::size_t kept = 0;
    for (std::size_t k = 0; k < rows.flux.size(); ++k) {
      const long double flux = std::pow(10.0L, -0.4L * (rows.flux[k] - median));
      if (!(flux <= std::numeric_limits<double>::max())) continue;
      rows.time_days[kept] = rows.time_days[k];
      rows.flux[kept] = static_cast<double>(flux);
      if (errors)
        rows.flux_error[kept] = static_cast<double>(
            std::min<long double>(0.4L * std::log(10.0L) * flux * rows.flux_error[k],
                                  std::numeric_limits<double>::max()));
      ++kept;
    }
    rows.time_days.resize(kept);
    rows.flux.resize(kept);
    if (errors) rows.flux_error.resize(kept);
  }

  std::string_view file_;
  std::string_view wantedBand_;
  std::size_t mostRows_;
  ObservedColumns wanted_;
  bool survey_ = false;

  bool empty_ = true;  // no line read yet
  bool headerSeen_ = false;
  bool headerless_ = false;
  Separator separator_ = Separator::kComma;
  DecimalMark decimalMark_ = DecimalMark::kPoint;
  std::vector<std::string> names_;
  std::vector<bool> finite_;  // of each column: whether some row holds a number there
  std::optional<std::size_t> time_;
  std::optional<std::size_t> flux_;
  std::optional<std::size_t> error_;
  std::optional<std::size_t> band_;
  bool magnitudes_ = false;
  std::string columnScale_;  // what the time column's name says of the scale

  std::string_view lastComment_;  // before the header, without its '#'
  std::string name_;
  std::optional<std::string> epochText_;  // the first "# epoch:" as written
  std::optional<double> period_;
  std::optional<std::string> periodNote_;  // why a "# period:" is not read
  std::optional<std::string> scaleKey_;
  std::optional<std::string> bandKey_;

  std::vector<std::string_view> fields_;  // of the line being read
  std::size_t rows_ = 0;                  // after the header, usable or not
  std::size_t noDataRows_ = 0;            // of no band column, of a magnitude that marks no data
  std::vector<double> time_days_;         // of the usable rows
  std::vector<double> values_;            // flux or magnitude
  std::vector<double> errors_;            // with an error column: NaN where a row has none
  std::vector<std::size_t> bands_;        // the band of each usable row, with a band column
  std::vector<BandGroup> groups_;
  std::unordered_map<std::string, std::size_t> bandNumbers_;  // by lower-case name
  std::size_t lastBand_ = 0;
};

// The text of the table, without a byte order mark; of UTF-16 bytes, their
// text as UTF-8, kept in `converted`. Refused when the bytes are no text,
// naming an encoding of text the reader does not read.
[[nodiscard]] std::string_view TextOfTable(std::string_view text, std::string_view file,
                                           std::string& converted) {
  if (std::optional<std::string> utf8 = Utf8OfUtf16(text)) {
    converted = std::move(*utf8);
    text = converted;
  }
  if (const std::string encoding = UnreadEncoding(text); !encoding.empty())
    throw BadObservations(file, "it is text in " + encoding +
                                    ", which the reader does not read; save it as UTF-8 or "
                                    "UTF-16 (\"Unicode text\")");
  if (!IsText(text))
    throw BadObservations(file, "it is not a table of text (it holds binary data) nor a FITS file" +
                                    SpreadsheetHint(file));
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  return text;
}

// Gives the reader every line: up to the header, then the columns are
// chosen from the rows after it, then the rows.
void ReadLines(TableReader& reader, std::string_view text) {
  Lines lines(text);
  std::string_view line;
  while (!reader.HeaderSeen() && lines.Next(line)) reader.Line(line);
  if (!reader.HeaderSeen()) return;
  reader.ChooseColumns(line, lines);
  if (reader.Headerless()) reader.Line(line);
  while (lines.Next(line)) reader.Line(line);
}

}  // namespace

ObservedRows ReadObservedTable(std::string_view text, std::string_view file, std::string_view band,
                               std::size_t mostRows, const ObservedColumns& columns) {
  std::string converted;
  text = TextOfTable(text, file, converted);
  TableReader reader(file, band, mostRows, columns);
  ReadLines(reader, text);
  return reader.Finish();
}

ObservedColumnChoice ReadObservedTableColumns(std::string_view text, std::string_view file,
                                              std::size_t mostRows) {
  TableReader reader = TableReader::Survey(file, mostRows);
  std::string converted;
  ReadLines(reader, TextOfTable(text, file, converted));
  return reader.Offered();
}

}  // namespace ebsim
