/*
 * Paints into a float RGB canvas and writes it out as a dithered binary PPM. Shapes start as point
 * paths: ellipses, rounded rects and capsules, or Catmull-Rom smoothed and roughened outlines.
 * fill() turns the paths into a Mask, which holds per-pixel coverage over a bounding box; unite
 * and subtract combine masks, and paint or paintA blend a mask into the canvas with a flat or
 * per-pixel colour. dab and glow lay Gaussian brushes, by ordinary blend or by screen. All noise
 * comes from an integer hash, so rand01, vnoise, fbm and Rng give the same values for the same
 * seed; finish is a last pass over every pixel for texture and vignette.
 */
#include "canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace media {

namespace {
constexpr float kPi = 3.14159265358979f;
}

// Splits 0xRRGGBB into 0..1 channels; 0xff8000 gives {1, 0.502, 0}.
Col hex(uint32_t rgb) {
  return {((rgb >> 16) & 255) / 255.f, ((rgb >> 8) & 255) / 255.f, (rgb & 255) / 255.f};
}
Col mix(Col a, Col b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Col operator*(Col c, float k) { return {c.r * k, c.g * k, c.b * k}; }
Col operator+(Col a, Col b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Col operator*(Col a, Col b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// Smoothstep between e0 and e1, which must differ; smooth(0, 1, 0.5) is 0.5.
float smooth(float e0, float e1, float v) {
  float t = clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Needs at least one stop. Before the first stop or after the last the end colour holds; between
// two stops the blend is smoothstepped, so stops at 0 and 1 with t = 0.25 mix by 0.15625.
Col ramp(const std::vector<Stop>& s, float t) {
  if (t <= s.front().at) return s.front().col;
  for (size_t i = 1; i < s.size(); ++i) {
    if (t <= s[i].at) {
      float k = (t - s[i - 1].at) / (s[i].at - s[i - 1].at);
      k = k * k * (3 - 2 * k);
      return mix(s[i - 1].col, s[i].col, k);
    }
  }
  return s.back().col;
}

Canvas::Canvas(int w, int h, Col fill) : w_(w), h_(h), px_(size_t(w) * h, fill) {}

// Skips pixels off the canvas and zero alpha; alpha is capped at 1, so a = 1 replaces the pixel
// outright.
void Canvas::blend(int x, int y, Col c, float a) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_ || a <= 0) return;
  Col& p = at(x, y);
  p = mix(p, c, std::min(a, 1.f));
}

// Screen per channel, 1 - (1 - p)(1 - c*a), brightens a pixel in 0..1 and never darkens it; p =
// 0.5 with c*a = 0.5 gives 0.75.
void Canvas::screen(int x, int y, Col c, float a) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_ || a <= 0) return;
  Col& p = at(x, y);
  p.r = 1 - (1 - p.r) * (1 - clamp01(c.r * a));
  p.g = 1 - (1 - p.g) * (1 - clamp01(c.g * a));
  p.b = 1 - (1 - p.b) * (1 - clamp01(c.b * a));
}

