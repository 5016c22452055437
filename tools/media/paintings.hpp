// The studio's two painted pictures.
#pragma once

#include "canvas.hpp"

namespace media {

Canvas paintCover();  // 1280 x 720
Canvas paintDesk();   // 1200 x 800

}  // namespace media
