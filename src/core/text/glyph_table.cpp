#include "core/text/glyph_table.h"

#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace ebsim {
namespace {

constexpr int kNoCode = -1;

// One line of the font: the code page 437 codes that share the glyph and its
// marks in drawing order. A stroke is "P0-Q0" (from P0 to Q0); an off-grid
// point is "(M+2,8-2)", 2 units right of M and 2 units above row 8; a dot is
// "dot M8 r=period" or "dot M2 r=0". Marks are separated by "; ".
struct GlyphSource {
  std::array<int, 2> codes;
  std::string_view marks;
};

// clang-format off
constexpr GlyphSource kGlyphSources[] = {
  {{65, 97},       "P0-Q0; L4-R4; P0-L1; L1-L8; Q0-R1; R1-R8"},                           // A a
  {{66, 98},       "L0-Q0; Q0-R1; R1-R3; R3-Q4; Q4-R5; R5-R7; R7-Q8; Q8-L8; L8-L0; L4-Q4"},  // B b
  {{67, 99},       "M0-R0; M0-L1; L1-L7; L7-M8; M8-R8"},                                  // C c
  {{68, 100},      "L0-L8; L8-M8; L0-M0; R2-R6; R2-M0; M8-R6"},                           // D d
  {{69, kNoCode},  "L0-R0; L4-R4; L8-R8; L0-L8"},                                         // E
  {{101, kNoCode}, "L2-P1; Q1-P1; Q1-R2; R2-R3; R3-Q4; L4-Q4; L6-L2; L6-P7; P7-Q7; Q7-R6"},  // e
  {{70, 102},      "L0-R0; L4-M4; L0-L8"},                                                // F f
  {{71, 103},      "P0-Q0; P0-L1; L1-L7; L7-P8; P8-Q8; R7-Q8; R4-R7; R4-M4"},             // G g
  {{72, 104},      "L4-R4; L0-L4; R0-R4; L4-L8; R4-R8"},                                  // H h
  {{73, 105},      "M0-M8; P0-Q0; Q8-P8"},                                                // I i
  {{74, 106},      "L0-R0; R0-R7; R7-Q8; Q8-P8; P8-L7; L7-L6"},                           // J j
  {{75, 107},      "L0-L8; L4-R0; L4-R8"},                                                // K k
  {{76, 108},      "L0-L8; L8-R8"},                                                       // L l
  {{77, 109},      "L0-L8; R0-R8; L0-M4; R0-M4"},                                         // M m
  {{78, 110},      "L0-L8; R0-R8; L0-R8"},                                                // N n
  {{79, 111},      "P0-Q0; R1-Q0; R1-R7; R7-Q8; Q8-P8; P8-L7; L1-L7; L1-P0"},             // O o
  {{80, 112},      "L0-Q0; Q0-R1; R1-R3; R3-Q4; L0-L8; Q4-L4"},                           // P p
  {{81, 113},      "P0-Q0; R1-Q0; R1-R7; R7-Q8; Q8-P8; P8-L7; L1-L7; L1-P0; M4-R8"},      // Q q
  {{82, 114},      "L0-Q0; Q0-R1; R1-R3; R3-Q4; L0-L8; Q4-L4; M4-R8"},                    // R r
  {{83, 115},      "M0-Q0; Q0-R1; M0-L1; L1-L3; L3-P4; Q4-P4; R5-Q4; R5-R7; Q8-R7; Q8-P8; P8-L7"},  // S s
  {{84, 116},      "L0-R0; M0-M8"},                                                       // T t
  {{85, 117},      "Q8-P8; L0-L7; R0-R7; L7-P8; Q8-R7"},                                  // U u
  {{86, 118},      "L0-L5; R0-R5; L5-M8; R5-M8"},                                         // V v
  {{87, 119},      "L0-L6; L6-P8; M4-P8; M4-Q8; R6-Q8; R6-R0"},                           // W w
  {{88, 120},      "L0-R8; R0-L8"},                                                       // X x
  {{89, 121},      "L0-M4; R0-M4; M4-M8"},                                                // Y y
  {{90, 122},      "L0-R0; R0-L8; L8-R8; P4-Q4"},                                         // Z z
  {{128, 135},     "M0-R0; M0-L1; L1-L7; L7-M8; M8-R8; (M+2,8-2)-(M-2,8+2)"},             // C cedilla
  {{165, 164},     "(L,0-2)-(R,0-1); (L,0+1)-L8; (R,0+1)-R8; (L,0+1)-R8"},                // N tilde
  {{49, kNoCode},  "M0-M8; P4-M0"},                                                       // 1
  {{50, kNoCode},  "L1-P0; Q0-P0; R1-Q0; R1-R3; R3-M4; L6-M4; L8-L6; L8-R8"},             // 2
  {{51, kNoCode},  "L0-R0; R0-M4; M4-Q4; Q4-R5; R7-R5; R7-Q8; Q8-P8; P8-L7"},             // 3
  {{52, kNoCode},  "L0-L4; L4-R4; R0-R8"},                                                // 4
  {{53, kNoCode},  "L0-Q0; Q0-R0; R5-Q4; R5-R7; Q8-R7; Q8-P8; P8-L7; L4-Q4; L0-L4"},      // 5
  {{54, kNoCode},  "P0-Q0; Q0-R1; R5-Q4; R5-R7; Q8-R7; Q8-P8; P8-L7; L4-Q4; L1-L7; L1-P0"},  // 6
  {{55, kNoCode},  "L0-R0; R0-M4; M4-M8"},                                                // 7
  {{56, kNoCode},  "P0-Q0; Q0-R1; R1-R3; Q4-R3; R5-Q4; R5-R7; Q8-R7; Q8-P8; P8-L7; L5-L7; L5-P4; P4-Q4; P4-L3; L1-L3; L1-P0"},  // 8
  {{57, kNoCode},  "P0-Q0; Q0-R1; R1-R7; Q8-R7; Q8-P8; P8-L7; P4-R4; P4-L3; L1-L3; L1-P0"},  // 9
  {{48, kNoCode},  "P0-Q0; R1-Q0; R1-R7; R7-Q8; Q8-P8; P8-L7; L1-L7; L1-P0; R0-L8"},      // 0
  {{46, kNoCode},  "dot M8 r=period"},                                                    // .
  {{58, kNoCode},  "dot M2 r=0; dot M6 r=0"},                                             // :
  {{63, kNoCode},  "P0-Q0; L2-L1; P0-L1; R1-Q0; R3-R1; R3-M5; M5-M8"},                    // ?
  {{44, kNoCode},  "P7-L8"},                                                              // ,
  {{92, kNoCode},  "P0-Q8"},                                                              // backslash
  {{43, kNoCode},  "M2-M6"},                                                              // + (no horizontal stroke)
  {{47, kNoCode},  "P8-Q0"},                                                              // /
  {{45, kNoCode},  "R4-L4"},                                                              // -
  {{61, kNoCode},  "L3-R3; L6-R6"},                                                       // =
  {{35, kNoCode},  "R0-R1; L0-R0; L0-M4; M4-L8; L8-R8; R8-R7"},                           // # (a summation sign)
  {{42, kNoCode},  "P2-Q6; M2-M6; Q2-P6; L4-R4"},                                         // *
  {{62, kNoCode},  "R4-L1; R4-L7"},                                                       // >
  {{60, kNoCode},  "L4-R1; L4-R7"},                                                       // <
};
// clang-format on

constexpr std::size_t kGlyphTotal = sizeof(kGlyphSources) / sizeof(kGlyphSources[0]);

// Reads one line of the table at compile time; a malformed line fails the
// build, because a throw cannot be part of a constant expression.
class MarkParser {
 public:
  constexpr explicit MarkParser(std::string_view text) : text_(text) {}

