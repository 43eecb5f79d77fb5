/*
 * Handles UTF-8 text without a locale: repair of broken input, trimming, case changes, truncation
 * by character and comparison of secrets. Only utf8AvecRemplacement validates; the functions built
 * on lireScalaire decode what they are given and expect valid UTF-8, so untrusted bytes should go
 * through the repair first. The case functions cover chosen ranges and leave other characters as
 * they are.
 */
#include "korvel/lan/texte.hpp"

namespace korvel::lan {

namespace {

constexpr std::string_view kRemplacement = "\xEF\xBF\xBD";

// Continuation bytes have the form 10xxxxxx.
bool suite(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// Valid input comes back unchanged. The bytes 41 E2 82 41 give "A", one replacement character,
// "A": the broken E2 82 counts once and the final 41 is kept. The result can outgrow the reserved
// size, since one bad byte becomes three.
std::string utf8AvecRemplacement(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // Length of the sequence and the allowed range of its second byte (Unicode Table 3-7).
    std::size_t longueur = 0;
    unsigned char bas = 0x80, haut = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) {
      longueur = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      longueur = 3;
      // After E0 a lower second byte would be an overlong form; after ED a higher one would encode
      // a surrogate (D800 to DFFF).
      if (c == 0xE0) bas = 0xA0;
      if (c == 0xED) haut = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      longueur = 4;
      // Likewise F0 needs at least 90 to avoid overlong forms, and F4 at most 8F to stay within
      // 10FFFF.
      if (c == 0xF0) bas = 0x90;
      if (c == 0xF4) haut = 0x8F;
    } else {
      out += kRemplacement;
      ++i;
      continue;
    }
    // Take the longest valid prefix; a broken sequence is replaced once as a whole (maximal subpart).
    std::size_t j = 1;
    bool valide = true;
    while (j < longueur) {
      if (i + j >= n) {
        valide = false;
        break;
      }
      const auto d = static_cast<unsigned char>(s[i + j]);
      const bool ok = (j == 1) ? (d >= bas && d <= haut) : suite(d);
      if (!ok) {
        valide = false;
        break;
      }
      ++j;
    }
    if (valide) {
      out.append(s.substr(i, longueur));
    } else {
      out += kRemplacement;
    }
    // j stops before the offending byte, which is then read again as a possible start. It is at
    // least 1, so the loop always advances.
    i += j;
  }
  return out;
}

bool estEspaceUnicode(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Needs i < s.size() and moves i past the character read. E2 82 AC gives (2 << 12) | (2 << 6) |
// 0x2C = 0x20AC and adds 3. Missing bytes at the end count as 0, and i may then pass s.size().
char32_t lireScalaire(std::string_view s, std::size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  auto octet = [&](std::size_t k) -> char32_t {
    return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) & 0x3F : 0;
  };
  if (c < 0x80) {
    i += 1;
    return c;
  }
  if (c < 0xE0) {
    char32_t r = ((c & 0x1F) << 6) | octet(1);
    i += 2;
    return r;
  }
  if (c < 0xF0) {
    char32_t r = ((c & 0x0F) << 12) | (octet(1) << 6) | octet(2);
    i += 3;
    return r;
  }
  char32_t r = ((c & 0x07) << 18) | (octet(1) << 12) | (octet(2) << 6) | octet(3);
  i += 4;
  return r;
}

// Inverse of lireScalaire: 0x20AC becomes E2 82 AC. The value is not checked, so surrogates would
// be encoded too.
void ajouterUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Returns a view into s, without a copy, so the text behind s must outlive the result.
std::string_view rogner(std::string_view s) {
  std::size_t debut = 0;
  while (debut < s.size()) {
    std::size_t j = debut;
    if (!estEspaceUnicode(lireScalaire(s, j))) break;
    debut = j;
  }
  std::size_t fin = s.size();
  while (fin > debut) {
    // Going backwards, the last byte may be in the middle of a character: for a final no-break
    // space, C2 A0, k moves from A0 back to C2 before decoding.
    std::size_t k = fin - 1;
    while (k > debut && suite(static_cast<unsigned char>(s[k]))) --k;
    std::size_t j = k;
    if (!estEspaceUnicode(lireScalaire(s, j))) break;
    fin = k;
  }
  return s.substr(debut, fin - debut);
}

namespace {

char32_t minuscule(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0x80) return c;
  // 0xD7 is the multiplication sign; adding 32 would turn it into the division sign.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  if (c >= 0x100 && c <= 0x137 && c % 2 == 0) return c + 1;
  if (c == 0x130) return 'i';
  // Parity flips in this range: capitals are odd here, so 0x139 becomes 0x13A.
  if (c >= 0x139 && c <= 0x148 && c % 2 == 1) return c + 1;
  if (c >= 0x14A && c <= 0x177 && c % 2 == 0) return c + 1;
  if (c == 0x178) return 0xFF;
  if (c >= 0x179 && c <= 0x17E && c % 2 == 1) return c + 1;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 37;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 63;
  // 0x3A2 is an unassigned gap in the Greek capitals.
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x460 && c <= 0x4FF && c % 2 == 0 && !(c >= 0x482 && c <= 0x489)) return c + 1;
  return c;
}

}  // namespace

std::string minuscules(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = lireScalaire(s, i);
    if (c == 0x130) {  // İ lower-cases to i followed by a combining dot above
      out += "i\xCC\x87";
      continue;
    }
    ajouterUtf8(out, minuscule(c));
  }
  return out;
}

// Only a to z and the few characters below whose capitals are ASCII letters change; the rest is
// copied byte for byte, so "é" stays "é".
std::string majusculesMethode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t debut = i;
    char32_t c = lireScalaire(s, i);
    if (c >= 'a' && c <= 'z') {
      out.push_back(static_cast<char>(c - 32));
    } else if (c == 0x131) {
      out.push_back('I');
    } else if (c == 0x17F) {
      out.push_back('S');
    } else if (c == 0xFB05 || c == 0xFB06) {
      out += "ST";
    } else {
      out.append(s.substr(debut, i - debut));
    }
  }
  return out;
}

// n counts characters, not bytes: the first 2 of "été" are "ét", 3 bytes. A shorter text comes
// back whole.
std::string premiersCaracteres(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < s.size(); ++k) lireScalaire(s, i);
  // A truncated last sequence can leave i beyond the end.
  return std::string(s.substr(0, std::min(i, s.size())));
}

// Differences are accumulated over the full length rather than stopping at the first one, and
// volatile keeps the compiler from shortening the loop. Lengths are compared openly, which reveals
// nothing for digests of fixed size.
bool egauxTempsConstant(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  volatile unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    difference = difference | static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace korvel::lan
