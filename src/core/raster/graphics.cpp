#include "core/raster/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/assertion.h"
#include "core/numbers/checked_convert.h"
#include "core/program_error.h"

namespace ebsim {
namespace {

// Mapped points further than this from the origin are treated as unaddressable:
// far beyond any viewport, yet small enough that clipping and the circle's
// offsets stay exact in long double and never overflow a long long.
constexpr long long kPixelLimit = 1LL << 40;

// Circles of this pixel radius or more are not drawn.
constexpr long long kMaxCircleRadius = 6554;

// A flood fill gives up a run of the scanned row after passing over this many
// pixels of the paint colour without finding a seed.
constexpr int kPaintedPixelsBeforeGivingUp = 8;

// std::max and std::min by value: the same results, without the reference to
// a temporary that in the sanitizer builds costs each caller a guarded stack
// frame.
template <typename T>
[[nodiscard]] T Larger(T a, T b) {
  return a < b ? b : a;
}
template <typename T>
[[nodiscard]] T Smaller(T a, T b) {
  return b < a ? b : a;
}

struct PixelPoint {
  long long x = 0, y = 0;
};

[[nodiscard]] bool Inside(const Viewport& vp, long long x, long long y) {
  return x >= vp.vpLeft && x <= vp.vpRight && y >= vp.vpTop && y <= vp.vpBottom;
}

[[nodiscard]] bool OnScreen(long long x, long long y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

// What every per-pixel test relies on: a pixel inside the viewport is on the
// screen. SetViewport refuses any other viewport; the drawing calls check it
// once each, not per pixel.
[[nodiscard]] bool OnScreen(const Viewport& vp) {
  return OnScreen(vp.vpLeft, vp.vpTop) && OnScreen(vp.vpRight, vp.vpBottom);
}

// The callers keep (x, y) on the screen: every pixel written or read lies in
// the viewport or has been clamped to the screen.
[[nodiscard]] std::size_t IndexOf(long long x, long long y) {
  return static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x);
}

// The caller keeps (x, y) on the screen.
void Put(Framebuffer& pixels, long long x, long long y, std::uint8_t colour) {
  pixels[IndexOf(x, y)] = colour;
}

void PutIfInside(Framebuffer& pixels, const Viewport& vp, long long x, long long y,
                 std::uint8_t colour) {
  if (Inside(vp, x, y)) Put(pixels, x, y, colour);
}

// Every pixel of the inclusive rectangle that is on the screen. Frame sides are
// one column wide and many rows high, so narrow rectangles are written pixel by
// pixel down the rows rather than through a fill call per row.
void FillScreenRect(Framebuffer& pixels, long long left, long long top, long long right,
                    long long bottom, std::uint8_t colour) {
  left = Larger(left, 0LL);
  top = Larger(top, 0LL);
  right = Smaller(right, static_cast<long long>(kScreenWidth - 1));
  bottom = Smaller(bottom, static_cast<long long>(kScreenHeight - 1));
  if (left > right || top > bottom) return;
  const auto width = static_cast<std::size_t>(right - left + 1);
  const auto rows = static_cast<std::size_t>(bottom - top + 1);
  std::uint8_t* const first = pixels.data() + IndexOf(left, top);
  if (width == kScreenWidth) {
    std::memset(first, colour, width * rows);
    return;
  }
  constexpr std::size_t kNarrow = 8;
  for (std::size_t row = 0; row < rows; ++row) {
    std::uint8_t* const start = first + row * kScreenWidth;
    if (width <= kNarrow) {
      for (std::size_t column = 0; column < width; ++column) start[column] = colour;
    } else {
      std::memset(start, colour, width);
    }
  }
}

// The outline of the rectangle, as far as it is on the screen: the top and
// bottom rows, and the two sides written together down the rows between.
void DrawFrame(Framebuffer& pixels, long long left, long long top, long long right,
               long long bottom, std::uint8_t colour) {
  FillScreenRect(pixels, left, top, right, top, colour);
  FillScreenRect(pixels, left, bottom, right, bottom, colour);
  const long long firstRow = Larger(top + 1, 0LL);
  const long long lastRow = Smaller(bottom - 1, static_cast<long long>(kScreenHeight - 1));
  const bool leftOnScreen = left >= 0 && left < kScreenWidth;
  const bool rightOnScreen = right >= 0 && right < kScreenWidth;
  for (long long y = firstRow; y <= lastRow; ++y) {
    if (leftOnScreen) Put(pixels, left, y, colour);
    if (rightOnScreen) Put(pixels, right, y, colour);
  }
}

// The outline pixel (u, v) of a circle about its centre (x, y) and its mirror
// images in the seven other octants, each set where it lies in the viewport.
void PutMirroredIfInside(Framebuffer& pixels, const Viewport& vp, long long x, long long y,
                         long long u, long long v, std::uint8_t colour) {
  PutIfInside(pixels, vp, x + u, y + v, colour);
  PutIfInside(pixels, vp, x + v, y + u, colour);
  PutIfInside(pixels, vp, x - u, y + v, colour);
  PutIfInside(pixels, vp, x - v, y + u, colour);
  PutIfInside(pixels, vp, x + u, y - v, colour);
  PutIfInside(pixels, vp, x + v, y - u, colour);
  PutIfInside(pixels, vp, x - u, y - v, colour);
  PutIfInside(pixels, vp, x - v, y - u, colour);
}

// Whether every pixel of the viewport lies in the hole of the circle outline
// of pixel radius r about (x, y), so that no outline pixel is inside it. Each
// outline pixel (u, v) has v^2 + v >= r^2 - u^2, so its squared distance from
// the centre is at least r^2 - v >= r^2 - r; no pixel of the viewport is
// further from the centre than one of its corners. The centre lies within
// r of the viewport, so the squares are small.
[[nodiscard]] bool ViewportInHole(const Viewport& vp, long long x, long long y, long long r) {
  const long long dx = Larger(x - vp.vpLeft, vp.vpRight - x);
  const long long dy = Larger(y - vp.vpTop, vp.vpBottom - y);
  return dx * dx + dy * dy < r * r - r;
}

[[nodiscard]] float ScaleFor(int pixelCount, float low, float high) {
  return StoreReal(
      Extended(static_cast<long double>(pixelCount) /
               Extended(static_cast<long double>(high) - static_cast<long double>(low))));
}

void RecomputeScales(WorldWindow& world, const Viewport& vp) {
  world.xScale = ScaleFor(vp.vpWidth, world.wxMin, world.wxMax);
  world.yScale = ScaleFor(vp.vpHeight, world.wyMin, world.wyMax);
}

[[nodiscard]] RoundedInteger RoundPixel(long double value) {
  return RoundHalfEvenPlain(value, -kPixelLimit, kPixelLimit);
}

// Bresenham between two pixels of the viewport, walking from the end with the
// smaller x; both ends are drawn and a zero decision value steps the minor axis.
void DrawClippedLine(Framebuffer& pixels, PixelPoint from, PixelPoint to, std::uint8_t colour) {
  // Every pixel of the line lies in the box of its two ends.
  EBSIM_ASSERT(OnScreen(from.x, from.y) && OnScreen(to.x, to.y),
               "a clipped line's ends on the screen");
  if (to.x < from.x) std::swap(from, to);
  const long long dx = to.x - from.x;  // >= 0
  const long long dy = std::llabs(to.y - from.y);
  const long long yStep = to.y >= from.y ? 1 : -1;
  const bool xMajor = dx >= dy;
  const long long major = xMajor ? dx : dy;
  const long long minor = xMajor ? dy : dx;
  long long decision = 2 * minor - major;
  long long x = from.x;
  long long y = from.y;
  for (long long step = 0; step <= major; ++step) {
    Put(pixels, x, y, colour);
    if (decision >= 0) {
      if (xMajor) {
        y += yStep;
      } else {
        ++x;
      }
      decision += 2 * (minor - major);
    } else {
      decision += 2 * minor;
    }
    if (xMajor) {
      ++x;
    } else {
      y += yStep;
    }
  }
}

// Narrows [tEnter, tLeave] by one edge of the clip rectangle (Liang-Barsky):
// the segment p(t) = start + t * delta stays on the side where q - t * p >= 0.
[[nodiscard]] bool ClipAgainstEdge(long double p, long double q, long double& tEnter,
                                   long double& tLeave) {
  if (p == 0) return q >= 0;
  const long double t = Extended(q / p);
  if (p < 0) {
    if (t > tLeave) return false;
    tEnter = Larger(tEnter, t);
  } else {
    if (t < tEnter) return false;
    tLeave = Smaller(tLeave, t);
  }
  return true;
}

[[nodiscard]] long long ClampTo(long long value, long long low, long long high) {
  return Smaller(Larger(value, low), high);
}

// The point at parameter t of the segment, rounded to the nearest pixel and kept
// inside the viewport against the last bit of rounding error.
[[nodiscard]] PixelPoint PointAt(const Viewport& vp, PixelPoint start, long double dx,
                                 long double dy, long double t) {
  const RoundedInteger x =
      RoundPixel(Extended(static_cast<long double>(start.x) + Extended(t * dx)));
  const RoundedInteger y =
      RoundPixel(Extended(static_cast<long double>(start.y) + Extended(t * dy)));
  return {ClampTo(x.valid ? x.value : vp.vpLeft, vp.vpLeft, vp.vpRight),
          ClampTo(y.valid ? y.value : vp.vpTop, vp.vpTop, vp.vpBottom)};
}

// Clips the segment to the viewport in real arithmetic; an end outside moves to
// the edge crossing, rounded to the nearest pixel. Nothing when the segment
// misses the viewport.
[[nodiscard]] std::optional<std::pair<PixelPoint, PixelPoint>> ClipSegment(const Viewport& vp,
                                                                           PixelPoint a,
                                                                           PixelPoint b) {
  if (Inside(vp, a.x, a.y) && Inside(vp, b.x, b.y)) return std::make_pair(a, b);
  const auto dx = static_cast<long double>(b.x - a.x);
  const auto dy = static_cast<long double>(b.y - a.y);
  const auto ax = static_cast<long double>(a.x);
  const auto ay = static_cast<long double>(a.y);
  long double tEnter = 0;
  long double tLeave = 1;
  if (!ClipAgainstEdge(-dx, ax - vp.vpLeft, tEnter, tLeave) ||
      !ClipAgainstEdge(dx, vp.vpRight - ax, tEnter, tLeave) ||
      !ClipAgainstEdge(-dy, ay - vp.vpTop, tEnter, tLeave) ||
      !ClipAgainstEdge(dy, vp.vpBottom - ay, tEnter, tLeave)) {
    return std::nullopt;
  }
  const PixelPoint from = tEnter > 0 ? PointAt(vp, a, dx, dy, tEnter) : a;
  const PixelPoint to = tLeave < 1 ? PointAt(vp, a, dx, dy, tLeave) : b;
  return std::make_pair(from, to);
}

// The four-way fill of the flood-fill operation: spans, rows scanned above
// then below, a growable seed stack, no recursion.
class SpanFill {
 public:
  SpanFill(Framebuffer& pixels, const Viewport& vp, std::uint8_t paint, std::uint8_t border)
      : pixels_(pixels), vp_(vp), paint_(paint), border_(border) {}

