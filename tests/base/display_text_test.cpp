// Texts from outside made safe for a terminal: control characters, invisible characters that
// reorder or hide text, and bytes that are not UTF-8 all become visible escapes.
#include "base/display_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace fennick {
namespace {

TEST(DisplayText, TerminalSafeEscapesEverythingThatIsNotPlainText) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"BTC-USDT-SWAP", "BTC-USDT-SWAP"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // letters and signs stay
      {"\x1b]0;title\x07\x1b[2J", "\\x1b]0;title\\x07\\x1b[2J"},
      {"a\nb\tc\rd\x7f", "a\\nb\\tc\\rd\\x7f"},
      {"\xc2\x85\xc2\x9b", "\\u0085\\u009b"},
      {"\xff", "\\xff"},
      // Bidirectional embeddings, overrides, isolates and marks.
      {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae",
       "\\u202a\\u202b\\u202c\\u202d\\u202e"},
      {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "\\u2066\\u2067\\u2068\\u2069"},
      {"\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\u200e\\u200f\\u061c"},
      // Zero-width characters, separators and the byte order mark.
      {"\xe2\x80\x8b\xe2\x80\x8c\xe2\x80\x8d\xe2\x81\xa0\xef\xbb\xbf",
       "\\u200b\\u200c\\u200d\\u2060\\ufeff"},
      {"\xe2\x80\xa8\xe2\x80\xa9", "\\u2028\\u2029"},
      // Neighbours of those ranges are ordinary text.
      {"\xe2\x80\x90\xe2\x80\xaf\xe2\x81\x9f", "\xe2\x80\x90\xe2\x80\xaf\xe2\x81\x9f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(terminalSafe(c.in), c.out);
  }
}

TEST(DisplayText, TerminalSafeLinesKeepsTheLineFeedsBetweenLines) {
  EXPECT_EQ(terminalSafeLines("one \x1b[2J\ntwo\n"), "one \\x1b[2J\ntwo\n");
  EXPECT_EQ(terminalSafeLines("no end\t"), "no end\\t");
  EXPECT_EQ(terminalSafeLines(""), "");
}

}  // namespace
}  // namespace fennick
