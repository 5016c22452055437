/*
 * Draws capital letters as stroked polylines onto a canvas through a caller-supplied mapping from
 * a flat (u, v) letter plane to canvas pixels, so signs can follow any surface shape. Each
 * character is looked up in a fixed table of unit-box strokes. Its points are scaled and shifted
 * along u, mapped, and painted with a width tied to the mapped letter height. Characters without a
 * glyph still move the pen on.
 */
#include "lettering.hpp"

#include <cmath>
#include <map>
#include <vector>

namespace media {

namespace {

using Strokes = std::vector<Path>;

// Glyphs in a unit box, y down. Only the letters the pictures use.
const std::map<char, Strokes>& glyphs() {
  // Built once on first use and shared by every call. Each entry lists polylines with x running 0
  // to 1 across the letter and y running 0 at the cap line to 1 at the base line.
  static const std::map<char, Strokes> g = {
      {'A', {{{0, 1}, {0.5f, 0}, {1, 1}}, {{0.22f, 0.62f}, {0.78f, 0.62f}}}},
      {'B', {{{0, 0.5f}, {0.7f, 0.5f}, {0.9f, 0.38f}, {0.9f, 0.12f}, {0.7f, 0}, {0, 0}, {0, 1}, {0.75f, 1},
              {0.95f, 0.86f}, {0.95f, 0.64f}, {0.75f, 0.5f}}}},
      {'D', {{{0, 0}, {0, 1}, {0.55f, 1}, {0.92f, 0.78f}, {1, 0.5f}, {0.92f, 0.22f}, {0.55f, 0}, {0, 0}}}},
      {'E', {{{1, 0}, {0, 0}, {0, 1}, {1, 1}}, {{0, 0.5f}, {0.8f, 0.5f}}}},
      {'H', {{{0, 0}, {0, 1}}, {{1, 0}, {1, 1}}, {{0, 0.5f}, {1, 0.5f}}}},
      {'N', {{{0, 1}, {0, 0}, {1, 1}, {1, 0}}}},
      {'O', {{{0.5f, 0}, {0.85f, 0.12f}, {1, 0.5f}, {0.85f, 0.88f}, {0.5f, 1}, {0.15f, 0.88f}, {0, 0.5f},
              {0.15f, 0.12f}, {0.5f, 0}}}},
      {'R', {{{0, 1}, {0, 0}, {0.7f, 0}, {0.93f, 0.13f}, {0.93f, 0.37f}, {0.7f, 0.5f}, {0, 0.5f}},
             {{0.5f, 0.5f}, {1, 1}}}},
      {'U', {{{0, 0}, {0, 0.72f}, {0.2f, 1}, {0.8f, 1}, {1, 0.72f}, {1, 0}}}},
  };
  return g;
}

}  // namespace

void letterOnPlane(Canvas& c, const std::string& text, const std::function<Pt(float, float)>& map,
                   float letterWidth, float gap, float weight, Col col) {
  float u0 = 0;
  for (char ch : text) {
    auto it = glyphs().find(ch);
    if (it != glyphs().end()) {
      for (const Path& s : it->second) {
        Path line;
        // Only x is scaled and offset by the pen position. For example, the point (1, 0) of a
        // second letter, with width 0.6 and gap 0.2, reaches map as u = 0.8 + 0.6 = 1.4, v = 0.
        for (Pt q : s) line.push_back(map(u0 + q.x * letterWidth, q.y));
        Pt top = map(u0 + letterWidth / 2, 0), bottom = map(u0 + letterWidth / 2, 1);
        // Measured down the letter's centre line, so a mapped height of 40 px with weight 0.1
        // gives a 4 px stroke. Perspective shrinks far letters' strokes with them.
        float px = std::hypot(bottom.x - top.x, bottom.y - top.y) * weight;
        // The width is clamped to at least 1 px so tiny or flattened letters still show.
        paint(c, stroke(line, std::max(1.f, px), c.w(), c.h()), col);
      }
    }
    // The pen also advances for spaces and unknown characters, leaving a blank cell.
    u0 += letterWidth + gap;
  }
}

}  // namespace media
