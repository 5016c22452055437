// The desk: a writing desk by a window at sunset, an open sketchbook on it.
// The sun sits low in the window, so its light runs towards the viewer:
// bright bands from the panes across the desk, long shadows from every
// object, rim light on their far edges. A desk lamp adds a warm pool.
#include <algorithm>
#include <cmath>

#include "paintings.hpp"

namespace media {

namespace {

constexpr int W = 1200, H = 800;
constexpr float kDeskBack = 472;  // where the desk meets the wall
constexpr float kEyeLine = 340;   // the sea horizon seen through the window
const Pt kSun{452, 298};
// Window opening and its frame.
constexpr float kWinL = 250, kWinR = 860, kWinT = 50, kWinB = 430;
constexpr float kMull = 555;  // centre of the upright glazing bar

Mask poly(const Path& p) { return polygon(p, W, H); }

// Rays of the low sun on the desk spread from the point under it.
const Pt kLightVp{kSun.x, kEyeLine};
float rayX(float xAtBack, float y) {
  return kLightVp.x + (xAtBack - kLightVp.x) * (y - kLightVp.y) / (kDeskBack - kLightVp.y);
}

// A flat quad as (s, t) in [0, 1]: bilinear between its corners.
struct Quad {
  Pt a, b, c, d;  // far-left, far-right, near-right, near-left
  Pt at(float s, float t) const {
    Pt top{a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s};
    Pt bot{d.x + (c.x - d.x) * s, d.y + (c.y - d.y) * s};
    return {top.x + (bot.x - top.x) * t, top.y + (bot.y - top.y) * t};
  }
};

Path mapPath(const Quad& q, std::initializer_list<Pt> pts) {
  Path p;
  for (Pt v : pts) p.push_back(q.at(v.x, v.y));
  return p;
}

// ---------------------------------------------------------------- the room

void paintWall(Canvas& c) {
  paintAll(c, [](float x, float y, Col) {
    Col a = mix(hex(0x2c1c2c), hex(0x54323d), smooth(0, kDeskBack, y));
    // Light scattered round the window warms the wall near it.
    float dx = (x - 555) / 520.f, dy = (y - 250) / 330.f;
    float warm = std::exp(-(dx * dx + dy * dy) * 1.3f);
    a = mix(a, hex(0x9c5a4f), warm * 0.5f);
    float plaster = fbm(x / 40.f, y / 40.f, 4, 12) - 0.5f;
    return a * (1 + 0.09f * plaster);
  });
}

Col viewSky(float x, float y) {
  float t = (y - kWinT) / (kEyeLine - kWinT);
  Col s = ramp({{0.f, hex(0x2e2a5c)}, {0.3f, hex(0x6a3e72)}, {0.58f, hex(0xc35a70)}, {0.8f, hex(0xf28a56)},
                {1.f, hex(0xffb566)}},
               t);
  float dx = (x - kSun.x) / 330, dy = (y - kSun.y) / 170;
  return mix(s, hex(0xffc47a), 0.5f * std::exp(-(dx * dx + dy * dy)));
}

float viewCloud(float x, float y) {
  float band = std::exp(-std::pow((y - 140) / 36.f, 2)) + 0.9f * std::exp(-std::pow((y - 228) / 22.f, 2)) +
               0.6f * std::exp(-std::pow((y - 285) / 9.f, 2));
  return clamp01((fbm(x / 210.f + 7, y / 28.f, 5, 31) - 0.5f) * 2.6f + band - 0.62f);
}

void paintView(Canvas& c) {
  Mask view = poly(rectPath(kWinL, kWinT, kWinR - kWinL, kWinB - kWinT));
  paint(c, view, viewSky);
  glowEllipse(c, kSun.x, kSun.y, 260, 90, hex(0xff8a48), 0.32f);
  glow(c, kSun.x, kSun.y, 40, hex(0xffae60), 0.3f);
  Rng stars(3);
  for (int i = 0; i < 22; ++i) {
    float x = stars.range(kWinL + 5, kWinR - 5), y = stars.range(kWinT + 4, 150);
    glow(c, x, y, 0.7f + stars.uni() * 0.6f, hex(0xfff2da), 0.5f * (1 - smooth(60, 150, y)) + 0.1f);
  }
  paint(c, poly(ellipsePath(kSun.x, kSun.y, 25, 25)), [](float x, float y) {
    return mix(hex(0xfffbe6), hex(0xffcf80), smooth(0.3f, 1.f, std::hypot(x - kSun.x, y - kSun.y) / 25.f));
  });
  // Clouds lit from below.
  paintA(c, view, [](float x, float y, float& a) {
    float d = viewCloud(x, y);
    float below = viewCloud(x, y + 3) + viewCloud(x, y + 7) + viewCloud(x, y + 13);
    float light = std::exp(-below * 1.4f);
    float dx = (x - kSun.x) / 420, dy = (y - kSun.y) / 300;
    Col lit = mix(hex(0xff8572), hex(0xffd996), std::exp(-(dx * dx + dy * dy)));
    Col shade = mix(hex(0x3c2a5a), hex(0x7c4566), smooth(kWinT, kEyeLine, y));
    a = std::max(smooth(0.f, 0.42f, d) * 0.92f, smooth(0.f, 0.16f, d) * light * 0.9f);
    return mix(shade, lit, light);
  });
  // Sea with the sun's road on it.
  paint(c, poly(rectPath(kWinL, kEyeLine, kWinR - kWinL, kWinB - kEyeLine)), [](float x, float y) {
    float d = (y - kEyeLine) / (kWinB - kEyeLine);
    Col s = ramp({{0.f, hex(0xf09a6c)}, {0.1f, hex(0xb8687a)}, {1.f, hex(0x4e3458)}}, d);
    float road = std::exp(-std::pow((x - kSun.x) / (16 + 90 * d), 2));
    float rip = smooth(0.55f, 0.75f, fbm(x / (4 + 10 * d), y / (0.8f + 2 * d), 3, 8));
    return mix(s, hex(0xffdca0), road * rip);
  });
  glowEllipse(c, kSun.x, kEyeLine + 2, 70, 4, hex(0xffe0a0), 0.6f);
  glow(c, kSun.x, kSun.y, 30, hex(0xffd08a), 0.2f);
  // A far headland on the right with a lighthouse.
  Path head{{kWinR, kEyeLine + 1}, {kWinR, 296}, {820, 300}, {780, 312}, {745, 322}, {700, 334}, {660, kEyeLine + 1}};
  paint(c, poly(roughen(smoothClosed(head, 4), 4, 1.f, 9)), hex(0x5a3a62));
  paint(c, poly({{792, 306}, {797, 306}, {798, 294}, {791, 294}}), hex(0x4a2f52));
  glow(c, 794.5f, 292, 1.8f, hex(0xfff2c8), 1.f);
  glowEllipse(c, 794.5f, 292, 24, 2.5f, hex(0xffd9a0), 0.35f);
  // The coast railway: a small train on a low bridge, its windows lit.
  paint(c, poly(rectPath(kWinL, 360, kWinR - kWinL, 4)), hex(0x3d2846));
  for (float x = kWinL + 14; x < kWinR; x += 34) paint(c, poly(rectPath(x, 362, 5, 14)), hex(0x3d2846), 0.9f);
  const float trainX = 318;
  for (int car = 0; car < 3; ++car) {
    float x0 = trainX + car * 58;
    paint(c, poly(roundRectPath(x0, 346, 54, 14, 3)), hex(0x2e1f38));
    for (int w = 0; w < 5; ++w) {
      float wx = x0 + 6 + w * 9.5f;
      paint(c, poly(rectPath(wx, 349, 5.5f, 4.5f)), hex(0xffd58c));
      glow(c, wx + 2.7f, 351, 3.5f, hex(0xffb060), 0.25f);
    }
  }
  // Roofs of the town below the window.
  Path roofs{{kWinL, kWinB}, {kWinL, 392}, {296, 392}, {296, 380}, {318, 366}, {340, 380}, {340, 398}, {392, 398},
             {392, 386}, {440, 386}, {440, 404}, {520, 404}, {520, 396}, {560, 396}, {560, 410}, {640, 410},
             {652, 394}, {676, 384}, {700, 394}, {700, 402}, {760, 402}, {760, 384}, {800, 384}, {800, 400},
             {kWinR, 400}, {kWinR, kWinB}};
  paint(c, poly(roofs), [](float, float y) { return mix(hex(0x4a2e48), hex(0x2e1c30), smooth(380, 430, y)); });
  Rng r(5);
  for (int i = 0; i < 14; ++i) {
    float x = r.range(kWinL + 10, kWinR - 10), y = r.range(404, 424);
    paint(c, poly(rectPath(x, y, 4, 5)), hex(0xffc27a), 0.9f);
  }
}

void paintWindowFrame(Canvas& c) {
  Mask view = poly(rectPath(kWinL, kWinT, kWinR - kWinL, kWinB - kWinT));
  // Faint reflections sliding across the glass.
  for (float x0 : {300.f, 345.f, 640.f, 700.f}) {
    float w = x0 < 400 ? 26.f : 40.f;
    paint(c, subtract(poly({{x0, kWinT}, {x0 + w, kWinT}, {x0 + w - 150, kWinB}, {x0 - 150, kWinB}}),
                      subtract(poly(rectPath(0, 0, W, H)), view)),
          hex(0xfff0e0), 0.05f);
  }
  // Deep reveal: the inner faces of the wall, lit on the side facing the sun.
  Mask outer = poly(rectPath(kWinL - 34, kWinT - 34, kWinR - kWinL + 68, kWinB - kWinT + 40));
  paint(c, subtract(outer, view), [](float x, float y) {
    Col a = hex(0x3c2632);
    float edge = std::min(std::min(x - (kWinL - 34), (kWinR + 34) - x), y - (kWinT - 34));
    return mix(a, hex(0xb8705c), smooth(34, 8, edge) * 0.55f);
  });
  Col wood = hex(0x2a1820);
  Mask fr = subtract(poly(rectPath(kWinL - 12, kWinT - 12, kWinR - kWinL + 24, kWinB - kWinT + 16)), view);
  fr = unite(fr, poly(rectPath(kMull - 8, kWinT, 16, kWinB - kWinT)));
  fr = unite(fr, poly(rectPath(kWinL, 168, kWinR - kWinL, 12)));
  for (float x : {kWinL + (kMull - kWinL) / 2, kMull + (kWinR - kMull) / 2})
    fr = unite(fr, poly(rectPath(x - 3, kWinT, 6, 168 - kWinT)));
  paint(c, fr, wood);
  // Glowing edges where the sun wraps round the bars.
  paint(c, poly(rectPath(kMull - 8, kWinT, 2, kWinB - kWinT)), hex(0xff9a60), 0.5f);
  paint(c, poly(rectPath(kMull + 6, kWinT, 2, kWinB - kWinT)), hex(0xff9a60), 0.5f);
  paint(c, poly(rectPath(kWinL, 178, kWinR - kWinL, 2)), hex(0xffa466), 0.45f);
  // The sill, catching the light along its top.
  paint(c, poly(rectPath(kWinL - 58, kWinB, kWinR - kWinL + 116, 22)), [](float, float y) {
    return mix(hex(0xe0956a), hex(0x4a2a30), smooth(kWinB, kWinB + 10, y));
  });
  paint(c, poly(rectPath(kWinL - 58, kWinB + 22, kWinR - kWinL + 116, 6)), hex(0x1c1018), 0.7f);
}

void paintCurtains(Canvas& c) {
  // Sheer curtains at each side, the sun glowing through their folds.
  for (int side = 0; side < 2; ++side) {
    float x0 = side ? kWinR - 30 : kWinL - 120, x1 = side ? kWinR + 120 : kWinL + 30;
    Path p;
    for (int i = 0; i <= 20; ++i) {
      float t = i / 20.f;
      float sway = std::sin(t * 3.1f) * 10 * (side ? 1 : -1);
      p.push_back({(side ? x0 : x1) + sway * t, kWinT - 40 + t * (kWinB - kWinT + 40)});
    }
    for (int i = 20; i >= 0; --i) {
      float t = i / 20.f;
      p.push_back({(side ? x1 : x0) + std::sin(t * 2.3f) * 6, kWinT - 40 + t * (kWinB - kWinT + 40)});
    }
    paintA(c, poly(p), [&](float x, float y, float& a) {
      float fold = 0.5f + 0.5f * std::sin((x - x0) / 13.f + std::sin(y / 90.f) * 1.2f);
      float inner = side ? smooth(x1, x0, x) : smooth(x0, x1, x);
      a = 0.55f + 0.3f * fold;
      Col lit = mix(hex(0xf3b086), hex(0xffd7a8), fold);
      return mix(hex(0x6a3c48), lit, 0.25f + 0.6f * inner * (0.6f + 0.4f * fold));
    });
  }
  // The rod.
  paint(c, poly(capsulePath({kWinL - 150, kWinT - 44}, {kWinR + 150, kWinT - 44}, 7)), hex(0x24141c));
}

void paintSillThings(Canvas& c) {
  // A small plant in a clay pot.
  float px = 318, py = kWinB;
  Col dark = hex(0x24161e);
  paint(c, poly({{px - 22, py - 36}, {px + 22, py - 36}, {px + 17, py}, {px - 17, py}}), hex(0x7a4032));
  paint(c, poly(rectPath(px - 24, py - 40, 48, 8)), hex(0x8c4a38));
  paint(c, poly(rectPath(px - 24, py - 40, 48, 2)), hex(0xf0a070), 0.6f);
  Rng r(4);
  for (int i = 0; i < 9; ++i) {
    float ang = -2.6f + i * 0.26f + r.range(-0.08f, 0.08f);
    float len = r.range(38, 64);
    Pt base{px + r.range(-6, 6), py - 40};
    Pt tip{base.x + std::cos(ang) * len, base.y + std::sin(ang) * len};
    Pt mid{(base.x + tip.x) / 2, (base.y + tip.y) / 2 - 6};
    Path leaf = smoothClosed({base, {mid.x - 7, mid.y}, tip, {mid.x + 7, mid.y + 4}}, 5);
    paint(c, poly(leaf), mix(hex(0x1f2a22), hex(0x3a4a32), r.uni()));
    paint(c, stroke({base, mid, tip}, 1.2f, W, H), hex(0xf2a56c), 0.35f);
  }
  // A jar of brushes on the right.
  float jx = 800;
  paint(c, poly(roundRectPath(jx - 18, py - 48, 36, 48, 6)), hex(0x6c5a78), 0.7f);
  for (int i = 0; i < 4; ++i) {
    float a = -1.75f + i * 0.16f;
    Pt b{jx - 6 + i * 4, py - 10};
    Pt t{b.x + std::cos(a) * 80, b.y + std::sin(a) * 80};
    paint(c, poly(capsulePath(b, t, 3.5f)), dark);
  }
  paint(c, poly(rectPath(jx - 18, py - 48, 3, 44)), hex(0xffc090), 0.5f);
}

// ---------------------------------------------------------------- the desk

void paintDeskTop(Canvas& c) {
  Mask top = poly(rectPath(0, kDeskBack, W, H - kDeskBack));
  paint(c, top, [](float x, float y) {
    // Boards run along the wall: grain follows x, with depth z across it.
    float z = 100.f / (y - kEyeLine);
    float u = (x - 600) * z / 100.f;
    float pxPerZ = (y - kEyeLine) * (y - kEyeLine) / 100.f;  // pixels per unit of depth
    float board = z * 9.f;
    int bi = int(std::floor(board));
    float bf = board - bi;
    // Each board its own tone and figure.
    float tone = rand01(bi, 0, 63);
    float warp = fbm(u * 0.6f + bi * 3.1f, z * 4.f, 4, 61 + bi);
    float k1 = 160.f, k2 = 520.f;
    float g1 = std::sin(6.2831853f * (z * k1 + warp * 3.f)) * smooth(2.f, 6.f, pxPerZ / k1);
    float g2 = (fbm(u * 2.5f, z * k2, 2, 62) - 0.5f) * smooth(1.5f, 4.f, pxPerZ / k2 * 8.f);
    Col base = mix(hex(0x6e3c27), hex(0x4c2819), tone * 0.7f + 0.3f * warp);
    base = base * (0.94f + 0.07f * g1 + 0.35f * g2);
    // A dark seam between boards.
    float seam = std::min(bf, 1 - bf) * pxPerZ / 9.f;
    base = base * (1 - 0.45f * (1 - smooth(0.f, 1.2f, seam)));
    float depth = smooth(kDeskBack, H, y);
    return base * (0.72f + 0.2f * (1 - depth) + 0.08f * depth);
  });
  paint(c, poly(rectPath(0, kDeskBack - 3, W, 6)), hex(0x1f1218), 0.85f);
}

void paintSunOnDesk(Canvas& c) {
  // Two bands of sun through the panes, split by the glazing bar's shadow,
  // with a softer edge further from the window.
  const float panes[2][2] = {{kWinL + 6, kMull - 8}, {kMull + 8, kWinR - 6}};
  paintAll(c, [&](float x, float y, Col p) {
    if (y < kDeskBack) return p;
    float soft = 2 + (y - kDeskBack) * 0.06f;
    float lit = 0;
    for (auto& pane : panes) {
      float a = rayX(pane[0], y), b = rayX(pane[1], y);
      lit = std::max(lit, smooth(a - soft, a + soft, x) * (1 - smooth(b - soft, b + soft, x)));
    }
    float fade = 1 - 0.45f * smooth(kDeskBack, H, y);
    Col warm = hex(0xffa45e);
    Col q = mix(p, p * Col{1.9f, 1.45f, 1.05f}, lit * 0.75f * fade);
    return mix(q, warm, lit * 0.08f * fade);
  });
}

// The things on the sill throw long soft shadows into the sunlit bands.
void paintSillShadows(Canvas& c) {
  struct Shade {
    float x0, x1, reach, strength;
  };
  const Shade shades[] = {{296, 340, 230, 0.35f}, {784, 816, 260, 0.3f}};
  paintAll(c, [&](float x, float y, Col p) {
    if (y < kDeskBack) return p;
    float k = 0;
    for (const Shade& s : shades) {
      float a = rayX(s.x0, y), b = rayX(s.x1, y), soft = 3 + (y - kDeskBack) * 0.08f;
      float in = smooth(a - soft, a + soft, x) * (1 - smooth(b - soft, b + soft, x));
      k = std::max(k, in * s.strength * (1 - smooth(kDeskBack, kDeskBack + s.reach, y)));
    }
    return p * (1 - k);
  });
}

// Shadow cast on the desk by an object standing at (x, y), away from the sun.
void deskShadow(Canvas& c, Pt foot, float halfWidth, float length, float strength) {
  float dx = foot.x - kLightVp.x, dy = foot.y - kLightVp.y, n = std::hypot(dx, dy);
  dx /= n, dy /= n;
  Pt end{foot.x + dx * length, foot.y + dy * length};
  Path p{{foot.x - dy * halfWidth, foot.y + dx * halfWidth * 0.3f},
         {foot.x + dy * halfWidth, foot.y - dx * halfWidth * 0.3f},
         {end.x + dy * halfWidth * 1.6f, end.y},
         {end.x - dy * halfWidth * 1.6f, end.y}};
  paintA(c, poly(p), [&](float x, float y, float& a) {
    float t = ((x - foot.x) * dx + (y - foot.y) * dy) / length;
    a = strength * (1 - smooth(0.f, 1.f, t));
    return hex(0x1a0c10);
  });
}

void paintLamp(Canvas& c) {
  Col body = hex(0x1f2a30), edge = hex(0xffa26a);
  Pt base{150, 612};
  deskShadow(c, base, 46, 210, 0.45f);
  // Warm pool where the lamp shines.
  glowEllipse(c, 300, 640, 190, 80, hex(0xffb060), 0.35f);
  paint(c, poly(ellipsePath(base.x, base.y, 62, 15)), body);
  paint(c, poly(ellipsePath(base.x, base.y - 5, 58, 12)), hex(0x2d3a42));
  Pt elbow{205, 430}, head{112, 302};
  paint(c, poly(capsulePath({base.x, base.y - 8}, elbow, 11)), body);
  paint(c, poly(capsulePath(elbow, head, 10)), body);
  paint(c, poly(ellipsePath(elbow.x, elbow.y, 10, 10)), hex(0x394852));
  paint(c, stroke({{base.x + 4, base.y - 10}, {elbow.x + 4, elbow.y}}, 2, W, H), edge, 0.45f);
  // The shade, tipped towards the sketchbook, and its bulb.
  Path shade{{head.x - 28, head.y - 20}, {head.x + 20, head.y - 26}, {head.x + 82, head.y + 44},
             {head.x + 18, head.y + 86}};
  paint(c, poly(smoothClosed(shade, 4)), [&](float x, float y) {
    return mix(hex(0x2c3e46), hex(0x14191e), smooth(head.x - 20, head.x + 70, x + (y - head.y) * 0.3f));
  });
  Pt bulb{head.x + 56, head.y + 68};
  // A faint beam down to the page.
  paintA(c, poly({{bulb.x - 30, bulb.y - 20}, {bulb.x + 24, bulb.y + 22}, {420, 700}, {250, 700}}),
         [&](float x, float y, float& a) {
           float t = clamp01((y - bulb.y) / (700 - bulb.y));
           a = 0.1f * (1 - t) * (0.7f + 0.3f * std::sin(x * 0.05f));
           return hex(0xffd49a);
         });
  glow(c, bulb.x, bulb.y, 60, hex(0xffb264), 0.45f);
  paint(c, poly(ellipsePath(bulb.x, bulb.y, 34, 12, -0.85f)), hex(0xffe6b0));
  glow(c, bulb.x, bulb.y, 16, hex(0xfff6dc), 0.8f);
  paint(c, stroke({{head.x - 26, head.y - 19}, {head.x + 20, head.y - 25}}, 2, W, H), edge, 0.5f);
}

void paintBooks(Canvas& c) {
  // A short stack of books against the wall on the right.
  struct Book {
    float x, w, h, tilt;
    uint32_t col;
  };
  const Book books[] = {{915, 250, 30, 0.f, 0x6b3340}, {928, 228, 26, -0.01f, 0x2f4a62}, {920, 236, 22, 0.015f, 0xb8864e}};
  float y = 500;
  deskShadow(c, {1040, 500}, 120, 170, 0.35f);
  for (const Book& b : books) {
    float top = y - b.h;
    Path spine{{b.x, top + b.tilt * 100}, {b.x + b.w, top - b.tilt * 100}, {b.x + b.w, y - b.tilt * 100},
               {b.x, y + b.tilt * 100}};
    paint(c, poly(spine), [&](float x, float yy) {
      Col a = hex(b.col);
      return a * (0.7f + 0.35f * smooth(b.x + b.w, b.x, x) + 0.1f * fbm(x / 5.f, yy / 5.f, 2, 3));
    });
    // Top edge lit by the window, a band of gilt on the spine.
    paint(c, poly({spine[0], spine[1], {spine[1].x, spine[1].y + 2}, {spine[0].x, spine[0].y + 2}}), hex(0xffc090), 0.7f);
    paint(c, poly(rectPath(b.x + 24, top + b.h * 0.35f, b.w - 48, 2)), hex(0xe8c080), 0.55f);
    y = top;
  }
}

void paintMug(Canvas& c) {
  const float cx = 1010, top = 548, bot = 662, r = 56, ry = 15;
  deskShadow(c, {cx, bot}, r, 200, 0.5f);
  // Handle first, so the body overlaps its roots.
  Path handle = smoothOpen({{cx + r - 4, top + 24}, {cx + r + 38, top + 28}, {cx + r + 36, top + 80}, {cx + r - 4, top + 88}}, 8);
  paint(c, stroke(handle, 15, W, H), hex(0xc7b6b0));
  paint(c, stroke(handle, 6, W, H), hex(0x7a6466), 0.6f);
  Mask body = unite(poly(rectPath(cx - r, top, 2 * r, bot - top)), poly(ellipsePath(cx, bot, r, ry)));
  paint(c, body, [&](float x, float y) {
    float t = (x - (cx - r)) / (2 * r);
    // Glaze: lit on the window side, turning away into shade, a blue band.
    Col glaze = mix(hex(0xf4e6dc), hex(0x7c6470), smooth(0.1f, 1.f, t));
    if (y > top + 62 && y < top + 76) glaze = mix(hex(0x6d8fb0), hex(0x2e3e58), smooth(0.1f, 1.f, t));
    return glaze * (0.96f + 0.06f * fbm(x / 6.f, y / 6.f, 2, 44));
  });
  paint(c, poly(rectPath(cx - r, top + 2, 4, bot - top - 4)), hex(0xffd0a0), 0.6f);
  paint(c, poly(ellipsePath(cx, top, r, ry)), hex(0xd9c6bf));
  paint(c, poly(ellipsePath(cx, top + 1, r - 6, ry - 4)), hex(0x5a3424));
  paint(c, poly(ellipsePath(cx - 14, top - 1, 18, 3)), hex(0xc08050), 0.45f);
  // Steam, in soft curling wisps lit by the sun.
  for (int w = 0; w < 3; ++w) {
    float ph = w * 2.1f;
    for (int i = 0; i < 90; ++i) {
      float t = i / 90.f;
      float x = cx - 18 + w * 16 + std::sin(t * 7 + ph) * (8 + 16 * t);
      float y = top - 6 - t * 170;
      dab(c, x, y, 3 + 5 * t, hex(0xffe2c8), 0.05f * (1 - t) * smooth(0.f, 0.12f, t));
    }
  }
}

// ------------------------------------------------------------ the sketchbook

struct Book {
  Quad left, right;
};

Book bookShape() {
  // Open flat, seen from above and in front; the near edge is wider.
  const Pt farL{338, 530}, farM{600, 522}, farR{862, 530};
  const Pt nearL{262, 760}, nearM{600, 772}, nearR{938, 760};
  return {{farL, farM, nearM, nearL}, {farM, farR, nearR, nearM}};
}

void paintSketchbook(Canvas& c) {
  Book bk = bookShape();
  // Shadow and cover boards.
  paint(c, poly(roughen({{330, 540}, {880, 540}, {990, 800}, {230, 800}}, 12, 3, 5)), hex(0x1a0c10), 0.35f);
  Path cover{{bk.left.a.x - 8, bk.left.a.y + 4}, {bk.right.b.x + 8, bk.right.b.y + 4},
             {bk.right.c.x + 12, bk.right.c.y + 12}, {bk.right.d.x, bk.right.d.y + 14},
             {bk.left.d.x - 12, bk.left.d.y + 12}};
  paint(c, poly(cover), hex(0x2f4a52));
  paint(c, poly({{bk.left.d.x - 12, bk.left.d.y + 9}, {bk.right.d.x, bk.right.d.y + 11},
                 {bk.right.c.x + 12, bk.right.c.y + 9}, {bk.right.c.x + 12, bk.right.c.y + 12},
                 {bk.right.d.x, bk.right.d.y + 14}, {bk.left.d.x - 12, bk.left.d.y + 12}}),
        hex(0x1b2c32));
  // Page block edges: a few stacked sheets.
  for (int i = 3; i >= 1; --i) {
    float o = i * 2.2f;
    paint(c, poly({{bk.left.a.x - o, bk.left.a.y + o}, {bk.left.b.x, bk.left.b.y + o}, {bk.right.b.x + o, bk.right.b.y + o},
                   {bk.right.c.x + o, bk.right.c.y + o}, {bk.left.d.x - o, bk.left.d.y + o}}),
          i % 2 ? hex(0xcdb596) : hex(0xe8d5b8));
  }
  // Pages: warm paper, bright where the sun and the lamp reach, with a soft
  // shadow in the gutter and a slight lift towards the spine.
  for (int side = 0; side < 2; ++side) {
    const Quad& q = side ? bk.right : bk.left;
    Path page = mapPath(q, {{0, 0}, {0.5f, -0.012f}, {1, 0}, {1, 1}, {0.5f, 1.008f}, {0, 1}});
    paint(c, poly(smoothClosed(page, 1)), [&](float x, float y) {
      float gutter = std::fabs(x - 600) / 300.f;
      Col paper = mix(hex(0xf6e7cf), hex(0xfff3de), smooth(0.1f, 0.6f, gutter));
      paper = paper * (1 - 0.3f * smooth(0.22f, 0.0f, gutter));
      float grain = fbm(x / 3.f, y / 3.f, 2, 90) - 0.5f;
      float fibre = fbm(x / 60.f, y / 60.f, 3, 91) - 0.5f;
      return paper * (1 + 0.04f * grain + 0.05f * fibre);
    });
  }
  paint(c, stroke({bk.left.b, bk.left.c}, 1.6f, W, H), hex(0x8a7058), 0.6f);
}

void pencilLine(Canvas& c, const Quad& q, Path pts, float width, float alpha, uint32_t seed) {
  Path line;
  for (Pt v : pts) line.push_back(q.at(v.x, v.y));
  line = smoothOpen(line, 6);
  // A wobble of the hand and a grain of graphite that breaks the line.
  Rng r(seed);
  for (auto& p : line) p.x += r.range(-0.35f, 0.35f), p.y += r.range(-0.35f, 0.35f);
  Mask m = stroke(line, width, W, H);
  paintA(c, m, [&](float x, float y, float& a) {
    a = alpha * (0.65f + 0.5f * rand01(uint32_t(x), uint32_t(y), seed));
    return hex(0x4a4252);
  });
}

void paintDrawing(Canvas& c) {
  Book bk = bookShape();
  const Quad& L = bk.left;
  // A wash of sunset watercolour behind the sketch, bleeding at the edges.
  Path wash = mapPath(L, {{0.1f, 0.1f}, {0.55f, 0.07f}, {0.9f, 0.12f}, {0.88f, 0.55f}, {0.5f, 0.6f}, {0.12f, 0.56f}});
  paintA(c, poly(roughen(smoothClosed(wash, 6), 8, 5, 17)), [&](float x, float y, float& a) {
    float t = (y - 540) / 120.f;
    a = 0.42f * (0.7f + 0.6f * (fbm(x / 25.f, y / 25.f, 3, 19) - 0.5f));
    return ramp({{0.f, hex(0xb58ac0)}, {0.5f, hex(0xf19a86)}, {1.f, hex(0xffc98a)}}, t);
  });
  Pt sun = L.at(0.84f, 0.5f);
  paint(c, poly(ellipsePath(sun.x, sun.y, 15, 12)), hex(0xffb35c), 0.6f);
  // The horizon, the platform's edges running away, lamp posts, the girl.
  pencilLine(c, L, {{0.08f, 0.56f}, {0.5f, 0.555f}, {0.93f, 0.56f}}, 1.5f, 0.8f, 1);
  pencilLine(c, L, {{0.55f, 0.98f}, {0.7f, 0.56f}}, 1.5f, 0.75f, 2);
  pencilLine(c, L, {{0.66f, 0.98f}, {0.71f, 0.56f}}, 1.2f, 0.6f, 3);
  pencilLine(c, L, {{0.9f, 0.98f}, {0.72f, 0.56f}}, 1.2f, 0.55f, 4);
  for (int i = 0; i < 4; ++i) {
    float s = 0.5f + i * 0.05f, h = 0.26f - i * 0.05f;
    float base = 0.8f - i * 0.065f;
    pencilLine(c, L, {{s, base}, {s, base - h}}, 1.4f, 0.8f, 10 + i);
    pencilLine(c, L, {{s, base - h}, {s + 0.025f, base - h - 0.01f}}, 1.2f, 0.8f, 20 + i);
    Pt lamp = L.at(s + 0.025f, base - h + 0.01f);
    dab(c, lamp.x, lamp.y, 2.f - i * 0.3f, hex(0x4a4252), 0.6f);
  }
  // The girl: outline and hatching, face lifted, hair and scarf in the wind.
  Pt g = L.at(0.3f, 0.9f);
  Quad gq{{g.x - 30, g.y - 110}, {g.x + 30, g.y - 110}, {g.x + 30, g.y}, {g.x - 30, g.y}};
  pencilLine(c, gq, {{0.4f, 1.f}, {0.42f, 0.64f}}, 1.6f, 0.85f, 30);
  pencilLine(c, gq, {{0.6f, 1.f}, {0.58f, 0.64f}}, 1.6f, 0.85f, 31);
  pencilLine(c, gq, {{0.44f, 0.22f}, {0.3f, 0.45f}, {0.12f, 0.67f}, {0.45f, 0.65f}, {0.8f, 0.66f}, {0.66f, 0.42f},
                     {0.62f, 0.22f}, {0.44f, 0.22f}},
             1.5f, 0.85f, 32);
  for (int k = 0; k < 9; ++k) {
    float t = 0.12f + k * 0.1f;
    Pt l{0.44f + (0.12f - 0.44f) * t, 0.22f + 0.45f * t};
    float t2 = std::max(0.f, t - 0.18f);
    Pt r{0.62f + (0.8f - 0.62f) * t2, 0.22f + 0.44f * t2};
    pencilLine(c, gq, {l, r}, 0.9f, 0.45f, 33 + k);
  }
  Pt head = gq.at(0.56f, 0.12f);
  Path skull = ellipsePath(head.x, head.y, 7.5f, 9.f, -0.5f);
  skull.push_back(skull.front());
  Quad flat{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  pencilLine(c, flat, skull, 1.4f, 0.85f, 45);
  for (int k = 0; k < 3; ++k)
    pencilLine(c, gq, {{0.44f, 0.06f + k * 0.03f}, {0.2f, 0.12f + k * 0.04f}, {-0.12f, 0.1f + k * 0.06f}}, 1.1f,
               0.7f, 46 + k);
  pencilLine(c, gq, {{0.5f, 0.24f}, {0.3f, 0.3f}, {0.02f, 0.32f}}, 1.4f, 0.7f, 49);
  // A crescent moon and stars.
  Pt moon = L.at(0.22f, 0.2f);
  paint(c, subtract(poly(ellipsePath(moon.x, moon.y, 13, 12)), poly(ellipsePath(moon.x + 5, moon.y - 3, 11, 11))),
        hex(0x4a4252), 0.75f);
  for (Pt s : {Pt{0.4f, 0.16f}, Pt{0.55f, 0.26f}, Pt{0.8f, 0.18f}, Pt{0.32f, 0.33f}}) {
    Pt p = L.at(s.x, s.y);
    pencilLine(c, {{p.x - 5, p.y - 5}, {p.x + 5, p.y - 5}, {p.x + 5, p.y + 5}, {p.x - 5, p.y + 5}},
               {{0.5f, 0.f}, {0.5f, 1.f}}, 1.2f, 0.7f, 40);
    pencilLine(c, {{p.x - 5, p.y - 5}, {p.x + 5, p.y - 5}, {p.x + 5, p.y + 5}, {p.x - 5, p.y + 5}},
               {{0.f, 0.5f}, {1.f, 0.5f}}, 1.2f, 0.7f, 41);
  }
  // Hatching in the sky's shadow corner.
  for (int i = 0; i < 12; ++i) {
    float s = 0.62f + i * 0.025f;
    pencilLine(c, L, {{s, 0.08f}, {s + 0.08f, 0.24f}}, 1.0f, 0.35f, 50 + i);
  }

  // Right page: a paper lantern study and lines of notes.
  const Quad& R = bk.right;
  Pt lan = R.at(0.3f, 0.3f);
  Quad lq{{lan.x - 40, lan.y - 55}, {lan.x + 40, lan.y - 55}, {lan.x + 40, lan.y + 55}, {lan.x - 40, lan.y + 55}};
  Path shell = mapPath(lq, {{0.5f, 0.1f}, {0.85f, 0.25f}, {0.92f, 0.55f}, {0.78f, 0.85f}, {0.5f, 0.92f},
                            {0.22f, 0.85f}, {0.08f, 0.55f}, {0.15f, 0.25f}});
  paintA(c, poly(smoothClosed(shell, 6)), [&](float x, float y, float& a) {
    float d = std::hypot(x - lan.x, (y - lan.y) * 0.8f) / 40.f;
    a = 0.5f * (1 - smooth(0.2f, 1.f, d)) + 0.12f;
    return hex(0xffae5a);
  });
  pencilLine(c, lq, {{0.5f, 0.1f}, {0.85f, 0.25f}, {0.92f, 0.55f}, {0.78f, 0.85f}, {0.5f, 0.92f}}, 1.4f, 0.8f, 60);
  pencilLine(c, lq, {{0.5f, 0.1f}, {0.15f, 0.25f}, {0.08f, 0.55f}, {0.22f, 0.85f}, {0.5f, 0.92f}}, 1.4f, 0.8f, 61);
  for (float s : {0.32f, 0.5f, 0.68f})
    pencilLine(c, lq, {{s, 0.12f}, {s + (s - 0.5f) * 0.6f, 0.5f}, {s, 0.9f}}, 1.0f, 0.5f, 62);
  pencilLine(c, lq, {{0.5f, 0.1f}, {0.5f, -0.1f}}, 1.2f, 0.7f, 63);
  pencilLine(c, lq, {{0.45f, 0.92f}, {0.47f, 1.1f}}, 1.2f, 0.7f, 64);
  // Handwriting: slanted cursive, word by word, with ascenders and tails.
  Rng r(77);
  const float xh = 0.017f, adv = 0.019f;
  for (int i = 0; i < 7; ++i) {
    float base = 0.6f + i * 0.056f;
    float end = i == 6 ? 0.45f : 0.9f - r.uni() * 0.08f;
    float s = 0.07f + (i == 0 ? 0.05f : 0.f);
    while (s < end) {
      int letters = 2 + int(r.uni() * 6);
      Path word;
      for (int l = 0; l < letters; ++l) {
        float u = r.uni();
        float amp = u < 0.18f ? 2.3f : (u < 0.26f ? -1.6f : 0.8f + 0.4f * r.uni());
        for (int k = 0; k < 8; ++k) {
          float ph = 6.2831853f * (l + k / 8.f);
          float lift = amp < 0 ? (k < 4 ? 1.f : amp) : amp;
          float y = -xh * lift * (0.5f - 0.5f * std::cos(ph));
          float x = s + adv * (l + k / 8.f) + 0.12f * adv * std::sin(ph) - y * 0.35f;
          word.push_back({x, base + y});
        }
      }
      pencilLine(c, R, word, 1.0f, 0.6f, 70 + i * 13 + letters);
      s += adv * letters + 0.022f + r.uni() * 0.012f;
    }
  }
  for (int i = 0; i < 4; ++i) {
    float t = 0.12f + i * 0.07f;
    pencilLine(c, R, {{0.6f, t}, {0.92f - i * 0.04f, t + 0.004f}}, 1.0f, 0.5f, 90 + i);
  }
}

void paintPencil(Canvas& c, Pt tail, Pt tip, float width, Col colour, uint32_t seed) {
  float dx = tip.x - tail.x, dy = tip.y - tail.y, len = std::hypot(dx, dy);
  float ux = dx / len, uy = dy / len, nx = -uy, ny = ux;
  auto at = [&](float along, float across) { return Pt{tail.x + ux * along + nx * across, tail.y + uy * along + ny * across}; };
  float hw = width / 2, cone = width * 2.2f, ferrule = width * 1.2f, eraser = width * 1.0f;
  deskShadow(c, at(len * 0.5f, 0), width * 0.6f, 40, 0.3f);
  paint(c, poly({at(0, -hw), at(len - cone, -hw), at(len - cone, hw), at(0, hw)}), [&](float x, float y) {
    // Three visible faces of the hexagonal body.
    float across = (x - tail.x) * nx + (y - tail.y) * ny;
    float f = across / hw;
    Col k = f < -0.35f ? colour * 1.25f : (f < 0.35f ? colour : colour * 0.6f);
    return k * (0.95f + 0.08f * fbm(x / 4.f, y / 4.f, 2, seed));
  });
  paint(c, poly({at(len - cone, -hw), at(len - width * 0.45f, -width * 0.12f), at(len - width * 0.45f, width * 0.12f),
                 at(len - cone, hw)}),
        hex(0xe9c498));
  paint(c, poly({at(len - width * 0.75f, -width * 0.2f), at(len, 0), at(len - width * 0.75f, width * 0.2f)}),
        hex(0x3a3440));
  paint(c, poly({at(-ferrule, -hw), at(0, -hw), at(0, hw), at(-ferrule, hw)}), hex(0xb9b3aa));
  paint(c, poly({at(-ferrule * 0.7f, -hw), at(-ferrule * 0.6f, -hw), at(-ferrule * 0.6f, hw), at(-ferrule * 0.7f, hw)}),
        hex(0x6d6860));
  paint(c, poly(capsulePath(at(-ferrule - eraser * 0.5f, 0), at(-ferrule, 0), width)), hex(0xe38f8a));
  // Sun glinting along the top edge.
  paint(c, stroke({at(0, -hw + 1), at(len - cone, -hw + 1)}, 1.4f, W, H), hex(0xffd2a0), 0.6f);
}

}  // namespace

Canvas paintDesk() {
  Canvas c(W, H);
  paintWall(c);
  paintView(c);
  paintWindowFrame(c);
  paintCurtains(c);
  paintSillThings(c);
  paintDeskTop(c);
  paintSunOnDesk(c);
  paintSillShadows(c);
  paintBooks(c);
  paintSketchbook(c);
  paintDrawing(c);
  paintPencil(c, {742, 760}, {900, 590}, 13, hex(0x2f6f8a), 7);
  paintPencil(c, {1012, 778}, {880, 700}, 12, hex(0xe0a23a), 8);
  paintMug(c);
  paintLamp(c);
  // Dust turning in the sunbeam.
  Rng r(9);
  for (int i = 0; i < 60; ++i) {
    float y = r.range(kDeskBack - 200, kDeskBack + 40), x = r.range(280, 830);
    glow(c, x, y, r.range(0.6f, 1.4f), hex(0xffe2b0), r.range(0.15f, 0.5f));
  }
  finish(c, 0.05f, 0.4f, 202);
  return c;
}

}  // namespace media