// Rows go top to bottom with one fwrite each. A channel is rounded after a shift of up to half a
// level from two hashed uniforms; 0.5 with no shift gives floor(128.0) = 128. Returns false if the
// file cannot be opened or fclose fails.
bool Canvas::writePPM(const std::string& path, uint32_t seed) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", w_, h_);
  std::vector<unsigned char> row(size_t(w_) * 3);
  for (int y = 0; y < h_; ++y) {
    for (int x = 0; x < w_; ++x) {
      const Col& p = at(x, y);
      float v[3] = {p.r, p.g, p.b};
      for (int k = 0; k < 3; ++k) {
        float d = rand01(x, y, seed + k) + rand01(x, y, seed + 7 + k) - 1.f;  // triangular
        float q = std::floor(clamp01(v[k]) * 255.f + 0.5f + d * 0.5f);
        row[size_t(x) * 3 + k] = (unsigned char)std::clamp(q, 0.f, 255.f);
      }
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  return std::fclose(f) == 0;
}

// Exact signed-area accumulation: every edge adds its coverage to the cells
// it crosses, and a running sum along each row gives the winding coverage.
Mask fill(const std::vector<Path>& contours, int cw, int ch) {
  float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f;
  for (auto& p : contours)
    for (auto& q : p) {
      minx = std::min(minx, q.x), maxx = std::max(maxx, q.x);
      miny = std::min(miny, q.y), maxy = std::max(maxy, q.y);
    }
  Mask m;
  // The box is clipped to the canvas and reaches one column and row past the ceiling; x from 10.3
  // to 20.7 gives x0 = 10 and w = 12. With no points the minimum stays at 1e9, so the box comes
  // out empty.
  m.x0 = std::max(0, int(std::floor(minx)));
  m.y0 = std::max(0, int(std::floor(miny)));
  int xEnd = std::min(cw, int(std::ceil(maxx)) + 1);
  int yEnd = std::min(ch, int(std::ceil(maxy)) + 1);
  m.w = xEnd - m.x0;
  m.h = yEnd - m.y0;
  if (m.w <= 0 || m.h <= 0) {
    m.w = m.h = 0;
    return m;
  }
  // Two spare columns take writes at index bw and bw + 1 from edges clamped to the right border;
  // the row sum never reads them.
  const int bw = m.w, stride = bw + 2;
  std::vector<float> acc(size_t(stride) * m.h, 0.f);

  // Adds an edge's signed area to acc in box coordinates. Downward edges add and upward edges
  // subtract, which gives the winding; horizontal edges add nothing.
  auto line = [&](Pt p0, Pt p1) {
    if (p0.y == p1.y) return;
    float dir = 1.f;
    if (p0.y > p1.y) std::swap(p0, p1), dir = -1.f;
    float dxdy = (p1.x - p0.x) / (p1.y - p0.y);
    int ys = std::max(0, int(std::floor(p0.y)));
    int ye = std::min(m.h, int(std::ceil(p1.y)));
    for (int y = ys; y < ye; ++y) {
      // ya..yb is the part of the edge inside row y, and dy is its height in that row.
      float ya = std::max(float(y), p0.y), yb = std::min(float(y + 1), p1.y);
      float dy = yb - ya;
      if (dy <= 0) continue;
      float x = p0.x + (ya - p0.y) * dxdy, xn = p0.x + (yb - p0.y) * dxdy;
      // Clamping flattens the pieces that edge() cut outside the box onto the border columns.
      x = std::clamp(x, 0.f, float(bw));
      xn = std::clamp(xn, 0.f, float(bw));
      float d = dy * dir;
      float* a = &acc[size_t(y) * stride];
      float x0 = std::min(x, xn), x1 = std::max(x, xn);
      float x0f = std::floor(x0), x1c = std::ceil(x1);
      int x0i = int(x0f), x1i = int(x1c);
      // The segment stays within one column: the cell gets the area right of its mean x and the
      // next cell the rest. For x = xn = 3.25, a[3] gets 0.75d and a[4] gets 0.25d.
      if (x1i <= x0i + 1) {
        float xm = 0.5f * (x + xn) - x0f;
        a[x0i] += d - d * xm;
        a[x0i + 1] += d * xm;
      } else {
        // s is coverage per unit x, a0 and am are the corner triangles, and the middle cells get s
        // each. The increments always total d; for x0 = 2.5 and x1 = 4.5 the cells 2..5 get
        // 0.0625, 0.4375, 0.4375 and 0.0625.
        float s = 1.f / (x1 - x0);
        float fx0 = x0 - x0f;
        float a0 = 0.5f * s * (1 - fx0) * (1 - fx0);
        float fx1 = x1 - x1c + 1.f;
        float am = 0.5f * s * fx1 * fx1;
        a[x0i] += d * a0;
        if (x1i == x0i + 2) {
          a[x0i + 1] += d * (1 - a0 - am);
        } else {
          float a1 = s * (1.5f - fx0);
          a[x0i + 1] += d * (a1 - a0);
          for (int xi = x0i + 2; xi < x1i - 1; ++xi) a[xi] += d * s;
          float a2 = a1 + float(x1i - x0i - 3) * s;
          a[x1i - 1] += d * (1 - a2 - am);
        }
        a[x1i] += d * am;
      }
    }
  };

  // Clip each edge to the box's columns: parts outside become vertical runs
  // on the border, which keep the winding of the pixels inside.
  auto edge = [&](Pt a, Pt b) {
    // Splits the edge where it crosses x = 0 or x = bw and sorts the cuts by t, so the pieces run
    // from a to b. The strict < means an endpoint lying on a cut makes no split.
    a.x -= m.x0, b.x -= m.x0, a.y -= m.y0, b.y -= m.y0;
    float cuts[2] = {0.f, float(bw)};
    std::vector<Pt> pts{a};
    std::vector<std::pair<float, Pt>> split;
    for (float c : cuts) {
      if ((a.x - c) * (b.x - c) < 0) {
        float t = (c - a.x) / (b.x - a.x);
        split.push_back({t, {c, a.y + (b.y - a.y) * t}});
      }
    }
    std::sort(split.begin(), split.end(), [](auto& l, auto& r) { return l.first < r.first; });
    for (auto& s : split) pts.push_back(s.second);
    pts.push_back(b);
    for (size_t i = 0; i + 1 < pts.size(); ++i) line(pts[i], pts[i + 1]);
  };

  // The modulo joins each contour's last point back to the first, so contours are closed; an empty
  // contour adds nothing.
  for (auto& p : contours)
    for (size_t i = 0; i < p.size(); ++i) edge(p[i], p[(i + 1) % p.size()]);

  // The running sum along each row gives winding coverage. Taking the absolute value and capping
  // at 1 gives the non-zero rule: two overlapping shapes wound the same way reach 2 and show as 1,
  // while opposite windings cancel into a hole.
  m.a.assign(size_t(bw) * m.h, 0.f);
  for (int y = 0; y < m.h; ++y) {
    float s = 0;
    for (int x = 0; x < bw; ++x) {
      s += acc[size_t(y) * stride + x];
      m.a[size_t(y) * bw + x] = std::min(1.f, std::fabs(s));
    }
  }
  return m;
}

Mask polygon(const Path& p, int cw, int ch) { return fill({p}, cw, ch); }

// A union spans both boxes and takes the per-pixel max; a subtraction keeps a's box and scales a
// by 1 - b. Mask::at reads 0 outside a box, and va = 0.8 with vb = 0.5 gives 0.8 and 0.4. With an
// empty a a union gives b and a subtraction gives a.
static Mask combine(const Mask& a, const Mask& b, bool add) {
  if (a.empty()) return add ? b : a;
  if (b.empty()) return a;
  Mask m;
  if (add) {
    m.x0 = std::min(a.x0, b.x0);
    m.y0 = std::min(a.y0, b.y0);
    m.w = std::max(a.x0 + a.w, b.x0 + b.w) - m.x0;
    m.h = std::max(a.y0 + a.h, b.y0 + b.h) - m.y0;
  } else {
    m.x0 = a.x0, m.y0 = a.y0, m.w = a.w, m.h = a.h;
  }
  m.a.assign(size_t(m.w) * m.h, 0.f);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      float va = a.at(x + m.x0, y + m.y0), vb = b.at(x + m.x0, y + m.y0);
      m.a[size_t(y) * m.w + x] = add ? std::max(va, vb) : va * (1 - vb);
    }
  return m;
}
Mask unite(const Mask& a, const Mask& b) { return combine(a, b, true); }
Mask subtract(const Mask& a, const Mask& b) { return combine(a, b, false); }

