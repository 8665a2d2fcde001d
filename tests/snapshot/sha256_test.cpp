// SHA-256 digests against the standard test vectors (FIPS 180-2 and NIST's examples), and the
// hexadecimal text a manifest stores.
#include "snapshot/sha256.hpp"

#include <gtest/gtest.h>

#include <string>

namespace fennick::snapshot {
namespace {

// Hashes texts of known digest and compares the hexadecimal form, then reads such text back into a
// digest and tries malformed variants of it.
TEST(Sha256, StandardVectors) {
  struct Case {
    std::string input;
    const char* digest;
  };
  // The 56-byte input leaves no room in its 64-byte block for the padding byte and the 8-byte
  // length, so the padding spills into a second block.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    // Keeps the million-letter input out of failure messages.
    SCOPED_TRACE(c.input.substr(0, 20));
    EXPECT_EQ(digestHex(sha256(c.input)), c.digest);
  }
}

TEST(Sha256, HexTextReadsBackAndRefusesAnythingElse) {
  const Digest d = sha256("abc");
  EXPECT_EQ(digestFromHex(digestHex(d)), d);
  const std::string good = digestHex(d);
  // Empty, 63 digits, 65 digits, upper case, letters beyond f, and blanks. The digest of "abc"
  // starts with "ba", so "BA" changes nothing but the case.
  for (const std::string& bad : {std::string(), good.substr(1), good + "0", "BA" + good.substr(2),
                                 "zz" + good.substr(2), std::string(64, ' ')}) {
    EXPECT_FALSE(digestFromHex(bad)) << bad;
  }
}

}  // namespace
}  // namespace fennick::snapshot
