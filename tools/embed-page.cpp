// Writes a C++ source that holds a file's bytes unchanged, for the launcher.
// Usage: embed-page INPUT OUTPUT.cpp
// The bytes go into one string literal (fast to compile, unlike a long
// initializer list); octal escapes are always three digits so no following
// character can extend them.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: embed-page INPUT OUTPUT.cpp\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "embed-page: cannot read " << argv[1] << "\n";
    return 1;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  std::string body;
  body.reserve(bytes.size() * 2);
  std::size_t column = 0;
  body += "\"";
  for (unsigned char c : bytes) {
    if (c == '\\' || c == '"' || c == '?' || c < 0x20 || c >= 0x7f) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      body += escape;
      column += 4;
    } else {
      body += static_cast<char>(c);
      ++column;
    }
    if (column >= 120) {
      body += "\"\n\"";
      column = 0;
    }
  }
  body += "\"";

  const std::string tmp = std::string(argv[2]) + ".part";
  {
    std::ofstream out(tmp, std::ios::binary);
    out << "// Generated from the built studio page; do not edit.\n"
           "#include \"page_data.hpp\"\n\n"
           "namespace {\n"
           "const char pageBytes[] =\n"
        << body
        << ";\n}  // namespace\n\n"
           "namespace ovalune {\n"
           "Page embeddedPage() {\n"
           "  return {reinterpret_cast<const unsigned char*>(pageBytes), sizeof pageBytes - 1};\n"
           "}\n"
           "}  // namespace ovalune\n";
    if (!out) {
      std::cerr << "embed-page: cannot write " << tmp << "\n";
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), argv[2]) != 0) {
    std::cerr << "embed-page: cannot replace " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
