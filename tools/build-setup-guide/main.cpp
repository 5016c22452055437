// Writes the page's setup guide data module (see setup_guide.hpp for its
// shape). Usage: build-setup-guide SETUP schema OUTPUT.js
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "setup_guide.hpp"

namespace {

bool readFile(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: build-setup-guide SETUP schema OUTPUT.js\n";
    return 2;
  }
  std::string guide, schema;
  for (auto [path, out] : {std::pair{argv[1], &guide}, std::pair{argv[2], &schema}}) {
    if (!readFile(path, *out)) {
      std::cerr << "build-setup-guide: cannot read " << path << "\n";
      return 1;
    }
  }
  std::string module;
  try {
    const auto sections = setupguide::parseGuide(guide);
    try {
      module = setupguide::pageModule(sections, schema);
    } catch (const std::invalid_argument& error) {
      std::cerr << "build-setup-guide: " << argv[2] << ": " << error.what() << "\n";
      return 1;
    }
  } catch (const setupguide::GuideError& error) {
    std::cerr << "build-setup-guide: " << argv[1] << " " << error.what() << "\n";
    return 1;
  }
  // Written beside the target and renamed, so a failed run never leaves a
  // half-written module for the page build to pick up.
  const std::string tmp = std::string(argv[3]) + ".part";
  {
    std::ofstream out(tmp, std::ios::binary);
    out << module;
    if (!out) {
      std::cerr << "build-setup-guide: cannot write " << tmp << "\n";
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), argv[3]) != 0) {
    std::cerr << "build-setup-guide: cannot replace " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