  // The caller gives a seed inside the viewport.
  void Run(PixelPoint seed) {
    EBSIM_ASSERT(OnScreen(vp_) && Inside(vp_, seed.x, seed.y),
                 "a flood-fill seed inside a viewport on the screen");
    FillAndScan(seed);
    while (!seeds_.empty()) {
      const PixelPoint next = seeds_.back();
      seeds_.pop_back();
      // A seed painted since it was found lies in a span already filled and
      // scanned, so taking it again could yield nothing new.
      const std::uint8_t now = At(next.x, next.y);
      if (now == paint_ || now == border_) continue;
      FillAndScan(next);
    }
  }

 private:
  [[nodiscard]] std::uint8_t At(long long x, long long y) const { return pixels_[IndexOf(x, y)]; }
  [[nodiscard]] std::uint8_t* Row(long long y) { return pixels_.data() + IndexOf(0, y); }

  // The first column from `from` to `last` holding the border colour, or last + 1.
  [[nodiscard]] long long FirstBorderFrom(const std::uint8_t* row, long long from,
                                          long long last) const {
    if (from > last) return from;
    const void* found = std::memchr(row + from, border_, static_cast<std::size_t>(last - from + 1));
    return found == nullptr ? last + 1 : static_cast<const std::uint8_t*>(found) - row;
  }