Path ellipsePath(float cx, float cy, float rx, float ry, float rot) {
  // Puts about one vertex per 2 pixels of the larger radius's circumference, with at least 24; r =
  // 34 gives 106. Points run by increasing angle.
  int n = std::max(24, int(2 * kPi * std::max(rx, ry) / 2.f));
  Path p;
  float cr = std::cos(rot), sr = std::sin(rot);
  for (int i = 0; i < n; ++i) {
    float t = 2 * kPi * i / n;
    float x = rx * std::cos(t), y = ry * std::sin(t);
    p.push_back({cx + x * cr - y * sr, cy + x * sr + y * cr});
  }
  return p;
}

Path rectPath(float x, float y, float w, float h) {
  return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
}

// r is limited to half the shorter side. Each corner takes a nine-point quarter arc in the order
// top-right, bottom-right, bottom-left, top-left, 36 points in all; the straight sides are the
// joins between the arcs.
Path roundRectPath(float x, float y, float w, float h, float r) {
  Path p;
  r = std::min(r, std::min(w, h) / 2);
  Pt c[4] = {{x + w - r, y + r}, {x + w - r, y + h - r}, {x + r, y + h - r}, {x + r, y + r}};
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i <= 8; ++i) {
      float t = -kPi / 2 + (k + i / 8.f) * kPi / 2;
      p.push_back({c[k].x + r * std::cos(t), c[k].y + r * std::sin(t)});
    }
  return p;
}

// Builds a half circle around b, then one around a, with n + 1 points each and at least 4 steps.
// The sides are the joins between them, and a == b gives a full circle.
Path capsulePath(Pt a, Pt b, float width) {
  float r = width / 2, dx = b.x - a.x, dy = b.y - a.y;
  float ang = std::atan2(dy, dx);
  int n = std::max(4, int(r * 1.5f));
  Path p;
  for (int i = 0; i <= n; ++i) {
    float t = ang - kPi / 2 + kPi * i / n;
    p.push_back({b.x + r * std::cos(t), b.y + r * std::sin(t)});
  }
  for (int i = 0; i <= n; ++i) {
    float t = ang + kPi / 2 + kPi * i / n;
    p.push_back({a.x + r * std::cos(t), a.y + r * std::sin(t)});
  }
  return p;
}

