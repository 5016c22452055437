// The cover: a seaside railway platform at sunset, a girl looking at the sky.
// One-point perspective from a low eye: the platform runs away towards the
// sun, the tracks and the sea lie to its right, and everything the sun is
// behind turns to silhouette with a warm rim and a long shadow.
#include <algorithm>
#include <cmath>

#include "lettering.hpp"
#include "paintings.hpp"

namespace media {

namespace {

constexpr int W = 1280, H = 720;
constexpr float kHorizon = 415, kVpx = 760, kFocal = 800, kEye = 1.0f;
const Pt kSun{1012, 398};
// The sun's bearing on the ground, so shadows fall towards the viewer.
constexpr float kSunDx = (1012 - kVpx) / kFocal;

// Ground point (X across, Y up from the platform top, Z away) on screen.
Pt proj(float X, float Y, float Z) {
  return {kVpx + kFocal * X / Z, kHorizon + kFocal * (kEye - Y) / Z};
}
float scaleAt(float Z) { return kFocal / Z; }

Mask poly(const Path& p) { return polygon(p, W, H); }

const Col kInk = hex(0x171120);      // silhouettes
const Col kRim = hex(0xffa060);      // sunlit edges

// Soft horizontal brush texture, as if the sky were laid in with wide strokes.
float brush(float x, float y, uint32_t seed) {
  return fbm(x / 180.f + fbm(x / 400.f, y / 60.f, 2, seed + 9) * 1.5f, y / 9.f, 3, seed) - 0.5f;
}

Col skyAt(float x, float y) {
  float t = y / kHorizon;
  Col c = ramp({{0.00f, hex(0x171837)},
                {0.20f, hex(0x2c2758)},
                {0.42f, hex(0x5e3a72)},
                {0.60f, hex(0xa8507a)},
                {0.76f, hex(0xe06c5c)},
                {0.90f, hex(0xf58a50)},
                {1.00f, hex(0xffb264)}},
               t);
  float dx = (x - kSun.x) / 700.f, dy = (y - kSun.y) / 360.f;
  float near = std::exp(-(dx * dx + dy * dy) * 1.5f);
  c = mix(c, hex(0xffa45e), 0.4f * near * smooth(0.25f, 1.f, t));
  return c * (1 + 0.05f * brush(x, y, 5));
}

float cloudDensity(float x, float y) {
  // Long streaks in bands, thinner and flatter towards the horizon.
  float band = std::exp(-std::pow((y - 118) / 50.f, 2)) * 0.85f +
               std::exp(-std::pow((y - 232) / 38.f, 2)) * 1.0f +
               std::exp(-std::pow((y - 322) / 20.f, 2)) * 0.8f +
               std::exp(-std::pow((y - 40) / 28.f, 2)) * 0.45f +
               std::exp(-std::pow((y - 352) / 8.f, 2)) * 0.5f;
  float sx = 300.f + y * 0.6f;
  float n = fbm(x / sx + 3.1f, y / 34.f, 5, 11);
  float d = (n - 0.5f) * 2.7f + band - 0.58f;
  d += (fbm(x / 80.f, y / 11.f, 3, 23) - 0.5f) * 0.45f;
  return clamp01(d);
}

void paintSky(Canvas& c) {
  paintAll(c, [](float x, float y, Col) { return skyAt(x, y); });
  glowEllipse(c, kSun.x, kSun.y, 560, 170, hex(0xff7a3c), 0.35f);
  glowEllipse(c, kSun.x, kSun.y, 230, 80, hex(0xff9a50), 0.35f);

  // First stars in the deep part of the sky.
  Rng r(7);
  for (int i = 0; i < 90; ++i) {
    float x = r.range(0, W), y = r.range(0, 230);
    float b = r.uni() * r.uni();
    float fade = 1 - smooth(50, 235, y) * 0.9f;
    float s = 0.55f + b * 1.1f;
    glow(c, x, y, s, hex(0xfff4dc), (0.35f + 0.65f * b) * fade);
    if (b > 0.55f) glow(c, x, y, s * 5, hex(0xc3c8ff), 0.16f * fade);
  }
  // One bright evening star with a small cross of light.
  glow(c, 330, 150, 1.6f, hex(0xfffbe8), 1.f);
  glow(c, 330, 150, 9, hex(0xffe9c8), 0.22f);
  glowEllipse(c, 330, 150, 16, 0.9f, hex(0xfff3d8), 0.35f);
  glowEllipse(c, 330, 150, 0.9f, 12, hex(0xfff3d8), 0.3f);

  // The sun touching the sea; thin clouds will cross it.
  glow(c, kSun.x, kSun.y, 60, hex(0xffae5e), 0.35f);
  paint(c, poly(ellipsePath(kSun.x, kSun.y, 34, 34)), [](float x, float y) {
    float d = std::hypot(x - kSun.x, y - kSun.y) / 34.f;
    Col a = mix(hex(0xfffbea), hex(0xffe3a0), smooth(0.2f, 1.f, d));
    return mix(a, hex(0xffb457), smooth(380, 416, y) * 0.8f);
  });

  // Clouds, lit from below by a sun that has nearly set: a bright rim where
  // little cloud lies between a point and the sun, deep shade above it.
  paintAll(c, [](float x, float y, Col p) {
    if (y > kHorizon + 2) return p;
    float d = cloudDensity(x, y);
    if (d <= 0.001f) return p;
    float below = cloudDensity(x, y + 3) + cloudDensity(x, y + 7) + cloudDensity(x, y + 13) +
                  cloudDensity(x, y + 21);
    float light = std::exp(-below * 1.4f);
    float dx = (x - kSun.x) / 640.f, dy = (y - kSun.y) / 440.f;
    float sunNear = std::exp(-(dx * dx + dy * dy));
    float t = y / kHorizon;
    Col shade = ramp({{0.f, hex(0x221d44)}, {0.45f, hex(0x462c58)}, {0.85f, hex(0x7a4166)}, {1.f, hex(0x9a5068)}}, t);
    Col lit = mix(hex(0xff7d6e), hex(0xffdc96), sunNear);
    lit = mix(lit, hex(0xffa070), smooth(0.5f, 1.f, t) * 0.3f * (1 - sunNear));
    lit = lit * (0.75f + 0.25f * smooth(0.0f, 0.6f, t));
    Col col = mix(shade, lit, light);
    col = col * (1 + 0.08f * brush(x * 1.7f, y, 17));
    float a = std::max(smooth(0.f, 0.42f, d) * 0.95f, smooth(0.f, 0.18f, d) * light * 0.95f);
    return mix(p, col, a);
  });
  // Haze of the sun over everything near it.
  glow(c, kSun.x, kSun.y, 44, hex(0xffc47a), 0.22f);

  // A thin young moon high on the left.
  Mask moon = subtract(poly(ellipsePath(176, 86, 17, 17)), poly(ellipsePath(184, 80, 16, 16)));
  glow(c, 172, 90, 30, hex(0xfff0d0), 0.12f);
  paint(c, moon, hex(0xfff1d2), 0.95f);

}

void paintGulls(Canvas& c) {
  // Two gulls far off.
  for (auto g : {Pt{612, 196}, Pt{642, 212}}) {
    float s = g.x > 630 ? 6 : 8;
    Path wing = smoothOpen({{g.x - s, g.y - s * 0.4f}, {g.x - s * 0.45f, g.y - s * 0.55f}, {g.x, g.y},
                            {g.x + s * 0.45f, g.y - s * 0.55f}, {g.x + s, g.y - s * 0.35f}},
                           5);
    paint(c, stroke(wing, 1.7f, W, H), hex(0x2a1f3c), 0.85f);
  }
}

void paintDistance(Canvas& c) {
  // Far headland on the left, hazy with the evening air.
  Path hill{{-10, 350}, {60, 336}, {140, 348}, {220, 334}, {300, 358},
            {390, 374}, {470, 390}, {560, 403}, {650, 410}, {720, 414}, {770, kHorizon + 1}};
  hill = smoothOpen(hill, 6);
  hill.push_back({770, kHorizon + 3});
  hill.push_back({-10, kHorizon + 3});
  hill = roughen(hill, 5, 1.4f, 41);
  paint(c, poly(hill), [](float x, float y) {
    return mix(hex(0x5d3b68), hex(0x9a5c72), smooth(330, 415, y) * 0.55f + x / 2400.f);
  });
  Path hill2{{-10, 380}, {80, 373}, {180, 385}, {260, 382}, {350, 395}, {430, 403}, {520, 410}, {620, 415}};
  hill2 = smoothOpen(hill2, 6);
  hill2.push_back({620, kHorizon + 3});
  hill2.push_back({-10, kHorizon + 3});
  hill2 = roughen(hill2, 5, 1.1f, 43);
  paint(c, poly(hill2), hex(0x4a3058), 0.95f);
  // Windows of a far town, and a lighthouse blinking on the point.
  Rng r(19);
  for (int i = 0; i < 34; ++i) {
    float x = r.range(15, 480);
    float y = 389 + (x / 480) * 19 + r.range(-3, 5);
    glow(c, x, y, 1.1f, hex(0xffd890), 0.9f);
    glow(c, x, y, 4.f, hex(0xff9e55), 0.22f);
  }
  paint(c, poly({{94, 338}, {99, 338}, {100, 352}, {93, 352}}), hex(0x3e2a4c));
  glow(c, 96.5f, 336, 2.2f, hex(0xfff0c0), 1.f);
  glowEllipse(c, 96.5f, 336, 26, 3, hex(0xffd9a0), 0.3f);
}

void paintSea(Canvas& c) {
  Mask sea = poly(rectPath(0, kHorizon, W, H - kHorizon));
  paint(c, sea, [](float x, float y) {
    float d = (y - kHorizon) / (H - kHorizon);
    Col base = ramp({{0.f, hex(0xf0a070)}, {0.04f, hex(0xc0707a)}, {0.2f, hex(0x774870)},
                     {1.f, hex(0x2f2447)}},
                    d);
    // The sun's path on the water: a column of broken glitter.
    float col = std::exp(-std::pow((x - kSun.x) / (24 + d * 300), 2));
    float ripple = fbm(x / (4 + d * 40), y / (0.7f + d * 5), 3, 77);
    float glint = smooth(0.55f, 0.74f, ripple) * col;
    Col s = mix(base, hex(0xffd899), glint * (1 - d * 0.4f));
    float wave = fbm(x / (50 + d * 300), y / (1.0f + d * 8), 3, 79);
    s = mix(s, hex(0xf6a77a), smooth(0.6f, 0.8f, wave) * 0.28f * (1 - d));
    return s;
  });
  glowEllipse(c, kSun.x, kHorizon + 3, 95, 5, hex(0xffe0a0), 0.75f);
}

void paintTrackside(Canvas& c) {
  // Sea wall with its coping catching the light.
  Path wall{proj(10.6f, -0.5f, 3), proj(10.6f, -0.5f, 600), proj(12, -3.2f, 600), proj(12, -3.2f, 3)};
  paint(c, poly(wall), [](float, float y) { return mix(hex(0x7a4c62), hex(0x2a2136), smooth(418, 520, y)); });
  Path wallTop{proj(10.3f, -0.45f, 3), proj(10.3f, -0.45f, 600), proj(10.8f, -0.45f, 600), proj(10.8f, -0.45f, 3)};
  paint(c, poly(wallTop), [](float, float y) { return mix(hex(0xf7b07a), hex(0x9a5e60), smooth(418, 500, y)); });

  // Ballast.
  Path bed{proj(1.9f, -1, 1.5f), proj(1.9f, -1, 600), proj(10.4f, -0.95f, 600), proj(10.4f, -0.95f, 1.5f)};
  paint(c, poly(bed), [](float x, float y) {
    float n = fbm(x / 4.f, y / 2.f, 3, 5);
    Col a = mix(hex(0x6a4258), hex(0x251d2e), smooth(417, 600, y));
    return a * (0.8f + 0.4f * n);
  });

  // Sleepers, then rails that mirror the sky.
  for (float X0 : {3.0f, 7.0f}) {
    for (float Z = 2.2f; Z < 160; Z += 0.66f) {
      Path s{proj(X0 - 0.4f, -0.97f, Z), proj(X0 + 1.83f, -0.97f, Z), proj(X0 + 1.83f, -0.97f, Z + 0.26f),
             proj(X0 - 0.4f, -0.97f, Z + 0.26f)};
      paint(c, poly(s), hex(0x21192a), 0.85f);
    }
    for (float X : {X0, X0 + 1.435f}) {
      Path side{proj(X - 0.035f, -0.85f, 2), proj(X - 0.035f, -0.85f, 600), proj(X - 0.035f, -0.98f, 600),
                proj(X - 0.035f, -0.98f, 2)};
      paint(c, poly(side), hex(0x1a1422), 0.9f);
      Path rail{proj(X - 0.036f, -0.85f, 2), proj(X - 0.036f, -0.85f, 600), proj(X + 0.036f, -0.85f, 600),
                proj(X + 0.036f, -0.85f, 2)};
      paint(c, poly(rail), [](float, float y) {
        return mix(hex(0xffe2ad), hex(0xd87a5c), smooth(420, 700, y));
      });
    }
  }
}

void paintPlatform(Canvas& c) {
  Path top{proj(-40, 0, 0.8f), proj(-40, 0, 300), proj(2.0f, 0, 300), proj(2.0f, 0, 0.8f)};
  paint(c, poly(top), [](float x, float y) {
    float d = smooth(kHorizon, H, y);
    Col a = mix(hex(0x8d566a), hex(0x221a2c), std::pow(d, 0.55f));
    // Sky caught on the worn paving, brightest towards the sun.
    float sheen = std::exp(-std::pow((x - kSun.x + 120 * d) / (160 + 700 * d), 2)) * (1 - d);
    a = mix(a, hex(0xf4a872), sheen * 0.55f);
    float n = fbm(x / 10.f, y / 3.5f, 4, 9);
    // Brush marks that follow the paving towards the vanishing point.
    float ang = std::atan2(x - kVpx, y - kHorizon + 0.5f);
    float depth = std::log(std::max(1.f, y - kHorizon));
    float strokes = fbm(ang * 60.f, depth * 5.f, 3, 12) - 0.5f;
    return a * (0.86f + 0.26f * n + 0.12f * strokes);
  });
  // Paving joints.
  for (float Z = 1.6f; Z < 120; Z += 1.6f) {
    Path j{proj(-40, 0, Z), proj(1.7f, 0, Z), proj(1.7f, 0, Z + 0.04f), proj(-40, 0, Z + 0.04f)};
    paint(c, poly(j), hex(0x1b1424), 0.3f);
  }
  // Coping stones and the yellow line.
  Path edge{proj(1.7f, 0, 0.8f), proj(1.7f, 0, 300), proj(2.0f, 0, 300), proj(2.0f, 0, 0.8f)};
  paint(c, poly(edge), [](float, float y) { return mix(hex(0xdc9a84), hex(0x4c3646), smooth(416, 720, y)); });
  for (float Z = 1.0f; Z < 120; Z += 0.9f) {
    Path j{proj(1.7f, 0, Z), proj(2.0f, 0, Z), proj(2.0f, 0, Z + 0.03f), proj(1.7f, 0, Z + 0.03f)};
    paint(c, poly(j), hex(0x2a1f30), 0.5f);
  }
  Path yellow{proj(1.3f, 0, 0.8f), proj(1.3f, 0, 300), proj(1.44f, 0, 300), proj(1.44f, 0, 0.8f)};
  paint(c, poly(yellow), [](float x, float y) {
    Col a = mix(hex(0xffe592), hex(0xc6932e), smooth(420, 720, y));
    return a * (0.9f + 0.2f * fbm(x / 3.f, y / 3.f, 2, 4));
  });
  // The platform's far end.
  Path endRamp{proj(-6.5f, 0, 95), proj(2.0f, 0, 95), proj(2.0f, -1, 104), proj(-6.5f, -1, 104)};
  paint(c, poly(endRamp), hex(0x5a3a58), 0.8f);
}

// Rain puddles on the paving that mirror the sky (sampled from the sky as
// painted, reflected about the horizon) with a shiver of ripples.
struct Puddle {
  float X, Z, rx, rz;
};
const Puddle kPuddles[] = {{-0.95f, 3.45f, 0.95f, 0.5f}, {-3.6f, 8.5f, 1.4f, 0.7f}};

Mask puddleMask(const Puddle& p, uint32_t seed) {
  Path ring;
  for (int i = 0; i < 40; ++i) {
    float t = 6.2831853f * i / 40;
    float wob = 1 + 0.3f * (fbm(std::cos(t) * 1.6f + 3, std::sin(t) * 1.6f + 3, 3, seed) - 0.5f) * 2;
    ring.push_back(proj(p.X + p.rx * wob * std::cos(t), 0, p.Z + p.rz * wob * std::sin(t)));
  }
  return poly(smoothClosed(ring, 3));
}

void paintPuddles(Canvas& c, const Canvas& sky) {
  uint32_t seed = 300;
  for (const Puddle& p : kPuddles) {
    Mask m = puddleMask(p, seed++);
    Pt mid = proj(p.X, 0, p.Z);
    float half = std::max(1.f, (proj(p.X, 0, p.Z - p.rz).y - proj(p.X, 0, p.Z + p.rz).y) / 2);
    paintA(c, m, [&](float x, float y, float& a) {
      float ripple = (fbm(x / 30.f, y / 2.f, 2, 88) - 0.5f) * 6.f;
      int sx = std::clamp(int(x + ripple), 0, W - 1);
      int sy = std::clamp(int(2 * kHorizon - y), 0, H - 1);
      Col r = sky.at(sx, sy) * 0.78f;
      // Shallow water thins out to wet paving at the rim.
      float edge = std::fabs(y - mid.y) / half;
      a = 0.85f * (1 - 0.6f * smooth(0.5f, 1.f, edge));
      return mix(r, hex(0x3a2a44), 0.15f);
    });
  }
}

// A long soft shadow on the paving, cast towards the viewer by a low sun.
void castShadow(Canvas& c, float X, float Z, float halfWidth, float length, float strength) {
  float ex = X - kSunDx * length / std::sqrt(1 + kSunDx * kSunDx);
  float ez = Z - length / std::sqrt(1 + kSunDx * kSunDx);
  ez = std::max(ez, 0.5f);
  Path p{proj(X - halfWidth, 0, Z), proj(X + halfWidth, 0, Z), proj(ex + halfWidth * 1.8f, 0, ez),
         proj(ex - halfWidth * 1.8f, 0, ez)};
  Pt a = proj(X, 0, Z), b = proj(ex, 0, ez);
  float len = std::hypot(b.x - a.x, b.y - a.y);
  paintA(c, poly(p), [&](float x, float y, float& k) {
    float t = ((x - a.x) * (b.x - a.x) + (y - a.y) * (b.y - a.y)) / (len * len);
    k = strength * (1 - smooth(0.f, 1.f, t));
    return hex(0x140e1c);
  });
}

void paintFence(Canvas& c) {
  for (float Z = 2.2f; Z < 120; Z += 2.5f) {
    Pt a = proj(-6.5f, 0, Z), b = proj(-6.5f, 1.1f, Z);
    paint(c, stroke({a, b}, std::max(1.2f, 0.07f * scaleAt(Z)), W, H), kInk);
  }
  for (float Y : {1.1f, 0.62f}) {
    Path rail{proj(-6.5f, Y, 1.8f), proj(-6.5f, Y, 200), proj(-6.5f, Y - 0.05f, 200), proj(-6.5f, Y - 0.05f, 1.8f)};
    paint(c, poly(rail), kInk);
  }
}

void paintLamp(Canvas& c, float X, float Z) {
  float s = scaleAt(Z);
  float wpx = std::max(1.5f, 0.11f * s);
  Pt base = proj(X, 0, Z), top = proj(X, 4.0f, Z);
  castShadow(c, X, Z, 0.07f, 9, 0.4f);
  paint(c, poly(capsulePath(base, top, wpx)), kInk);
  // A fluted foot.
  paint(c, poly({{base.x - 0.17f * s, base.y}, {base.x + 0.17f * s, base.y}, {base.x + 0.07f * s, base.y - 0.7f * s},
                 {base.x - 0.07f * s, base.y - 0.7f * s}}),
        kInk);
  paint(c, poly(rectPath(base.x - 0.1f * s, base.y - 0.78f * s, 0.2f * s, 0.08f * s)), kInk);
  // Scroll arm towards the track, lantern hanging from it.
  Pt armEnd = proj(X + 0.75f, 3.9f, Z);
  paint(c, stroke(smoothOpen({{top.x, top.y + 0.1f * s}, {top.x + 0.35f * s, top.y - 0.12f * s}, armEnd}, 6),
                  std::max(1.1f, 0.05f * s), W, H),
        kInk);
  Pt lamp{armEnd.x, armEnd.y + 0.38f * s};
  glow(c, lamp.x, lamp.y, 2.0f * s, hex(0xff8f44), 0.28f);
  glow(c, lamp.x, lamp.y, 0.6f * s, hex(0xffc070), 0.5f);
  Path cap{{lamp.x - 0.2f * s, lamp.y - 0.12f * s}, {lamp.x + 0.2f * s, lamp.y - 0.12f * s},
           {lamp.x + 0.06f * s, lamp.y - 0.28f * s}, {lamp.x - 0.06f * s, lamp.y - 0.28f * s}};
  paint(c, poly(cap), kInk);
  paint(c, stroke({armEnd, {lamp.x, lamp.y - 0.25f * s}}, std::max(1.f, 0.03f * s), W, H), kInk);
  Path glass{{lamp.x - 0.13f * s, lamp.y - 0.12f * s}, {lamp.x + 0.13f * s, lamp.y - 0.12f * s},
             {lamp.x + 0.09f * s, lamp.y + 0.12f * s}, {lamp.x - 0.09f * s, lamp.y + 0.12f * s}};
  paint(c, poly(glass), [&](float, float y) {
    return mix(hex(0xfff6d6), hex(0xffc66e), smooth(lamp.y - 0.12f * s, lamp.y + 0.12f * s, y));
  });
  glow(c, lamp.x, lamp.y, 0.16f * s, hex(0xfff4d8), 0.6f);
  // Pool of lamplight on the paving.
  Pt pool = proj(X + 0.75f, 0, Z);
  glowEllipse(c, pool.x, pool.y, 1.3f * s, 0.22f * s, hex(0xff9d55), 0.2f);
}

void paintSign(Canvas& c) {
  // The station name board on two posts, parallel to the track.
  float X = -5.0f, Za = 5.8f, Zb = 9.2f;
  castShadow(c, X, (Za + Zb) / 2, 1.2f, 7, 0.3f);
  for (float Z : {Za + 0.3f, Zb - 0.3f}) {
    paint(c, stroke({proj(X, 0, Z), proj(X, 2.45f, Z)}, 0.09f * scaleAt(Z), W, H), kInk);
  }
  Path board{proj(X, 2.55f, Za), proj(X, 2.55f, Zb), proj(X, 1.8f, Zb), proj(X, 1.8f, Za)};
  paint(c, poly(board), kInk);
  Path face{proj(X + 0.01f, 2.49f, Za + 0.07f), proj(X + 0.01f, 2.49f, Zb - 0.07f),
            proj(X + 0.01f, 1.86f, Zb - 0.07f), proj(X + 0.01f, 1.86f, Za + 0.07f)};
  paint(c, poly(face), [](float x, float y) {
    Col a = mix(hex(0xe8c9ae), hex(0xa97c86), smooth(120, 420, x));
    return a * (0.94f + 0.1f * fbm(x / 8.f, y / 8.f, 2, 66));
  });
  // A band in the line's colour under the name.
  Path band{proj(X + 0.02f, 1.98f, Za + 0.07f), proj(X + 0.02f, 1.98f, Zb - 0.07f),
            proj(X + 0.02f, 1.9f, Zb - 0.07f), proj(X + 0.02f, 1.9f, Za + 0.07f)};
  paint(c, poly(band), hex(0x3a5f8a), 0.9f);
  letterOnPlane(c, "HARBOUR END", [&](float u, float v) { return proj(X + 0.02f, 2.39f - v * 0.3f, Za + 0.3f + u); },
                0.19f, 0.07f, 0.14f, hex(0x2a2540));
}

// The girl, drawn in figure units (feet at 0, crown at -100), facing the sun
// with her head tipped back to the sky and her hands behind her back. Parts
// keep their own tone so arm, coat and hair separate inside the silhouette.
struct Girl {
  Mask body, coat, scarf, hair, all;
};

Girl girlShape(Pt feet, float s) {
  const float k = s / 100.f;
  auto P = [&](float u, float v) { return Pt{feet.x + u * k, feet.y + v * k}; };
  auto path = [&](std::initializer_list<Pt> pts) {
    Path p;
    for (auto q : pts) p.push_back(P(q.x, q.y));
    return p;
  };
  // The head's own frame: centre, tipped back by 35 degrees.
  const float a = -0.61f, ca = std::cos(a), sa = std::sin(a);
  const Pt hc{1.5f, -89.5f};
  auto T = [&](float x, float y) { return Pt{hc.x + x * ca - y * sa, hc.y + x * sa + y * ca}; };
  auto headPath = [&](std::initializer_list<Pt> pts) {
    Path p;
    for (auto q : pts) {
      Pt t = T(q.x, q.y);
      p.push_back(P(t.x, t.y));
    }
    return p;
  };

  Girl g;
  // Legs with calves, the near one half a step forward; round-toed shoes.
  g.body = unite(g.body, poly(smoothClosed(path({{-7.0f, -33}, {-1.6f, -33}, {-1.8f, -24}, {-2.2f, -16}, {-2.6f, -6},
                                                 {-3.0f, -3}, {-5.4f, -3}, {-5.8f, -8}, {-6.6f, -17}, {-7.0f, -25}}),
                                           5)));
  g.body = unite(g.body, poly(smoothClosed(path({{0.8f, -33}, {6.4f, -33}, {6.6f, -25}, {6.0f, -17}, {5.2f, -8},
                                                 {5.0f, -3}, {2.6f, -3}, {2.4f, -7}, {1.6f, -16}, {1.0f, -24}}),
                                           5)));
  g.body = unite(g.body, poly(smoothClosed(path({{-5.8f, -4.5f}, {-2.6f, -4.5f}, {0.4f, -2.6f}, {1.4f, -0.6f},
                                                 {0.6f, 0.2f}, {-6.2f, 0.2f}, {-6.6f, -2.f}}),
                                           4)));
  g.body = unite(g.body, poly(smoothClosed(path({{2.4f, -4.5f}, {5.2f, -4.5f}, {8.6f, -2.6f}, {9.8f, -0.6f},
                                                 {9.0f, 0.3f}, {2.0f, 0.3f}, {1.8f, -2.f}}),
                                           4)));
  // Neck, long now that the chin is lifted.
  g.body = unite(g.body, poly(path({{-3.2f, -84.5f}, {T(3.5f, 8.6f).x, T(3.5f, 8.6f).y}, {5.4f, -80.5f}, {-4.2f, -79.5f}})));
  // Head in profile: brow, nose, lips and chin pointing up at the sky.
  g.body = unite(g.body, poly(smoothClosed(headPath({{-7.6f, 0.5f}, {-6.8f, -4.8f}, {-2.5f, -8.4f}, {3.5f, -7.6f},
                                                     {6.4f, -4.2f}, {7.2f, -1.4f}, {6.9f, 0.2f}, {8.0f, 1.6f},
                                                     {9.3f, 2.5f}, {7.4f, 3.3f}, {7.7f, 4.4f}, {7.0f, 5.1f},
                                                     {7.4f, 5.9f}, {6.4f, 6.6f}, {6.5f, 7.9f}, {3.4f, 9.0f},
                                                     {0.3f, 8.4f}, {-4.6f, 5.4f}}),
                                           4)));
  // Coat: collar, shoulders, a belted waist and a hem lifted by the wind.
  g.coat = poly(smoothClosed(path({{-4.5f, -81.5f}, {0.5f, -82.5f}, {5.5f, -81.f}, {8.2f, -78.f}, {8.6f, -72.f},
                                   {7.4f, -64.f}, {7.0f, -59.f}, {8.6f, -50.f}, {11.0f, -40.f}, {13.2f, -33.5f},
                                   {7.0f, -32.f}, {0.f, -31.f}, {-7.0f, -31.5f}, {-13.f, -32.5f}, {-17.5f, -35.5f},
                                   {-14.5f, -38.f}, {-11.5f, -46.f}, {-9.6f, -56.f}, {-9.0f, -62.f}, {-9.6f, -70.f},
                                   {-9.0f, -77.f}}),
                             7));
  // Arm bent behind her, hands clasped at the small of the back.
  g.coat = unite(g.coat, stroke(smoothOpen(path({{-4.0f, -78.f}, {-8.6f, -70.f}, {-11.2f, -62.f}, {-9.4f, -57.5f}}), 6),
                                4.6f * k, W, H));
  // Scarf: a wrap at the throat and one end flying back on the wind.
  g.scarf = unite(g.scarf, poly(smoothClosed(path({{-4.8f, -84.f}, {1.0f, -85.5f}, {5.6f, -82.5f}, {5.0f, -79.5f},
                                                 {-0.5f, -79.2f}, {-5.2f, -79.8f}}),
                                           4)));
  g.scarf = unite(g.scarf, poly(smoothClosed(path({{-4.f, -82.5f}, {-10.f, -79.5f}, {-16.f, -75.5f}, {-22.f, -73.5f},
                                                 {-27.f, -74.5f}, {-31.f, -71.5f}, {-26.5f, -70.5f}, {-21.f, -69.5f},
                                                 {-15.f, -71.f}, {-9.f, -75.f}, {-4.5f, -78.5f}}),
                                           5)));
  // Hair: shoulder length, lifted back by the wind, with loose strands.
  Pt crownFront = T(4.5f, -7.6f), crown = T(-1.5f, -9.6f), back = T(-8.6f, -3.f), nape = T(-5.4f, 6.f);
  g.hair = poly(smoothClosed(path({{crownFront.x, crownFront.y}, {crown.x, crown.y}, {back.x, back.y},
                                   {back.x - 5.f, back.y + 4.f}, {back.x - 12.f, back.y + 7.5f},
                                   {back.x - 18.5f, back.y + 8.f}, {back.x - 14.f, back.y + 10.5f},
                                   {back.x - 17.f, back.y + 13.f}, {back.x - 10.f, back.y + 13.f},
                                   {nape.x - 3.f, nape.y + 3.f}, {nape.x, nape.y}, {T(-2.f, 0.f).x, T(-2.f, 0.f).y},
                                   {T(1.f, -5.f).x, T(1.f, -5.f).y}}),
                             6));
  for (int i = 0; i < 3; ++i) {
    float o = i * 2.6f;
    Path strand = smoothOpen(path({{back.x - 3.f, back.y + 3.f + o}, {back.x - 11.f, back.y + 6.f + o},
                                   {back.x - 18.f - 2 * i, back.y + 5.f + o * 1.3f},
                                   {back.x - 24.f - 3 * i, back.y + 7.f + o * 1.5f}}),
                             6);
    g.hair = unite(g.hair, stroke(strand, (1.0f - i * 0.2f) * k, W, H));
  }
  // A ribbon where the hair is tied.
  g.hair = unite(g.hair, poly(ellipsePath(P(back.x - 1.f, back.y + 2.f).x, P(0, back.y + 2.f).y, 2.4f * k, 1.5f * k, 0.4f)));
  g.all = unite(unite(unite(g.body, g.coat), g.scarf), g.hair);
  return g;
}

void paintGirl(Canvas& c) {
  const float X = -1.35f, Z = 3.9f;
  Pt feet = proj(X, 0, Z);
  float s = scaleAt(Z) * 1.55f;
  castShadow(c, X, Z, 0.22f, 7, 0.55f);
  Girl g = girlShape(feet, s);
  // Warm light spilling round her from the sun behind.
  glowEllipse(c, feet.x + 0.06f * s, feet.y - 0.72f * s, 0.3f * s, 0.34f * s, hex(0xffa868), 0.12f);
  paint(c, g.body, hex(0x150f1d));
  paint(c, g.coat, [&](float x, float y) {
    // The coat keeps a trace of deep blue, lighter towards the lit side.
    Col a = mix(hex(0x19152b), hex(0x262038), smooth(feet.x - 0.1f * s, feet.x + 0.14f * s, x));
    return a * (0.92f + 0.12f * fbm(x / 6.f, y / 10.f, 2, 71));
  });
  // A red scarf: the one colour she carries against the sky.
  paint(c, g.scarf, [&](float x, float y) {
    Col a = mix(hex(0x4a1626), hex(0x7a2436), smooth(feet.x - 0.2f * s, feet.x + 0.05f * s, x));
    return a * (0.9f + 0.15f * fbm(x / 4.f, y / 4.f, 2, 72));
  });
  paint(c, g.hair, hex(0x120c18));
  // Rim light on the edges that face the sun.
  const Mask& m = g.all;
  Mask rim = m;
  int ox = int(std::max(2.f, s * 0.008f) + 0.5f);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      float a = m.a[size_t(y) * m.w + x];
      float b = m.at(m.x0 + x + ox, m.y0 + y + 1);
      float up = m.at(m.x0 + x + 1, m.y0 + y - ox);
      rim.a[size_t(y) * m.w + x] = a * std::max(1 - b, 0.5f * (1 - up));
    }
  paint(c, rim, kRim, 0.85f);
  // Her reflection in the puddle at her feet, mirrored about the ground line.
  Mask pm = puddleMask(kPuddles[0], 300);
  for (int y = 0; y < pm.h; ++y)
    for (int x = 0; x < pm.w; ++x) {
      int px = pm.x0 + x, py = pm.y0 + y;
      float ripple = (fbm(px / 30.f, py / 2.f, 2, 88) - 0.5f) * 6.f;
      float a = pm.a[size_t(y) * pm.w + x] * g.all.at(int(px + ripple), int(2 * feet.y - py));
      c.blend(px, py, hex(0x1d1428), a * 0.75f);
    }
  // The ribbon and the edge of her cheek catch the last light.
  glow(c, feet.x + 0.075f * s, feet.y - 0.93f * s, 3.f, hex(0xffc080), 0.35f);
}

}  // namespace

Canvas paintCover() {
  Canvas c(W, H);
  paintSky(c);
  const Canvas sky = c;
  paintGulls(c);
  paintDistance(c);
  paintSea(c);
  paintTrackside(c);
  paintPlatform(c);
  paintPuddles(c, sky);
  paintFence(c);
  for (float Z : {80.f, 60.f, 45.f, 34.f, 26.f, 19.5f, 14.f}) paintLamp(c, -3.3f, Z);
  paintSign(c);
  paintGirl(c);
  finish(c, 0.05f, 0.38f, 101);
  return c;
}

}  // namespace media