  void FillAndScan(PixelPoint seed) {
    std::uint8_t* const row = Row(seed.y);
    long long left = seed.x;
    while (left > vp_.vpLeft && row[left - 1] != border_) --left;
    const long long right = FirstBorderFrom(row, seed.x, vp_.vpRight) - 1;
    std::fill(row + left, row + right + 1, paint_);
    if (seed.y - 1 >= vp_.vpTop) ScanRow(seed.y - 1, left, right);
    if (seed.y + 1 <= vp_.vpBottom) ScanRow(seed.y + 1, left, right);
  }

  // Splits columns left..right of the row into runs of non-border pixels and
  // takes from each run at most one seed: its first pixel not of the paint
  // colour, unless 8 pixels of the paint colour come before it (the rest of
  // the run is then given up).
  void ScanRow(long long y, long long left, long long right) {
    EBSIM_ASSERT(y >= vp_.vpTop && y <= vp_.vpBottom && left >= vp_.vpLeft && right <= vp_.vpRight,
                 "a scanned row inside the viewport");
    const std::uint8_t* const row = Row(y);
    long long x = left;
    while (x <= right) {
      while (x <= right && row[x] == border_) ++x;
      const long long runStart = x;
      x = FirstBorderFrom(row, x, right);
      if (runStart < x) SeedFromRun(row, y, runStart, x);
    }
  }

