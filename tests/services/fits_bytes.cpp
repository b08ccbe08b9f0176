#include "services/fits_bytes.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace ebsim::test {
namespace {

constexpr std::size_t kBlockBytes = 2880;
constexpr std::size_t kCardBytes = 80;

[[nodiscard]] std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

[[nodiscard]] std::size_t Padded(std::size_t bytes) {
  return (bytes + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
}

// The keywords of one header and their values (strings without their
// quotes, trailing blanks dropped), and where the header ends.
struct Header {
  std::map<std::string, std::string> values;
  std::size_t end = 0;  // the first byte after its last block

  [[nodiscard]] bool Has(const std::string& key) const { return values.count(key) != 0; }
  [[nodiscard]] const std::string& Text(const std::string& key) const {
    const auto found = values.find(key);
    if (found == values.end()) throw std::runtime_error("no keyword " + key);
    return found->second;
  }
  [[nodiscard]] long long Number(const std::string& key) const { return std::stoll(Text(key)); }
  [[nodiscard]] long long NumberOr(const std::string& key, long long otherwise) const {
    return Has(key) ? Number(key) : otherwise;
  }
};

[[nodiscard]] Header ReadHeader(const std::string& bytes, std::size_t at) {
  Header header;
  for (std::size_t card = at;; card += kCardBytes) {
    if (card + kCardBytes > bytes.size()) throw std::runtime_error("a header without END");
    const std::string text = bytes.substr(card, kCardBytes);
    const std::string key = Trim(text.substr(0, 8));
    if (key == "END") {
      header.end = at + Padded(card + kCardBytes - at);
      return header;
    }
    if (text.compare(8, 2, "= ") != 0) continue;
    std::string value = text.substr(10);
    const std::size_t quote = value.find('\'');
    if (quote != std::string::npos && Trim(value.substr(0, quote)).empty()) {
      std::string inside;
      for (std::size_t k = quote + 1; k < value.size(); ++k) {
        if (value[k] == '\'') {
          if (k + 1 < value.size() && value[k + 1] == '\'') {
            inside += '\'';
            ++k;
            continue;
          }
          break;
        }
        inside += value[k];
      }
      value = inside.substr(0, inside.find_last_not_of(' ') + 1);
    } else {
      value = Trim(value.substr(0, value.find('/')));
    }
    header.values[key] = value;
  }
}

// The bytes of the data that follow a header, padded to whole blocks.
[[nodiscard]] std::size_t DataBytes(const Header& header) {
  const long long axes = header.Number("NAXIS");
  if (axes == 0) return 0;
  long long count = 1;
  for (long long k = 1; k <= axes; ++k) count *= header.Number("NAXIS" + std::to_string(k));
  const long long bitsPerValue = std::llabs(header.Number("BITPIX"));
  const long long bytes =
      bitsPerValue / 8 * header.NumberOr("GCOUNT", 1) * (header.NumberOr("PCOUNT", 0) + count);
  return Padded(static_cast<std::size_t>(bytes));
}

// The bytes of one value of the TFORM letter, and of one cell of `repeat`.
[[nodiscard]] std::size_t CellBytes(char type, long long repeat) {
  const std::size_t count = static_cast<std::size_t>(repeat);
  switch (type) {
    case 'X':
      return (count + 7) / 8;
    case 'L':
    case 'B':
    case 'A':
      return count;
    case 'I':
      return 2 * count;
    case 'J':
    case 'E':
      return 4 * count;
    case 'K':
    case 'D':
    case 'C':
    case 'P':
      return 8 * count;
    case 'M':
    case 'Q':
      return 16 * count;
    default:
      throw std::runtime_error(std::string("an unknown TFORM type ") + type);
  }
}

struct Form {
  long long repeat = 1;
  char type = 0;
};

[[nodiscard]] Form ParseForm(const std::string& form) {
  std::size_t digits = 0;
  while (digits < form.size() && form[digits] >= '0' && form[digits] <= '9') ++digits;
  if (digits == form.size()) throw std::runtime_error("a TFORM without a type: " + form);
  return {digits == 0 ? 1 : std::stoll(form.substr(0, digits)), form[digits]};
}

[[nodiscard]] std::uint64_t BigEndian(const std::string& bytes, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t k = 0; k < size; ++k)
    value = value << 8 | static_cast<unsigned char>(bytes.at(at + k));
  return value;
}

[[nodiscard]] double ValueAt(const std::string& bytes, std::size_t at, char type) {
  switch (type) {
    case 'D': {
      const std::uint64_t bits = BigEndian(bytes, at, 8);
      double value = 0;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
    case 'E': {
      const auto bits = static_cast<std::uint32_t>(BigEndian(bytes, at, 4));
      float value = 0;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
    case 'J':
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(BigEndian(bytes, at, 4)));
    default:
      throw std::runtime_error(std::string("a column of type ") + type + " read as a number");
  }
}

void PutBigEndian(std::string& bytes, std::uint64_t value, std::size_t size) {
  for (std::size_t k = size; k > 0; --k) bytes += static_cast<char>(value >> (8 * (k - 1)) & 0xFF);
}

[[nodiscard]] std::string Card(const std::string& text) {
  const std::size_t equals = text.find('=');
  std::string card;
  if (equals == std::string::npos) {
    card = text;
  } else {
    const std::string key = Trim(text.substr(0, equals));
    const std::string value = Trim(text.substr(equals + 1));
    char formatted[96];
    if (!value.empty() && value.front() == '\'')
      std::snprintf(formatted, sizeof formatted, "%-8s= %s", key.c_str(), value.c_str());
    else
      std::snprintf(formatted, sizeof formatted, "%-8s= %20s", key.c_str(), value.c_str());
    card = formatted;
  }
  card.resize(kCardBytes, ' ');
  return card;
}

[[nodiscard]] std::string HeaderBytes(const std::vector<std::string>& cards) {
  std::string bytes;
  for (const std::string& card : cards) bytes += Card(card);
  bytes += Card("END");
  bytes.resize(Padded(bytes.size()), ' ');
  return bytes;
}

}  // namespace

FitsLightCurveRows ReadFitsRowsByHand(const std::string& bytes) {
  FitsLightCurveRows result;
  const Header primary = ReadHeader(bytes, 0);
  if (primary.Has("OBJECT")) result.object = primary.Text("OBJECT");
  if (primary.Has("TELESCOP")) result.telescope = primary.Text("TELESCOP");
  std::size_t at = primary.end + DataBytes(primary);
  Header table = ReadHeader(bytes, at);
  while (table.Text("XTENSION") != "BINTABLE") {
    at = table.end + DataBytes(table);
    table = ReadHeader(bytes, at);
  }
  struct Place {
    std::size_t offset = 0;
    char type = 0;
  };
  std::map<std::string, Place> places;
  std::size_t offset = 0;
  for (long long k = 1; k <= table.Number("TFIELDS"); ++k) {
    const Form form = ParseForm(table.Text("TFORM" + std::to_string(k)));
    places[table.Text("TTYPE" + std::to_string(k))] = {offset, form.type};
    offset += CellBytes(form.type, form.repeat);
  }
  const auto rowBytes = static_cast<std::size_t>(table.Number("NAXIS1"));
  if (offset != rowBytes) throw std::runtime_error("the TFORMs do not add up to NAXIS1");
  for (const char* scaled : {"TSCAL", "TZERO"})
    for (const char* column : {"1", "8", "10"})
      if (table.Has(std::string(scaled) + column))
        throw std::runtime_error("a scaled column, which this reader does not scale");
  result.rows = static_cast<std::size_t>(table.Number("NAXIS2"));
  const Place time = places.at("TIME");
  const Place flux = places.at("PDCSAP_FLUX");
  const Place quality = places.at("QUALITY");
  const auto error = places.find("PDCSAP_FLUX_ERR");
  for (std::size_t row = 0; row < result.rows; ++row) {
    const std::size_t start = table.end + row * rowBytes;
    const double t = ValueAt(bytes, start + time.offset, time.type);
    const double f = ValueAt(bytes, start + flux.offset, flux.type);
    const double q = ValueAt(bytes, start + quality.offset, quality.type);
    if (q != 0 || !std::isfinite(t) || !std::isfinite(f)) continue;
    if (error != places.end())
      result.error.push_back(ValueAt(bytes, start + error->second.offset, error->second.type));
    result.time.push_back(t);
    result.flux.push_back(f);
  }
  return result;
}

std::string FitsBytes(const std::vector<std::string>& primaryCards,
                      const std::vector<FitsColumn>& columns,
                      std::optional<std::size_t> declaredRows) {
  std::vector<std::string> primary = {"SIMPLE = T", "BITPIX = 8", "NAXIS = 0"};
  if (!columns.empty()) primary.push_back("EXTEND = T");
  primary.insert(primary.end(), primaryCards.begin(), primaryCards.end());
  std::string bytes = HeaderBytes(primary);
  if (columns.empty()) return bytes;

  std::vector<Form> forms;
  std::size_t rowBytes = 0;
  for (const FitsColumn& column : columns) {
    forms.push_back(ParseForm(column.form));
    rowBytes += CellBytes(forms.back().type, forms.back().repeat);
  }
  const std::size_t rows = columns.front().values.size();
  std::vector<std::string> cards = {
      "XTENSION = 'BINTABLE'",
      "BITPIX = 8",
      "NAXIS = 2",
      "NAXIS1 = " + std::to_string(rowBytes),
      "NAXIS2 = " + std::to_string(declaredRows.value_or(rows)),
      "PCOUNT = 0",
      "GCOUNT = 1",
      "TFIELDS = " + std::to_string(columns.size()),
  };
  for (std::size_t k = 0; k < columns.size(); ++k) {
    cards.push_back("TTYPE" + std::to_string(k + 1) + " = '" + columns[k].name + "'");
    cards.push_back("TFORM" + std::to_string(k + 1) + " = '" + columns[k].form + "'");
  }
  cards.push_back("EXTNAME = 'LIGHTCURVE'");
  bytes += HeaderBytes(cards);
  std::string data;
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const double value = row < columns[k].values.size() ? columns[k].values[row] : 0;
      const Form& form = forms[k];
      if (form.repeat != 1 || form.type == 'A') {
        data.append(CellBytes(form.type, form.repeat), form.type == 'A' ? ' ' : '\0');
      } else if (form.type == 'D') {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        PutBigEndian(data, bits, 8);
      } else if (form.type == 'E') {
        const auto single = static_cast<float>(value);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &single, sizeof bits);
        PutBigEndian(data, bits, 4);
      } else if (form.type == 'J') {
        PutBigEndian(data, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)), 4);
      } else {
        throw std::runtime_error("a column of type " + columns[k].form + " cannot be written");
      }
    }
  }
  data.resize(Padded(data.size()), '\0');
  return bytes + data;
}

}  // namespace ebsim::test