// Uniform Catmull-Rom: equals p1 at t = 0 and heads to p2 at t = 1.
static Pt catmull(Pt p0, Pt p1, Pt p2, Pt p3, float t) {
  float t2 = t * t, t3 = t2 * t;
  auto f = [&](float a, float b, float c, float d) {
    return 0.5f * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                   (-a + 3 * b - 3 * c + d) * t3);
  };
  return {f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y)};
}

// Each point starts `steps` samples, the next point excluded, and indices wrap; 4 points with 8
// steps give 32.
Path smoothClosed(const Path& p, int steps) {
  Path out;
  size_t n = p.size();
  for (size_t i = 0; i < n; ++i)
    for (int s = 0; s < steps; ++s)
      out.push_back(catmull(p[(i + n - 1) % n], p[i], p[(i + 1) % n], p[(i + 2) % n],
                            float(s) / steps));
  return out;
}

// The end points stand in for their missing neighbours. p must be non-empty; the last point is
// added by hand because s never reaches steps, for (n-1)*steps + 1 points.
Path smoothOpen(const Path& p, int steps) {
  Path out;
  size_t n = p.size();
  for (size_t i = 0; i + 1 < n; ++i)
    for (int s = 0; s < steps; ++s)
      out.push_back(catmull(p[i ? i - 1 : 0], p[i], p[i + 1], p[std::min(n - 1, i + 2)],
                            float(s) / steps));
  out.push_back(p.back());
  return out;
}

// Treats p as closed and cuts each edge into max(1, len/step) points. Each point is pushed along
// the normal by up to ±amp, using noise sampled by arc length so the wobble runs on across
// corners; a zero-length edge has a zero normal and stays put.
Path roughen(const Path& p, float step, float amp, uint32_t seed) {
  Path out;
  size_t n = p.size();
  float along = 0;
  for (size_t i = 0; i < n; ++i) {
    Pt a = p[i], b = p[(i + 1) % n];
    float dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    int k = std::max(1, int(len / step));
    float nx = len > 0 ? -dy / len : 0, ny = len > 0 ? dx / len : 0;
    for (int j = 0; j < k; ++j) {
      float t = float(j) / k;
      float o = (vnoise((along + len * t) / (step * 2.5f), 0.5f, seed) - 0.5f) * 2 * amp;
      out.push_back({a.x + dx * t + nx * o, a.y + dy * t + ny * o});
    }
    along += len;
  }
  return out;
}

// Unites one capsule per segment, and the max rule keeps joints from doubling; fewer than two
// points give an empty mask.
Mask stroke(const Path& line, float width, int cw, int ch) {
  Mask m;
  for (size_t i = 0; i + 1 < line.size(); ++i)
    m = unite(m, polygon(capsulePath(line[i], line[i + 1], width), cw, ch));
  return m;
}

// Blends coverage times alpha over the mask box; blend drops pixels off the canvas.
void paint(Canvas& c, const Mask& m, Col col, float alpha) {
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      float a = m.a[size_t(y) * m.w + x];
      if (a > 0) c.blend(m.x0 + x, m.y0 + y, col, a * alpha);
    }
}

void paint(Canvas& c, const Mask& m, const std::function<Col(float, float)>& col,
           float alpha) {
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      float a = m.a[size_t(y) * m.w + x];
      if (a > 0) c.blend(m.x0 + x, m.y0 + y, col(m.x0 + x + 0.5f, m.y0 + y + 0.5f), a * alpha);
    }
}

// The callback gets each pixel centre and may lower k, which starts at 1, to scale that pixel's
// opacity.
void paintA(Canvas& c, const Mask& m, const std::function<Col(float, float, float&)>& col) {
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      float a = m.a[size_t(y) * m.w + x];
      if (a <= 0) continue;
      float k = 1.f;
      Col v = col(m.x0 + x + 0.5f, m.y0 + y + 0.5f, k);
      c.blend(m.x0 + x, m.y0 + y, v, a * k);
    }
}

// Overwrites every pixel with f's result, given the pixel centre and the current colour; no
// blending.
void paintAll(Canvas& c, const std::function<Col(float, float, Col)>& f) {
  for (int y = 0; y < c.h(); ++y)
    for (int x = 0; x < c.w(); ++x) c.at(x, y) = f(x + 0.5f, y + 0.5f, c.at(x, y));
}

