// The setup guide generator: string escaping for an inlined script, the
// guide's text format and its faults.
#include <gtest/gtest.h>

#include <string>

#include "setup_guide.hpp"

using setupguide::GuideError;
using setupguide::jsString;
using setupguide::parseGuide;

// Each pair is an input and the exact literal jsString must return: every "<" becomes \x3C
// whatever case follows, control bytes become \x escapes with upper-case hex, and backticks, "${"
// and other non-ASCII characters pass unchanged.
TEST(JsString, EscapesWhatWouldEndOrBreakTheLiteralOrTheScript) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain text", R"("plain text")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\path\\n", R"("C:\\path\\n")"},
      {"one\ntwo\r\n\tthree", R"("one\ntwo\r\n\tthree")"},
      {std::string("nul\0bell\a", 9), R"("nul\x00bell\x07")"},
      {"del\x7f", R"("del\x7F")"},
      {"</script><script>alert(1)</script>", R"("\x3C/script>\x3Cscript>alert(1)\x3C/script>")"},
      {"</SCRIPT", R"("\x3C/SCRIPT")"},
      {"<!-- <p>", R"("\x3C!-- \x3Cp>")"},
      {"{{ .Token }} `code` $1 ${x}", R"("{{ .Token }} `code` $1 ${x}")"},
      {"line\u2028para\u2029end", R"("line\u2028para\u2029end")"},
      {"Settings \u2192 Account \u00b7 caf\u00e9 \U0001F3A8", "\"Settings \u2192 Account \u00b7 caf\u00e9 \U0001F3A8\""},
      {"", R"("")"},
  };
  // Streaming the input names the failing case.
  for (const auto& [text, literal] : cases) EXPECT_EQ(jsString(text), literal) << text;
}

TEST(JsString, RefusesTextThatIsNotUtf8) {
  const std::string malformed[] = {
      "\x80",              // a continuation byte alone
      "caf\xC3",           // cut short at the end
      "\xC3(",             // a lead byte without its continuation
      "\xC0\xAF",          // an overlong "/"
      "\xE0\x80\xBC",      // an overlong "<"
      "\xED\xA0\x80",      // a UTF-16 surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xFF",
  };
  // The "ok " prefix puts each bad sequence at offset 3 rather than 0; only the size is printed
  // because the raw bytes may not display.
  for (const auto& text : malformed) EXPECT_THROW(jsString("ok " + text), std::invalid_argument) << text.size();
}

TEST(ParseGuide, SectionsHoldTheirLinesInOrder) {
  // The byte-order mark and CRLF endings on the first line must both be stripped for the title to
  // read "1. First", while "**bold**" stays in the line as written.
  const auto sections = parseGuide(
      "\xEF\xBB\xBF# 1. First\r\n"
      "A line with **bold** text.\r\n"
      "\n"
      "   Second line, spaces dropped.   \n"
      "# If a step does not work\n"
      "#hash without a space stays text\n");
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].title, "1. First");
  EXPECT_EQ(sections[0].lines, (std::vector<std::string>{"A line with **bold** text.", "Second line, spaces dropped."}));
  EXPECT_EQ(sections[1].title, "If a step does not work");
  // "#hash" lacks the space after "#", so it is a line of the second section, not a title.
  EXPECT_EQ(sections[1].lines, (std::vector<std::string>{"#hash without a space stays text"}));
}

TEST(ParseGuide, NamesTheLineOfEachFault) {
  // Each text pairs with the 1-based line its GuideError must report; a section left without lines
  // is reported at its title (1 and 4), and "\n\n", with no section at all, at its last line (2).
  const std::pair<std::string, std::size_t> faults[] = {
      {"Text first\n# Title\nline\n", 1},
      {"# Title\n# Next\nline\n", 1},
      {"# Title\nline\n#   \nline\n", 3},
      {"# Title\nline\n\n# Empty at the end\n\n", 4},
      {"# Title\nhalf **bold\n", 2},
      {"# Title\nbad \xC3\n", 2},
      {"\n\n", 2},
  };
  for (const auto& [text, line] : faults) {
    try {
      parseGuide(text);
      // Reached only when parseGuide accepted faulty text.
      ADD_FAILURE() << "accepted: " << text;
    } catch (const GuideError& error) {
      EXPECT_EQ(error.line(), line) << text << " -> " << error.what();
    }
  }
}