  // Columns runStart .. runEnd - 1 form the run.
  void SeedFromRun(const std::uint8_t* row, long long y, long long runStart, long long runEnd) {
    const long long searchEnd = Smaller(runEnd, runStart + kPaintedPixelsBeforeGivingUp);
    for (long long x = runStart; x < searchEnd; ++x) {
      if (row[x] != paint_) {
        seeds_.push_back({x, y});
        return;
      }
    }
  }

  Framebuffer& pixels_;
  const Viewport& vp_;
  std::uint8_t paint_;
  std::uint8_t border_;
  std::vector<PixelPoint> seeds_;
};

}  // namespace

void Graphics::SetScreenMode(int mode) {
  if (mode != kScreenMode) {
    throw ProgramError(kInvalidArgument,
                       "screen mode " + std::to_string(mode) + " is not available (only 12)");
  }
  screenOpen_ = true;
  viewport_ = Viewport{};
  world_ = WorldWindow{};
}

void Graphics::ClearScreen() {
  FillScreenRect(pixels_, viewport_.vpLeft, viewport_.vpTop, viewport_.vpRight, viewport_.vpBottom,
                 0);
  textPosition_ = TextPosition{};
}

void Graphics::SetViewport(int x1, int y1, int x2, int y2, std::optional<PaletteIndex> fill,
                           std::optional<PaletteIndex> border) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2 || x1 < 0 || y1 < 0 || x2 > kScreenWidth - 1 || y2 > kScreenHeight - 1) {
    throw ProgramError(kInvalidArgument, "invalid viewport (" + std::to_string(x1) + ", " +
                                             std::to_string(y1) + ")-(" + std::to_string(x2) +
                                             ", " + std::to_string(y2) + ")");
  }
  viewport_.vpLeft = static_cast<std::int16_t>(x1);
  viewport_.vpTop = static_cast<std::int16_t>(y1);
  viewport_.vpRight = static_cast<std::int16_t>(x2);
  viewport_.vpBottom = static_cast<std::int16_t>(y2);
  viewport_.vpWidth = x2 - x1 + 1;
  viewport_.vpHeight = y2 - y1 + 1;
  if (fill) FillScreenRect(pixels_, x1, y1, x2, y2, PixelOf(*fill));
  if (border) {
    // One pixel outside the viewport; sides off the screen are cut away.
    const std::uint8_t colour = PixelOf(*border);
    DrawFrame(pixels_, x1 - 1, y1 - 1, x2 + 1, y2 + 1, colour);
  }
  if (world_.enabled) RecomputeScales(world_, viewport_);
}

void Graphics::ResetViewport() {
  viewport_ = Viewport{};
  if (world_.enabled) RecomputeScales(world_, viewport_);
}

