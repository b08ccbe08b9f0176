/*
 * Turns a column list into an ObservedColumns. The text is split at commas into trimmed views,
 * each is checked alone and against those before it, and only a list that passes whole is copied
 * into strings. Whether the columns exist is not known here.
 */
#include "services/observed_columns.h"

#include <cstddef>
#include <vector>

namespace ebsim {
namespace {

constexpr std::size_t kLargestColumnNumber = 100000;

[[nodiscard]] std::string_view TrimmedBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Changes ASCII letters only, whatever the locale; other bytes must match exactly.
[[nodiscard]] char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Whether two choices name one column: the same name in any case, or the
// same number ("2" and "02").
[[nodiscard]] bool SameColumn(std::string_view a, std::string_view b) {
  // One digit is always left, so "00" becomes "0", not empty. A number and a name never match,
  // even if the table has that name at that number.
  if (IsColumnNumber(a) && IsColumnNumber(b)) {
    while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
    while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
  }
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (Lower(a[k]) != Lower(b[k])) return false;
  return true;
}

}  // namespace

bool IsColumnNumber(std::string_view column) {
  if (column.empty()) return false;
  for (const char c : column)
    if (c < '0' || c > '9') return false;
  return true;
}

// A column given: a name, or a number from 1 to kLargestColumnNumber.
[[nodiscard]] bool UsableColumn(std::string_view part) {
  if (part.empty()) return false;
  // Anything with a character other than a digit counts as a name, "-1" and "2.5" included.
  if (!IsColumnNumber(part)) return true;
  std::size_t number = 0;
  for (const char c : part) {
    number = number * 10 + static_cast<std::size_t>(c - '0');
    // Tested at each digit, so number never passes 1000009 and a long run of digits cannot
    // overflow it.
    if (number > kLargestColumnNumber) return false;
  }
  return number != 0;
}

std::optional<ObservedColumns> ParseObservedColumns(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t comma = text.find(',');
    parts.push_back(TrimmedBlanks(text.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // A trailing comma makes a part of its own: "TIME,FLUX," has three, and the empty third is
  // refused below.
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const std::string_view part = parts[k];
    if (!UsableColumn(part)) return std::nullopt;
    for (std::size_t j = 0; j < k; ++j)
      if (SameColumn(parts[j], part)) return std::nullopt;
  }
  ObservedColumns columns;
  columns.time = std::string(parts[0]);
  columns.flux = std::string(parts[1]);
  // With two parts error stays empty and without_error false, which leaves the error column to the
  // reader.
  if (parts.size() == 3) columns.error = std::string(parts[2]);
  return columns;
}

}  // namespace ebsim
