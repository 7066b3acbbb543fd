#include "platform/canvas/qimage_canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zerbin {

namespace {

// The cosmetic-pen rhythms that users of the original platform know.
constexpr std::array<int, 1> kSolid{1};
constexpr std::array<int, 2> kDot{3, 3};
constexpr std::array<int, 4> kDashDot{9, 6, 3, 6};

QRgb to_rgb(TColor c) { return qRgb(c.r, c.g, c.b); }

// Largest on/off pattern period, for the per-stroke lookup table.
constexpr int kMaxPeriod = 24;

}  // namespace

std::span<const int> pen_pattern(TPenStyle style) {
  switch (style) {
    case TPenStyle::psDot:
      return kDot;
    case TPenStyle::psDashDot:
      return kDashDot;
    case TPenStyle::psSolid:
      break;
  }
  return kSolid;
}

QImageCanvas::QImageCanvas(int width, int height)
    : image_(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32) {
  image_.fill(to_rgb(clBlack));
}

TColor QImageCanvas::Pixel(int x, int y) const {
  const QRgb p = image_.pixel(x, y);
  return TColor{static_cast<std::uint8_t>(qRed(p)),
                static_cast<std::uint8_t>(qGreen(p)),
                static_cast<std::uint8_t>(qBlue(p))};
}

void QImageCanvas::MoveTo(int x, int y) {
  pen_x_ = x;
  pen_y_ = y;
}

void QImageCanvas::LineTo(int x, int y) {
  stroke(pen_x_, pen_y_, x, y);
  pen_x_ = x;
  pen_y_ = y;
}

void QImageCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return;

  const int fx1 = std::max(x1, 0), fx2 = std::min(x2, Width());
  const int fy1 = std::max(y1, 0), fy2 = std::min(y2, Height());
  if (fx1 < fx2 && fy1 < fy2) {
    const QRgb brush = to_rgb(BrushColor());
    for (int y = fy1; y < fy2; ++y) {
      auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
      std::fill(row + fx1, row + fx2, brush);
    }
  }

  // The frame runs round the rectangle's outermost pixels; each side stops
  // one short of the next corner, so together they cover the border once.
  const long long r = x2 - 1LL, b = y2 - 1LL;
  stroke(x1, y1, r, y1);
  stroke(r, y1, r, b);
  stroke(r, b, x1, b);
  stroke(x1, b, x1, y1);
}

void QImageCanvas::stroke(long long x0, long long y0, long long x1,
                          long long y1) {
  const long long W = Width(), H = Height();
  if (W == 0 || H == 0) return;

  const long long dx = x1 - x0, dy = y1 - y0;
  const long long adx = std::llabs(dx), ady = std::llabs(dy);
  const bool x_major = adx >= ady;

  // Work along the longer axis a with the shorter axis b following it: step
  // i puts a at a0 + sa*i and b at b0 + sb*offset(i), where offset(i) is
  // i*db/da rounded (a half rounds away from the start).
  const long long da = x_major ? adx : ady;
  const long long db = x_major ? ady : adx;
  if (da == 0) return;  // start equals end: the end point is excluded
  const long long a0 = x_major ? x0 : y0, b0 = x_major ? y0 : x0;
  const long long sa = ((x_major ? dx : dy) > 0) ? 1 : -1;
  const long long sb = ((x_major ? dy : dx) >= 0) ? 1 : -1;
  const long long size_a = x_major ? W : H, size_b = x_major ? H : W;

  // Steps whose a lies on the surface, within 0..da-1.
  long long lo = 0, hi = da - 1;
  if (sa > 0) {
    lo = std::max(lo, -a0);
    hi = std::min(hi, size_a - 1 - a0);
  } else {
    lo = std::max(lo, a0 - (size_a - 1));
    hi = std::min(hi, a0);
  }
  if (lo > hi) return;

  // offset(i) never decreases, so the steps whose b lies on the surface are
  // one run too: narrow [lo, hi] by bisection instead of walking off-surface.
  using wide = __int128;
  auto offset = [&](long long i) {
    return static_cast<long long>((wide{2} * i * db + da) / (wide{2} * da));
  };
  const long long off_min = sb > 0 ? -b0 : b0 - (size_b - 1);
  const long long off_max = sb > 0 ? size_b - 1 - b0 : b0;
  if (offset(lo) < off_min) {
    long long l = lo, h = hi + 1;  // first i with offset(i) >= off_min
    while (l < h) {
      const long long m = l + (h - l) / 2;
      if (offset(m) >= off_min) h = m; else l = m + 1;
    }
    lo = l;
  }
  if (lo > hi) return;
  if (offset(hi) > off_max) {
    long long l = lo - 1, h = hi;  // last i with offset(i) <= off_max
    while (l < h) {
      const long long m = h - (h - l) / 2;
      if (offset(m) <= off_max) l = m; else h = m - 1;
    }
    hi = l;
  }
  if (lo > hi || offset(lo) < off_min || offset(lo) > off_max) return;

  // Pen and gap colour for each position of the pattern.
  const auto runs = pen_pattern(PenStyle());
  std::array<QRgb, kMaxPeriod> colour_at{};
  int period = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const QRgb c = to_rgb(r % 2 == 0 ? PenColor() : BrushColor());
    for (int k = 0; k < runs[r]; ++k) colour_at[period++] = c;
  }

  // Incremental Bresenham from step lo: offset = num / (2da), with the
  // remainder carried in rem.
  const wide num = wide{2} * lo * db + da;
  long long off = static_cast<long long>(num / (wide{2} * da));
  long long rem = static_cast<long long>(num % (wide{2} * da));
  int phase = static_cast<int>(lo % period);

  auto* bits = reinterpret_cast<QRgb*>(image_.bits());
  const long long stride = image_.bytesPerLine() / static_cast<long long>(sizeof(QRgb));
  for (long long i = lo; i <= hi; ++i) {
    const long long a = a0 + sa * i;
    const long long b = b0 + sb * off;
    const long long x = x_major ? a : b, y = x_major ? b : a;
    bits[y * stride + x] = colour_at[phase];
    if (++phase == period) phase = 0;
    rem += 2 * db;
    if (rem >= 2 * da) {
      rem -= 2 * da;
      ++off;
    }
  }
}

void QImageCanvas::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == Width() && height == Height()) return;
  QImage resized(width, height, QImage::Format_RGB32);
  resized.fill(to_rgb(clBlack));
  const int w = std::min(width, Width()), h = std::min(height, Height());
  for (int y = 0; y < h; ++y) {
    std::memcpy(resized.scanLine(y), image_.constScanLine(y), w * sizeof(QRgb));
  }
  image_ = std::move(resized);
}

}  // namespace zerbin