// Covers a window of 3 sigma around the centre, with full alpha only at the peak.
void dab(Canvas& c, float cx, float cy, float s, Col col, float alpha) {
  int r = int(std::ceil(s * 3));
  for (int y = int(cy) - r; y <= int(cy) + r; ++y)
    for (int x = int(cx) - r; x <= int(cx) + r; ++x) {
      float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
      c.blend(x, y, col, alpha * std::exp(-(dx * dx + dy * dy) / (2 * s * s)));
    }
}

// The window is clipped to the canvas, weights under 1e-4 are skipped, and sx and sy must be
// nonzero.
void glowEllipse(Canvas& c, float cx, float cy, float sx, float sy, Col col, float alpha) {
  int rx = int(std::ceil(sx * 3)), ry = int(std::ceil(sy * 3));
  int xa = std::max(0, int(cx) - rx), xb = std::min(c.w() - 1, int(cx) + rx);
  int ya = std::max(0, int(cy) - ry), yb = std::min(c.h() - 1, int(cy) + ry);
  for (int y = ya; y <= yb; ++y)
    for (int x = xa; x <= xb; ++x) {
      float dx = (x + 0.5f - cx) / sx, dy = (y + 0.5f - cy) / sy;
      float k = std::exp(-(dx * dx + dy * dy) / 2);
      if (k > 1e-4f) c.screen(x, y, col, alpha * k);
    }
}

void glow(Canvas& c, float cx, float cy, float s, Col col, float alpha) {
  glowEllipse(c, cx, cy, s, s, col, alpha);
}

// Multiplies and xor-shifts, with unsigned wraparound, so nearby x, y and seed give unrelated
// bits.
uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  h ^= h >> 15;
  return h;
}

// Takes the top 24 bits times 2^-24, which lands in [0, 1) exactly in float.
float rand01(uint32_t x, uint32_t y, uint32_t seed) {
  return (hash(x, y, seed) >> 8) * (1.f / 16777216.f);
}

// Bilinear blend of four lattice values with smoothstep weights: continuous and within [0, 1).
float vnoise(float x, float y, uint32_t seed) {
  float fx = std::floor(x), fy = std::floor(y);
  int ix = int(fx), iy = int(fy);
  float tx = x - fx, ty = y - fy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  float a = rand01(ix, iy, seed), b = rand01(ix + 1, iy, seed);
  float c = rand01(ix, iy + 1, seed), d = rand01(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Each octave halves the amplitude and scales by 2.03 plus an offset, so the lattices do not line
// up. Dividing by norm keeps the result within vnoise's range; oct must be at least 1.
float fbm(float x, float y, int oct, uint32_t seed) {
  float s = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < oct; ++i) {
    s += amp * vnoise(x, y, seed + i * 101);
    norm += amp;
    x = x * 2.03f + 17.1f;
    y = y * 2.03f + 5.3f;
    amp *= 0.5f;
  }
  return s / norm;
}

// Xorshift step, then returns the high 32 bits of the state times a 64-bit constant.
uint32_t Rng::next() {
  s ^= s >> 12;
  s ^= s << 25;
  s ^= s >> 27;
  return uint32_t((s * 0x2545F4914F6CDD1Dull) >> 32);
}
float Rng::uni() { return (next() >> 8) * (1.f / 16777216.f); }

// Multiplies each pixel by a texture factor k and a vignette v. v is 1 within 0.35 of the
// half-diagonal and eases to 1 - vignette at 1.05; with vignette 0.4 a corner ends near 0.61.
void finish(Canvas& c, float grain, float vignette, uint32_t seed) {
  float cx = c.w() / 2.f, cy = c.h() / 2.f, rr = std::sqrt(cx * cx + cy * cy);
  paintAll(c, [&](float x, float y, Col p) {
    // Canvas weave: two faint crossing threads plus broad brush mottling.
    float weave = 0.5f * (std::sin(x * 1.9f) * std::sin(y * 2.1f));
    float mottle = fbm(x / 60.f, y / 60.f, 3, seed) - 0.5f;
    float g = rand01(uint32_t(x), uint32_t(y), seed + 3) - 0.5f;
    float k = 1 + grain * (0.35f * weave + 1.2f * mottle + g);
    float dx = (x - cx) / rr, dy = (y - cy) / rr;
    float v = 1 - vignette * smooth(0.35f, 1.05f, std::sqrt(dx * dx + dy * dy));
    return p * (k * v);
  });
}

}  // namespace media
