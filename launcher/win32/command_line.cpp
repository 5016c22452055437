#include "command_line.hpp"

namespace ovalune {

std::string quoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Backslashes before a quote are doubled, and the quote escaped.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Backslashes before the closing quote are doubled too.
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string commandLine(const std::string& program, const std::vector<std::string>& arguments) {
  // A program path cannot hold quotes, so plain quotes suffice for it.
  std::string line = "\"" + program + "\"";
  for (const std::string& a : arguments) line += " " + quoteArgument(a);
  return line;
}

}  // namespace ovalune