  constexpr Glyph Parse() {
    Glyph glyph{};
    while (true) {
      if (glyph.markCount == kMaxGlyphMarks) throw std::logic_error("glyph table: too many marks");
      glyph.marks[static_cast<std::size_t>(glyph.markCount++)] = Mark();
      if (AtEnd()) return glyph;
      Expect(';');
      Expect(' ');
    }
  }

 private:
  constexpr bool AtEnd() const { return pos_ >= text_.size(); }
  constexpr char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  constexpr void Expect(char c) {
    if (Peek() != c) throw std::logic_error("glyph table: unexpected character");
    ++pos_;
  }
  constexpr void ExpectWord(std::string_view word) {
    for (char c : word) Expect(c);
  }

  constexpr GlyphMark Mark() {
    GlyphMark mark{};
    if (Peek() == 'd') {
      ExpectWord("dot ");
      mark.kind = MarkKind::Dot;
      mark.from = Point();
      ExpectWord(" r=");
      if (Peek() == '0') {
        Expect('0');
        mark.radius = DotRadius::Zero;
      } else {
        ExpectWord("period");
        mark.radius = DotRadius::Period;
      }
      mark.to = mark.from;
      return mark;
    }
    mark.kind = MarkKind::Stroke;
    mark.from = Point();
    Expect('-');
    mark.to = Point();
    return mark;
  }

