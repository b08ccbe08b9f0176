#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "core/raster/bitmap_font.h"
#include "core/raster/graphics.h"

struct VTerm;

namespace ebsim {

// A character terminal of rows x columns cells that interprets what a command
// writes (xterm control sequences, UTF-8) and draws the cells it changed into
// the framebuffer, cell (row, column) at pixel (8 column, 16 row) from the
// top-left corner of the screen: light grey on black, reversed where the
// command asks for it. Cells the command never touched are not drawn, so the
// rest of the surface stays as it was. The alternate screen is not offered:
// what a full-screen program leaves stays visible after it ends.
class TerminalScreen {
 public:
  // The cursor starts at `start`, clamped to the grid.
  TerminalScreen(int rows, int columns, TextPosition start);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // Interprets output of the command.
  void Feed(const char* bytes, std::size_t count);
  void Feed(const std::string& bytes) { Feed(bytes.data(), bytes.size()); }
  // What the terminal answers to the command's queries (a cursor position
  // report, for instance), to be written to its input; empties the store.
  [[nodiscard]] std::string TakeReplies();
  // Draws the cells changed since the last call; false when none changed.
  bool DrawChanges(Graphics& graphics, const BitmapFont& font);
  // Where the next character would go.
  [[nodiscard]] TextPosition cursor() const;

 private:
  struct Damage {
    int startRow = 0, endRow = 0, startColumn = 0, endColumn = 0;  // end exclusive
    [[nodiscard]] bool empty() const { return startRow >= endRow || startColumn >= endColumn; }
  };
  struct VTermFree {
    void operator()(VTerm* vt) const;
  };
  struct Memory;
  struct MemoryFree {
    void operator()(Memory* memory) const;
  };
  // Throws std::bad_alloc when libvterm ran out of memory in the last call.
  void ThrowIfOutOfMemory() const;
  friend struct TerminalCallbacks;
  void AddDamage(const Damage& rect);
  void DrawCell(Graphics& graphics, const BitmapFont& font, int row, int column) const;

  int rows_, columns_;
  std::unique_ptr<Memory, MemoryFree> memory_;  // outlives vt_, which allocates from it
  std::unique_ptr<VTerm, VTermFree> vt_;
  Damage damage_;
  std::string replies_;
};

}  // namespace ebsim
