// Reference of the repair of texts in an exchange answer: strings are found first, then each is
// rebuilt from its pieces.
#include "support/json_repair_reference.hpp"

#include <cctype>
#include <vector>

#include "support/json_string_reference.hpp"

namespace fennick::fuzz {
namespace {

// One piece of a string's content: a \uXXXX escape with its unit, another escape, or raw bytes.
struct Piece {
  enum Kind { Unit, OtherEscape, Raw } kind;
  std::string text;
  long unit = 0;
};

std::vector<Piece> piecesOf(std::string_view content) {
  std::vector<Piece> pieces;
  std::size_t i = 0;
  while (i < content.size()) {
    if (content[i] == '\\' && i + 1 < content.size()) {
      bool isUnit = content[i + 1] == 'u' && i + 6 <= content.size();
      for (std::size_t k = 2; isUnit && k < 6; ++k) {
        isUnit = std::isxdigit(static_cast<unsigned char>(content[i + k])) != 0;
      }
      if (isUnit) {
        pieces.push_back({Piece::Unit, std::string(content.substr(i, 6)),
                          std::stol(std::string(content.substr(i + 2, 4)), nullptr, 16)});
        i += 6;
      } else {
        pieces.push_back({Piece::OtherEscape, std::string(content.substr(i, 2))});
        i += 2;
      }
      continue;
    }
    std::size_t end = i;
    while (end < content.size() && !(content[end] == '\\' && end + 1 < content.size())) ++end;
    pieces.push_back({Piece::Raw, std::string(content.substr(i, end - i))});
    i = end;
  }
  return pieces;
}

std::string repairContent(std::string_view content) {
  const std::vector<Piece> pieces = piecesOf(content);
  auto high = [](const Piece& p) {
    return p.kind == Piece::Unit && p.unit >= 0xD800 && p.unit <= 0xDBFF;
  };
  auto low = [](const Piece& p) {
    return p.kind == Piece::Unit && p.unit >= 0xDC00 && p.unit <= 0xDFFF;
  };
  std::string out;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const Piece& p = pieces[k];
    if (p.kind == Piece::Raw) {
      out += replaceInvalidUtf8(p.text);
    } else if (high(p) && k + 1 < pieces.size() && low(pieces[k + 1])) {
      out += p.text + pieces[k + 1].text;
      ++k;
    } else if (high(p) || low(p)) {
      out += "\\ufffd";
    } else {
      out += p.text;
    }
  }
  return out;
}

}  // namespace

std::string referenceRepair(std::string_view body) {
  std::string out;
  std::size_t i = 0;
  while (i < body.size()) {
    if (body[i] != '"') {
      out += body[i++];
      continue;
    }
    // A string: up to the next quote that no backslash escapes, or the end of the body.
    std::size_t end = i + 1;
    while (end < body.size() && body[end] != '"') end += body[end] == '\\' ? 2 : 1;
    end = std::min(end, body.size());
    out += '"';
    out += repairContent(body.substr(i + 1, end - i - 1));
    if (end < body.size()) out += '"';
    i = end + 1;
  }
  return out;
}

}  // namespace fennick::fuzz
