// A small software painter: a float RGB canvas, anti-aliased shapes by exact
// area coverage, soft brushes, gradients and value noise. Everything is
// deterministic so the same program paints the same bytes on every run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace media {

struct Col {
  float r = 0, g = 0, b = 0;
};

Col hex(uint32_t rgb);
Col mix(Col a, Col b, float t);
Col operator*(Col c, float k);
Col operator+(Col a, Col b);
Col operator*(Col a, Col b);
float clamp01(float v);
float smooth(float e0, float e1, float v);

// A colour ramp: stops sorted by position.
struct Stop {
  float at;
  Col col;
};
Col ramp(const std::vector<Stop>& stops, float t);

struct Pt {
  float x, y;
};
using Path = std::vector<Pt>;

// Coverage of a shape over a box of the canvas, 0..1 per pixel.
struct Mask {
  int x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<float> a;
  float at(int x, int y) const {
    if (x < x0 || y < y0 || x >= x0 + w || y >= y0 + h) return 0.f;
    return a[size_t(y - y0) * w + (x - x0)];
  }
  bool empty() const { return w <= 0 || h <= 0; }
};

class Canvas {
 public:
  Canvas(int w, int h, Col fill = {});
  int w() const { return w_; }
  int h() const { return h_; }
  Col& at(int x, int y) { return px_[size_t(y) * w_ + x]; }
  const Col& at(int x, int y) const { return px_[size_t(y) * w_ + x]; }
  void blend(int x, int y, Col c, float a);
  void screen(int x, int y, Col c, float a);
  // Writes binary PPM with a fixed dither, so gradients do not band.
  bool writePPM(const std::string& path, uint32_t seed) const;

 private:
  int w_, h_;
  std::vector<Col> px_;
};

// Shapes. Several contours fill together with the non-zero rule, so holes
// need the opposite winding; unite() is the safe way to merge shapes.
Mask fill(const std::vector<Path>& contours, int cw, int ch);
Mask polygon(const Path& p, int cw, int ch);
Mask unite(const Mask& a, const Mask& b);
Mask subtract(const Mask& a, const Mask& b);

Path ellipsePath(float cx, float cy, float rx, float ry, float rot = 0.f);
Path rectPath(float x, float y, float w, float h);
Path roundRectPath(float x, float y, float w, float h, float r);
// A thick line as one closed outline (round ends), for masts, rails and pencils.
Path capsulePath(Pt a, Pt b, float width);
// A smooth closed curve through the given points (Catmull-Rom).
Path smoothClosed(const Path& p, int steps = 8);
Path smoothOpen(const Path& p, int steps = 8);
// Breaks straight edges into wobbly ones, for a hand-painted edge.
Path roughen(const Path& p, float step, float amp, uint32_t seed);
Mask stroke(const Path& line, float width, int cw, int ch);

void paint(Canvas& c, const Mask& m, Col col, float alpha = 1.f);
void paint(Canvas& c, const Mask& m, const std::function<Col(float, float)>& col,
           float alpha = 1.f);
// Colour and opacity per pixel.
void paintA(Canvas& c, const Mask& m,
            const std::function<Col(float, float, float&)>& col);
void paintAll(Canvas& c, const std::function<Col(float, float, Col)>& f);

// Soft round brush with a Gaussian falloff; sigma is in pixels.
void dab(Canvas& c, float cx, float cy, float sigma, Col col, float alpha);
// Additive light: a Gaussian glow blended by screen.
void glow(Canvas& c, float cx, float cy, float sigma, Col col, float alpha);
void glowEllipse(Canvas& c, float cx, float cy, float sx, float sy, Col col,
                 float alpha);

// Deterministic noise.
uint32_t hash(uint32_t x, uint32_t y, uint32_t seed);
float rand01(uint32_t x, uint32_t y, uint32_t seed);
float vnoise(float x, float y, uint32_t seed);
float fbm(float x, float y, int octaves, uint32_t seed);

struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t next();
  float uni();                      // [0,1)
  float range(float a, float b) { return a + (b - a) * uni(); }
};

// Painterly finish: canvas weave, fine grain and a soft vignette.
void finish(Canvas& c, float grain, float vignette, uint32_t seed);

}  // namespace media