  constexpr GlyphPoint Point() {
    GlyphPoint point{};
    if (Peek() != '(') {
      point.column = Column();
      point.row = Row();
      return point;
    }
    Expect('(');
    point.column = Column();
    point.dx = Offset();
    Expect(',');
    point.row = Row();
    point.dy = Offset();
    Expect(')');
    return point;
  }

  constexpr GridColumn Column() {
    const char c = Peek();
    ++pos_;
    switch (c) {
      case 'L':
        return GridColumn::L;
      case 'P':
        return GridColumn::P;
      case 'M':
        return GridColumn::M;
      case 'Q':
        return GridColumn::Q;
      case 'R':
        return GridColumn::R;
      default:
        throw std::logic_error("glyph table: unknown column");
    }
  }

  constexpr std::uint8_t Row() {
    const char c = Peek();
    if (c < '0' || c >= '0' + kGridRows) throw std::logic_error("glyph table: unknown row");
    ++pos_;
    return static_cast<std::uint8_t>(c - '0');
  }

  // "+n", "-n" or nothing, n a single digit of world units.
  constexpr std::int8_t Offset() {
    const char sign = Peek();
    if (sign != '+' && sign != '-') return 0;
    ++pos_;
    const char digit = Peek();
    if (digit < '0' || digit > '9') throw std::logic_error("glyph table: bad offset");
    ++pos_;
    const int units = digit - '0';
    return static_cast<std::int8_t>(sign == '+' ? units : -units);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

constexpr std::array<Glyph, kGlyphTotal> ParseGlyphs() {
  std::array<Glyph, kGlyphTotal> glyphs{};
  for (std::size_t i = 0; i < kGlyphTotal; ++i)
    glyphs[i] = MarkParser(kGlyphSources[i].marks).Parse();
  return glyphs;
}

// For every byte, the index of its glyph or -1. A character listed twice
// fails the build.
constexpr std::array<int, 256> IndexGlyphs() {
  std::array<int, 256> index{};
  for (int& entry : index) entry = -1;
  for (std::size_t i = 0; i < kGlyphTotal; ++i) {
    for (int code : kGlyphSources[i].codes) {
      if (code == kNoCode) continue;
      if (code < 0 || code > 255) throw std::logic_error("glyph table: code out of range");
      if (index[static_cast<std::size_t>(code)] != -1)
        throw std::logic_error("glyph table: character listed twice");
      index[static_cast<std::size_t>(code)] = static_cast<int>(i);
    }
  }
  return index;
}

constexpr std::array<Glyph, kGlyphTotal> kGlyphs = ParseGlyphs();
constexpr std::array<int, 256> kGlyphIndex = IndexGlyphs();

constexpr int CountCharacters() {
  int count = 0;
  for (int entry : kGlyphIndex) count += entry >= 0 ? 1 : 0;
  return count;
}

static_assert(kGlyphTotal == 52, "the font has 52 glyphs");
static_assert(CountCharacters() == 79, "79 characters have a glyph");

}  // namespace

const Glyph* FindGlyph(unsigned char code) {
  const int index = kGlyphIndex[code];
  return index < 0 ? nullptr : &kGlyphs[static_cast<std::size_t>(index)];
}

int GlyphCount() { return static_cast<int>(kGlyphTotal); }

int GlyphCharacterCount() { return CountCharacters(); }

}  // namespace ebsim
