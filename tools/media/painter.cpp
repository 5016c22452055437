// painter cover|desk OUT.ppm: paints one picture as raw pixels.
#include <cstdio>
#include <cstring>

#include "paintings.hpp"

int main(int argc, char** argv) {
  // Exactly two arguments are needed, and the first must be cover or desk; strcmp returns nonzero
  // on a mismatch.
  if (argc != 3 || (std::strcmp(argv[1], "cover") && std::strcmp(argv[1], "desk"))) {
    std::fprintf(stderr, "usage: painter cover|desk OUT.ppm\n");
    return 2;
  }
  bool cover = !std::strcmp(argv[1], "cover");
  media::Canvas c = cover ? media::paintCover() : media::paintDesk();
  // The second argument is 1 for cover and 2 for desk. A write failure exits with 1, and a usage
  // error with 2.
  if (!c.writePPM(argv[2], cover ? 1u : 2u)) {
    std::fprintf(stderr, "painter: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