void Graphics::SetWorldWindow(float x1, float y1, float x2, float y2, YAxis yAxis) {
  if (x1 == x2 || y1 == y2) {
    throw ProgramError(kInvalidArgument, "world window of zero width or height");
  }
  world_.wxMin = Smaller(x1, x2);
  world_.wxMax = Larger(x1, x2);
  world_.wyMin = Smaller(y1, y2);
  world_.wyMax = Larger(y1, y2);
  world_.yDown = yAxis == YAxis::kDown;
  world_.enabled = true;
  RecomputeScales(world_, viewport_);
}

void Graphics::ResetWorldWindow() { world_.enabled = false; }

void Graphics::RestoreView(const View& view) {
  // Each drawing operation checks its viewport again.
  EBSIM_ASSERT(OnScreen(view.viewport), "a view read from the graphics layer");
  viewport_ = view.viewport;
  world_ = view.world;
}

namespace {

// The integer nearest v when it is sure to be the one RoundPixel gives for the
// same formula carried with a 64-bit significand: v, computed in double, lies
// within `error` of the exact value, and so does the long double result (far
// closer), so both round alike unless a half lies within `error` of v. False
// when that cannot be told (a half too near, v beyond the pixel limit, NaN).
[[nodiscard]] bool SureNearest(double v, double error, long long& nearest) {
  constexpr double kLimit = static_cast<double>(kPixelLimit);
  if (!(v > -kLimit && v < kLimit)) return false;
  constexpr double kShift = 0x1.8p52;  // leaves the nearest integer, a half to even
  const double integral = (v + kShift) - kShift;
  // |v - integral| <= 0.5 is exact: v has no bits far below the units here.
  if (!(0.5 - std::fabs(v - integral) > error)) return false;
  nearest = static_cast<long long>(integral);
  return true;
}

// A bound, with room to spare, on how far the double results below lie from
// the exact ones: each operation rounds by at most 2^-53 of its result.
constexpr double kRelativeError = 0x1p-48;

}  // namespace

Graphics::MappedPixel Graphics::MapToPixel(float x, float y) const {
  // In double precision first: a point meets a half of a pixel so rarely that
  // the long double formulas below, dear where they are emulated, almost never
  // run. The inputs are floats, exact in double.
  {
    double px = x;
    double py = y;
    double pxError = 0;
    double pyError = 0;
    if (world_.enabled) {
      px = (static_cast<double>(x) - world_.wxMin) * world_.xScale;
      pxError = std::fabs(px) * kRelativeError;
      const double down = (static_cast<double>(y) - world_.wyMin) * world_.yScale;
      py = world_.yDown ? down : static_cast<double>(viewport_.vpHeight) - down;
      pyError = (std::fabs(py) + std::fabs(down)) * kRelativeError;
    }
    long long column = 0;
    long long row = 0;
    if (SureNearest(px, pxError, column) && SureNearest(py, pyError, row))
      return {viewport_.vpLeft + column, viewport_.vpTop + row, true};
  }
  long double px = 0;
  long double py = 0;
  if (!world_.enabled) {
    px = static_cast<long double>(x);
    py = static_cast<long double>(y);
  } else {
    // Intermediates keep a 64-bit significand whatever the width of long double.
    px = Extended(Extended(static_cast<long double>(x) - world_.wxMin) * world_.xScale);
    const long double down =
        Extended(Extended(static_cast<long double>(y) - world_.wyMin) * world_.yScale);
    py = world_.yDown ? down : Extended(static_cast<long double>(viewport_.vpHeight) - down);
  }
  const RoundedInteger column = RoundPixel(px);
  const RoundedInteger row = RoundPixel(py);
  if (!column.valid || !row.valid) return {};
  return {viewport_.vpLeft + column.value, viewport_.vpTop + row.value, true};
}

void Graphics::DrawLine(float x1, float y1, float x2, float y2, PaletteIndex colour) {
  const MappedPixel a = MapToPixel(x1, y1);
  const MappedPixel b = MapToPixel(x2, y2);
  if (!a.valid || !b.valid) return;
  const auto clipped = ClipSegment(viewport_, {a.x, a.y}, {b.x, b.y});
  if (!clipped) return;
  DrawClippedLine(pixels_, clipped->first, clipped->second, PixelOf(colour));
}

