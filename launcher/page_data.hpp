// The studio page, embedded at build time by a generated source.
#pragma once

#include "launch.hpp"

namespace ovalune {
Page embeddedPage();
}
