#include "services/console/terminal_screen.h"

#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/program_error.h"
#include "core/raster/graphics.h"
#include "services/console/console_font.h"

namespace ebsim {
namespace {

constexpr std::uint8_t kForeground = PixelOf(PaletteIndex::kLightGrey);
constexpr std::uint8_t kBackground = PixelOf(PaletteIndex::kBlack);
constexpr char32_t kLastCodePoint = 0x10FFFF;

}  // namespace

// The bridge from libvterm's C callbacks to the screen they report to.
struct TerminalCallbacks {
  static int OnDamage(VTermRect rect, void* user) {
    static_cast<TerminalScreen*>(user)->AddDamage(
        TerminalScreen::Damage{rect.start_row, rect.end_row, rect.start_col, rect.end_col});
    return 1;
  }
  static void OnOutput(const char* bytes, std::size_t count, void* user) {
    static_cast<TerminalScreen*>(user)->replies_.append(bytes, count);
  }
};

// libvterm uses what its allocator returns without a check, so an allocation
// that fails must not give it a null pointer: it is then served from a spare
// block set aside beforehand, large enough for the whole screen of a console,
// and the failure noted; the caller ends the console with std::bad_alloc as
// soon as libvterm returns.
struct TerminalScreen::Memory {
  static constexpr std::size_t kSpareBytes = std::size_t{512} * 1024;
  static constexpr std::size_t kAlignment = alignof(std::max_align_t);

  std::unique_ptr<unsigned char[]> spare{new unsigned char[kSpareBytes]};
  std::size_t spareUsed = 0;
  bool failed = false;

  [[nodiscard]] bool InSpare(const void* pointer) const {
    const auto at = reinterpret_cast<std::uintptr_t>(pointer);
    const auto start = reinterpret_cast<std::uintptr_t>(spare.get());
    return at >= start && at < start + kSpareBytes;
  }

  static void* Allocate(std::size_t size, void* data) {
    auto& memory = *static_cast<Memory*>(data);
    if (void* pointer = std::calloc(1, size)) return pointer;
    memory.failed = true;
    const std::size_t at = (memory.spareUsed + kAlignment - 1) / kAlignment * kAlignment;
    if (size > kSpareBytes || at > kSpareBytes - size) std::abort();  // more than a screen needs
    memory.spareUsed = at + size;
    unsigned char* const pointer = memory.spare.get() + at;
    std::memset(pointer, 0, size);
    return pointer;
  }

  static void Free(void* pointer, void* data) {
    if (!static_cast<Memory*>(data)->InSpare(pointer)) std::free(pointer);
  }
};

void TerminalScreen::MemoryFree::operator()(Memory* memory) const { delete memory; }

void TerminalScreen::VTermFree::operator()(VTerm* vt) const { vterm_free(vt); }

void TerminalScreen::ThrowIfOutOfMemory() const {
  if (memory_->failed) throw std::bad_alloc();
}

TerminalScreen::TerminalScreen(int rows, int columns, TextPosition start)
    : rows_(rows), columns_(columns), memory_(new Memory) {
  static VTermAllocatorFunctions allocator = {&Memory::Allocate, &Memory::Free};
  vt_.reset(vterm_new_with_allocator(rows, columns, &allocator, memory_.get()));
  if (!vt_) throw ProgramError(kOutOfMemory, "not enough memory for the shell console");
  vterm_set_utf8(vt_.get(), 1);
  vterm_output_set_callback(vt_.get(), &TerminalCallbacks::OnOutput, this);
  VTermScreen* screen = vterm_obtain_screen(vt_.get());
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.damage = &TerminalCallbacks::OnDamage;
    return c;
  }();
  vterm_screen_set_callbacks(screen, &callbacks, this);
  vterm_screen_reset(screen, 1);
  ThrowIfOutOfMemory();
  const int row = std::clamp(start.row, 0, rows - 1);
  const int column = std::clamp(start.column, 0, columns - 1);
  Feed("\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H");
  // The reset and the positioning changed no cell the command wrote.
  damage_ = Damage{};
  replies_.clear();
}

TerminalScreen::~TerminalScreen() = default;

void TerminalScreen::AddDamage(const Damage& rect) {
  Damage& d = damage_;
  if (d.empty()) {
    d = rect;
  } else {
    d.startRow = std::min(d.startRow, rect.startRow);
    d.endRow = std::max(d.endRow, rect.endRow);
    d.startColumn = std::min(d.startColumn, rect.startColumn);
    d.endColumn = std::max(d.endColumn, rect.endColumn);
  }
}

void TerminalScreen::Feed(const char* bytes, std::size_t count) {
  vterm_input_write(vt_.get(), bytes, count);
  ThrowIfOutOfMemory();
}

std::string TerminalScreen::TakeReplies() {
  std::string replies;
  replies.swap(replies_);
  return replies;
}

bool TerminalScreen::DrawChanges(Graphics& graphics, const BitmapFont& font) {
  vterm_screen_flush_damage(vterm_obtain_screen(vt_.get()));
  ThrowIfOutOfMemory();
  const Damage d = damage_;
  damage_ = Damage{};
  if (d.empty()) return false;
  const int endRow = std::min(d.endRow, std::min(rows_, kScreenHeight / kConsoleCellHeight_px));
  const int endColumn =
      std::min(d.endColumn, std::min(columns_, kScreenWidth / BitmapFont::kWidth_px));
  for (int row = std::max(d.startRow, 0); row < endRow; ++row) {
    for (int column = std::max(d.startColumn, 0); column < endColumn; ++column)
      DrawCell(graphics, font, row, column);
  }
  return true;
}

void TerminalScreen::DrawCell(Graphics& graphics, const BitmapFont& font, int row,
                              int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(vterm_obtain_screen(vt_.get()), VTermPos{row, column}, &cell);
  const char32_t codePoint = cell.chars[0];
  // An empty cell, the right half of a wide character and anything beyond
  // Unicode show as a blank.
  const bool blank = codePoint == 0 || codePoint > kLastCodePoint;
  DrawConsoleCell(graphics.pixels(), font, row, column, blank ? U' ' : codePoint,
                  cell.attrs.reverse ? kBackground : kForeground,
                  cell.attrs.reverse ? kForeground : kBackground);
}

TextPosition TerminalScreen::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &position);
  return TextPosition{position.col, position.row};
}

}  // namespace ebsim
