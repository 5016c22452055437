// Turns the setup guide text and the database script into the page's data
// module, an ES module the page imports:
//
//   export const schemaSql = "...";   // string: the script, byte for byte
//   export const setupSections = [    // Array<{ title: string, lines: string[] }>
//     { title: "1. Create a Supabase project", lines: ["...", "..."] },
//     ...
//   ];
//
// The guide's text format: a line that starts with "# " opens a section and
// the rest of it is the title; every other non-blank line is one line of the
// current section (one paragraph on the page, spaces at either end dropped);
// blank lines only separate. "**" marks bold text and must come in pairs
// within a line. Files are UTF-8; a leading byte-order mark is dropped.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace setupguide {

struct Section {
  std::string title;
  std::vector<std::string> lines;
};

// A fault in the guide's text, with the line it was found on (1-based).
class GuideError : public std::runtime_error {
 public:
  GuideError(std::size_t line, const std::string& reason);
  std::size_t line() const noexcept { return line_; }

 private:
  std::size_t line_;
};

// A JavaScript string literal in double quotes holding text exactly, safe to
// inline in an HTML script element: no "<" appears in it (so neither
// "</script" nor "<!--" can), line and paragraph separators are escaped, and
// other non-ASCII characters stay as UTF-8. Throws std::invalid_argument,
// naming the byte offset, when text is not valid UTF-8.
std::string jsString(std::string_view text);

std::vector<Section> parseGuide(std::string_view text);

std::string pageModule(const std::vector<Section>& sections, std::string_view schema);

}  // namespace setupguide