void Graphics::FillBox(float x1, float y1, float x2, float y2, PaletteIndex colour) {
  const MappedPixel a = MapToPixel(x1, y1);
  const MappedPixel b = MapToPixel(x2, y2);
  if (!a.valid || !b.valid) return;
  const long long left = Larger(Smaller(a.x, b.x), static_cast<long long>(viewport_.vpLeft));
  const long long right = Smaller(Larger(a.x, b.x), static_cast<long long>(viewport_.vpRight));
  const long long top = Larger(Smaller(a.y, b.y), static_cast<long long>(viewport_.vpTop));
  const long long bottom = Smaller(Larger(a.y, b.y), static_cast<long long>(viewport_.vpBottom));
  if (left > right || top > bottom) return;
  FillScreenRect(pixels_, left, top, right, bottom, PixelOf(colour));
}

void Graphics::SetPixel(float x, float y, PaletteIndex colour) {
  const MappedPixel p = MapToPixel(x, y);
  if (!p.valid) return;
  EBSIM_ASSERT(OnScreen(viewport_), "the viewport on the screen");
  PutIfInside(pixels_, viewport_, p.x, p.y, PixelOf(colour));
}

void Graphics::DrawCircle(float x, float y, float radius, PaletteIndex colour) {
  const MappedPixel centre = MapToPixel(x, y);
  if (!centre.valid) return;
  // The product of two floats is exact in double as in long double, so only
  // a radius of exactly a half and a pixel needs the long double rounding.
  const double scaled =
      world_.enabled ? static_cast<double>(radius) * world_.yScale : static_cast<double>(radius);
  long long nearest = 0;
  if (!SureNearest(scaled, 0, nearest)) {
    const RoundedInteger rounded = RoundPixel(static_cast<long double>(scaled));
    if (!rounded.valid) return;
    nearest = rounded.value;
  }
  if (nearest < 0 || nearest >= kMaxCircleRadius) return;
  const long long r = Larger(nearest, 1LL);
  const Viewport& vp = viewport_;
  // Clip first: an outline that misses the viewport draws nothing, and one that
  // lies wholly inside needs no test per pixel.
  if (centre.x + r < vp.vpLeft || centre.x - r > vp.vpRight || centre.y + r < vp.vpTop ||
      centre.y - r > vp.vpBottom) {
    return;
  }
  if (ViewportInHole(vp, centre.x, centre.y, r)) return;
  EBSIM_ASSERT(OnScreen(vp), "the viewport on the screen");
  const bool wholly =
      Inside(vp, centre.x - r, centre.y - r) && Inside(vp, centre.x + r, centre.y + r);
  const std::uint8_t index = PixelOf(colour);
  // With the outline wholly inside, its pixels are offsets from the centre's.
  std::uint8_t* const middle = wholly ? pixels_.data() + IndexOf(centre.x, centre.y) : nullptr;
  // v = round(sqrt(r^2 - u^2)), exactly: the square root of an integer is never
  // a half, so v is the one integer with v^2 - v < n <= v^2 + v (or 0 for
  // n = 0). As u grows, n falls and v with it, so v is found by counting down
  // from its value at the previous u, starting from v = r at u = 0.
  long long v = r;
  for (long long u = 0;; ++u) {
    const long long n = r * r - u * u;
    while (v > 0 && v * v - v >= n) --v;
    if (u > v) break;
    if (wholly) {
      const long long vRows = v * kScreenWidth;
      const long long uRows = u * kScreenWidth;
      middle[vRows - u] = index;
      middle[vRows + u] = index;
      middle[uRows - v] = index;
      middle[uRows + v] = index;
      middle[-vRows - u] = index;
      middle[-vRows + u] = index;
      middle[-uRows - v] = index;
      middle[-uRows + v] = index;
    } else {
      PutMirroredIfInside(pixels_, vp, centre.x, centre.y, u, v, index);
    }
  }
}

void Graphics::FloodFill(float x, float y, PaletteIndex paintColour, PaletteIndex borderColour) {
  const MappedPixel seed = MapToPixel(x, y);
  if (!seed.valid || !Inside(viewport_, seed.x, seed.y)) return;
  const std::uint8_t border = PixelOf(borderColour);
  if (At(static_cast<int>(seed.x), static_cast<int>(seed.y)) == border) return;
  SpanFill(pixels_, viewport_, PixelOf(paintColour), border).Run({seed.x, seed.y});
}

}  // namespace ebsim
