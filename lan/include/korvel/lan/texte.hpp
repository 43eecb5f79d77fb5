#pragma once
// Text helpers of the local-network server: UTF-8 with replacement, Unicode white space, lower- and
// upper-casing, constant-time equality. Pure functions; no allocation beyond their results.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel::lan {

// Decodes bytes as UTF-8, replacing each maximal invalid subsequence by U+FFFD (the same result as
// Rust's String::from_utf8_lossy and WHATWG's decoder).
std::string utf8AvecRemplacement(std::string_view octets);

// Unicode White_Space property (U+0009–U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000–U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000).
bool estEspaceUnicode(char32_t c);

// Removes Unicode white space at both ends of a valid UTF-8 text.
std::string_view rogner(std::string_view texte);

// Lower-casing of a valid UTF-8 text: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic capitals
// (every letter an identifier is likely to hold); other characters are kept.
std::string minuscules(std::string_view texte);

// Upper-casing for the request method: ASCII letters, plus the four non-ASCII characters whose
// Unicode upper case is made of ASCII letters (ı → I, ſ → S, ﬅ and ﬆ → ST). Every other character is
// kept, which is enough for routing: it can never match an ASCII method name.
std::string majusculesMethode(std::string_view texte);

// The first n Unicode scalar values of a valid UTF-8 text.
std::string premiersCaracteres(std::string_view texte, std::size_t n);

// Equality that looks at every byte whatever the first difference (lengths are not secret).
bool egauxTempsConstant(std::string_view a, std::string_view b);

// Next scalar value of a valid UTF-8 text starting at i; i moves past it.
char32_t lireScalaire(std::string_view texte, std::size_t& i);
void ajouterUtf8(std::string& sortie, char32_t c);

}  // namespace korvel::lan
