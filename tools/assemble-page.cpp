// Assembles the single self-contained studio page: the markup with its style
// sheet link and module script tag replaced by the inlined sheet and bundle.
// Usage: assemble-page index.html style.css bundle.js OUTPUT.html
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

bool readFile(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool containsFolded(const std::string& text, const std::string& needle) {
  auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
  std::string folded(text.size(), '\0');
  std::transform(text.begin(), text.end(), folded.begin(), lower);
  return folded.find(needle) != std::string::npos;
}

// Replaces the one occurrence of tag; fails when it is missing or repeated.
bool replaceOnce(std::string& page, const std::string& tag, const std::string& with) {
  const auto at = page.find(tag);
  if (at == std::string::npos || page.find(tag, at + 1) != std::string::npos) return false;
  page.replace(at, tag.size(), with);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: assemble-page index.html style.css bundle.js OUTPUT.html\n";
    return 2;
  }
  std::string page, css, js;
  for (auto [path, out] : {std::pair{argv[1], &page}, std::pair{argv[2], &css}, std::pair{argv[3], &js}}) {
    if (!readFile(path, *out)) {
      std::cerr << "assemble-page: cannot read " << path << "\n";
      return 1;
    }
  }
  // An inlined closing tag would end the element early and break the page.
  if (containsFolded(css, "</style")) {
    std::cerr << "assemble-page: the style sheet contains </style\n";
    return 1;
  }
  if (containsFolded(js, "</script")) {
    std::cerr << "assemble-page: the bundle contains </script\n";
    return 1;
  }
  // "<!--" then "<script" inside a script puts the parser in a mode where the
  // real end tag no longer ends it, and the page never starts.
  if (js.find("<!--") != std::string::npos) {
    std::cerr << "assemble-page: the bundle contains <!--\n";
    return 1;
  }
  if (!replaceOnce(page, "<link rel=\"stylesheet\" href=\"style.css\">", "<style>\n" + css + "</style>") ||
      !replaceOnce(page, "<script type=\"module\" src=\"src/main.js\"></script>",
                   "<script type=\"module\">\n" + js + "</script>")) {
    std::cerr << "assemble-page: index.html needs exactly one style sheet link and one main.js script tag\n";
    return 1;
  }
  const std::string tmp = std::string(argv[4]) + ".part";
  {
    std::ofstream out(tmp, std::ios::binary);
    out << page;
    if (!out) {
      std::cerr << "assemble-page: cannot write " << tmp << "\n";
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), argv[4]) != 0) {
    std::cerr << "assemble-page: cannot replace " << argv[4] << "\n";
    return 1;
  }
  return 0;
}
