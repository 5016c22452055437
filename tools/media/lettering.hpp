// Capital letters drawn as strokes on any surface, for painted signs.
#pragma once

#include <functional>
#include <string>

#include "canvas.hpp"

namespace media {

// Lays the text out along u (letter width and gap in u units), v from the
// cap line (0) to the base line (1); map places a (u, v) point on the canvas.
// The stroke is a fraction of the local letter height.
void letterOnPlane(Canvas& c, const std::string& text, const std::function<Pt(float, float)>& map,
                   float letterWidth, float gap, float weight, Col col);

}  // namespace media
