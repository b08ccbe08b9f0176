#include "app/text_pager.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/program_error.h"
#include "core/raster/graphics.h"
#include "core/text/cp437.h"
#include "services/input_file.h"

namespace ebsim {
namespace {

constexpr std::uint8_t kInk = PixelOf(PaletteIndex::kLightGrey);
constexpr std::uint8_t kPaper = PixelOf(PaletteIndex::kBlack);
constexpr int kTabWidth = 8;
constexpr int kLinesPerPage = kConsoleRows - 1;  // the last row holds the prompt

// One screen line: its cells and whether they are reversed.
struct Row {
  std::u32string cells;
  bool reversed = false;
};

// The grid as a terminal keeps it, with the rows changed since the last drawing.
class Grid {
 public:
  explicit Grid(int cursorRow)
      : rows_(kConsoleRows),
        changed_(kConsoleRows, false),
        cursor_(cursorRow < 0 ? 0 : (cursorRow >= kConsoleRows ? kConsoleRows - 1 : cursorRow)) {}

  // Writes a screen line in the cursor's row, replacing what stood there, and
  // moves to the start of the next row, scrolling at the foot.
  void PutLine(std::u32string cells) {
    Put(std::move(cells), /*reversed=*/false);
    if (++cursor_ == kConsoleRows) {
      rows_.erase(rows_.begin());
      rows_.emplace_back();
      changed_.assign(kConsoleRows, true);
      cursor_ = kConsoleRows - 1;
    }
  }
  // Writes reversed cells in the cursor's row and stays there.
  void PutPrompt(const std::string& text) {
    Put(std::u32string(text.begin(), text.end()), /*reversed=*/true);
  }
  void ErasePrompt() { Put({}, /*reversed=*/false); }

  void Draw(Graphics& graphics, const BitmapFont& font) {
    for (int row = 0; row < kConsoleRows; ++row) {
      if (!changed_[static_cast<std::size_t>(row)]) continue;
      changed_[static_cast<std::size_t>(row)] = false;
      const Row& line = rows_[static_cast<std::size_t>(row)];
      for (int column = 0; column < kConsoleColumns; ++column) {
        const auto index = static_cast<std::size_t>(column);
        DrawCell(graphics, font, row, column, index < line.cells.size() ? line.cells[index] : U' ',
                 line.reversed && index < line.cells.size());
      }
    }
  }

  [[nodiscard]] int cursor() const { return cursor_; }

 private:
  void Put(std::u32string cells, bool reversed) {
    rows_[static_cast<std::size_t>(cursor_)] = Row{std::move(cells), reversed};
    changed_[static_cast<std::size_t>(cursor_)] = true;
  }

  static void DrawCell(Graphics& graphics, const BitmapFont& font, int row, int column,
                       char32_t codePoint, bool reversed) {
    DrawConsoleCell(graphics.pixels(), font, row, column, codePoint, reversed ? kPaper : kInk,
                    reversed ? kInk : kPaper);
  }

  std::vector<Row> rows_;
  std::vector<bool> changed_;
  int cursor_;
};

// The code point of the UTF-8 sequence at `at`, which then stands after it;
// a byte that starts no valid sequence is one code page 437 character.
char32_t NextCodePoint(const std::string& text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  int extra = 0;
  char32_t value = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    extra = 1;
    value = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    extra = 2;
    value = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    extra = 3;
    value = lead & 0x07u;
  }
  if (extra > 0 && at + static_cast<std::size_t>(extra) < text.size()) {
    char32_t decoded = value;
    bool valid = true;
    for (std::size_t k = 1; valid && k <= static_cast<std::size_t>(extra); ++k) {
      const auto next = static_cast<unsigned char>(text[at + k]);
      valid = (next & 0xc0u) == 0x80u;
      decoded = (decoded << 6) | (next & 0x3fu);
    }
    if (valid && decoded >= 0x80 && decoded <= 0x10ffff) {
      at += static_cast<std::size_t>(extra) + 1;
      return decoded;
    }
  }
  ++at;
  return CodePointFromCp437(lead);
}

// The cells of one line of the text (without its line end), before wrapping.
std::u32string LineCells(const std::string& line) {
  std::u32string cells;
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == '\t') {
      do cells += U' ';
      while (cells.size() % kTabWidth != 0);
      ++at;
      continue;
    }
    cells += NextCodePoint(line, at);
  }
  return cells;
}

}  // namespace

void PageText(const std::string& text, const BitmapFont& font, Graphics& graphics,
              const PagerHost& host) {
  Grid grid(graphics.textPosition().row);
  int linesOnPage = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    std::size_t lineEnd = end;
    if (lineEnd > at && text[lineEnd - 1] == '\r') --lineEnd;
    const std::u32string cells = LineCells(text.substr(at, lineEnd - at));
    const std::size_t shownBytes = at;  // what the pages before this line showed
    at = next;

    std::size_t start = 0;
    do {
      if (linesOnPage == kLinesPerPage) {
        // A full page and more to come: the prompt, a key, the next page.
        const auto shown = static_cast<unsigned long long>(shownBytes) * 100 / text.size();
        grid.PutPrompt("--More--(" + std::to_string(shown) + "%)");
        grid.Draw(graphics, font);
        (void)host.readKey();
        grid.ErasePrompt();
        linesOnPage = 0;
      }
      grid.PutLine(cells.substr(start, kConsoleColumns));
      ++linesOnPage;
      start += kConsoleColumns;
    } while (start < cells.size());
  }
  grid.Draw(graphics, font);
  graphics.textPosition() = TextPosition{0, grid.cursor()};
}

// The pager shows a help file of the program's data, far smaller than this.
constexpr std::size_t kMostPagedBytes = std::size_t{16} * 1024 * 1024;

std::string PagedFileText(const std::string& name) {
  InputFile file(name);
  if (!file.IsOpen()) return "cannot open " + name + ": " + std::strerror(file.OpenError()) + "\n";
  // A FIFO or a device could hold the pager up or never end.
  if (!file.IsRegular())
    return "cannot open " + name + ": it is " + KindOfFile(file.Info().st_mode) + ", not a file\n";
  InputFile::Whole whole = file.ReadWhole(kMostPagedBytes);
  if (whole.error != 0) return "cannot read " + name + ": " + std::strerror(whole.error) + "\n";
  if (whole.tooLarge) return "cannot show " + name + ": it is larger than 16 MiB\n";
  return std::move(whole.bytes);
}

std::optional<std::string> PagedFileOfCommand(const std::string& command) {
  static const std::string kPrefix = "more -e -- '";
  if (command.compare(0, kPrefix.size(), kPrefix) != 0) return std::nullopt;
  std::string name;
  std::size_t at = kPrefix.size();
  for (;;) {
    const std::size_t quote = command.find('\'', at);
    if (quote == std::string::npos) return std::nullopt;
    name += command.substr(at, quote - at);
    at = quote + 1;
    if (at == command.size()) return name;
    // Inside a name a quote is written '\'' : end the quotes, a quoted quote, quote again.
    if (command.compare(at, 3, "\\''") != 0) return std::nullopt;
    name += '\'';
    at += 3;
  }
}

void PageInsteadOfCommand(const std::string& command, const BitmapFont& font, Graphics& graphics,
                          const PagerHost& host, const std::string& refusal) {
  const std::optional<std::string> name = PagedFileOfCommand(command);
  if (!name) throw ProgramError(kInvalidArgument, refusal);
  PageText(PagedFileText(*name), font, graphics, host);
}

}  // namespace ebsim
