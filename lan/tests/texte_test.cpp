// Pure helpers: UTF-8 replacement, trimming, casing, SHA-256, ISO instants, folder names.
#include "korvel/lan/texte.hpp"

#include <gtest/gtest.h>

#include "korvel/lan/fichier_etat.hpp"
#include "korvel/lan/sessions.hpp"
#include "korvel/lan/sha256.hpp"

namespace korvel::lan {
namespace {

// Each maximal valid prefix of a broken sequence becomes one U+FFFD (EF BF BD), not each byte. E2
// 82 before z could still have begun a character, so the pair gives one. ED A0 80 gives three,
// because A0 can never follow ED and each byte then fails alone. The NUL row passes a length of 3
// since a plain literal would stop at the zero.
TEST(Utf8, RemplacementDesSequencesInvalides) {
  struct Cas {
    const char* nom;
    std::string entree, attendu;
  } cas[] = {
      {"ascii", "abc", "abc"},
      {"valide multi-octets", "é€😀", "é€😀"},
      {"octet isolé de suite", "a\x80z", "a\xEF\xBF\xBDz"},
      {"tête seule en fin", "a\xC3", "a\xEF\xBF\xBD"},
      {"sous-partie maximale tronquée", "\xE2\x82z", "\xEF\xBF\xBDz"},
      {"surrogate refusé", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"forme trop longue", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"au-delà de U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"NUL conservé", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cas) EXPECT_EQ(utf8AvecRemplacement(c.entree), c.attendu) << c.nom;
}

TEST(Texte, RognerLesEspacesUnicode) {
  EXPECT_EQ(rogner("  abc \t\r\n"), "abc");
  // The literals are split because a, b and c are hex digits, which the \xA0 escape would
  // otherwise swallow.
  EXPECT_EQ(rogner("\xC2\xA0"
                   "abc"
                   "\xE3\x80\x80"),
            "abc");  // NBSP, ideographic space
  EXPECT_EQ(rogner("a b"), "a b");
  EXPECT_EQ(rogner("   "), "");
  EXPECT_EQ(rogner(""), "");
}

TEST(Texte, Minuscules) {
  EXPECT_EQ(minuscules("AWA Diallo"), "awa diallo");
  EXPECT_EQ(minuscules("ÉLODIE"), "élodie");
  EXPECT_EQ(minuscules("ŒUVRE"), "œuvre");
  EXPECT_EQ(minuscules("ΑΒΓ"), "αβγ");
  EXPECT_EQ(minuscules("ДОМ"), "дом");
  // Lowercasing can lengthen the text: this one scalar becomes i plus a combining dot, so 2 bytes
  // turn into 3.
  EXPECT_EQ(minuscules("İ"), "i\xCC\x87");
}

TEST(Texte, MajusculesDeMethode) {
  EXPECT_EQ(majusculesMethode("get"), "GET");
  EXPECT_EQ(majusculesMethode("optıons"), "OPTIONS");      // dotless i upper-cases to I
  EXPECT_EQ(majusculesMethode("poſt"), "POST");            // long s upper-cases to S
  EXPECT_EQ(majusculesMethode("po\xEF\xAC\x85"), "POST");  // ligature st
  // An accented letter stays as it is; the letters changed in these cases are those whose capitals
  // are ASCII.
  EXPECT_EQ(majusculesMethode("gét"), "GéT");
}

TEST(Texte, PremiersCaracteresCompteLesScalaires) {
  // The limit counts scalars, not bytes: 2 keeps 4 bytes here and never splits an é.
  EXPECT_EQ(premiersCaracteres("ééé", 2), "éé");
  EXPECT_EQ(premiersCaracteres("ab", 80), "ab");
  EXPECT_EQ(premiersCaracteres(std::string(100, 'x'), 80).size(), 80u);
}

TEST(Texte, EgaliteTempsConstant) {
  EXPECT_TRUE(egauxTempsConstant("abc", "abc"));
  EXPECT_FALSE(egauxTempsConstant("abc", "abd"));
  EXPECT_FALSE(egauxTempsConstant("abc", "abcd"));
  EXPECT_TRUE(egauxTempsConstant("", ""));
}

TEST(Sha256, VecteursFips) {
  EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(sha256Hex(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // 55 bytes plus the 0x80 marker and the 8-byte length fill one 64-byte block exactly; 56 spills
  // into a second.
  EXPECT_EQ(sha256Hex(std::string(55, 'a')).size(), 64u);  // padding edge: 55, 56, 64 bytes
  EXPECT_EQ(sha256Hex(std::string(56, 'a')),
            "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
  EXPECT_EQ(sha256Hex(std::string(64, 'a')),
            "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
}

TEST(Sessions, HorodatageIso) {
  EXPECT_EQ(horodatageIso(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(horodatageIso(951782400123), "2000-02-29T00:00:00.123Z");
  // The offset is 1 h (3600000) + 2 min (120000) + 3 s (3000) + 4 ms, so each field has a distinct
  // value and needs zero padding.
  EXPECT_EQ(horodatageIso(1797292800000 + 3723004), "2026-12-15T01:02:03.004Z");
  EXPECT_EQ(horodatageIso(4102444799999), "2099-12-31T23:59:59.999Z");
  EXPECT_EQ(horodatageIso(1700000000000).size(), 24u);
}

TEST(Sessions, JetonsDe64ChiffresHexadecimauxDifferents) {
  auto a = nouveauJetonWifi(), b = nouveauJetonWifi();
  // ASSERT rather than EXPECT, so the test stops before valeur() is read from a failed result.
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a.valeur().size(), 64u);
  EXPECT_EQ(a.valeur().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a.valeur(), b.valeur());
}

// The expected values imply an order: outer spaces go first, then outer dots, and only then does a
// remaining ".." or an empty name select the fallback. So "..nom.." passes while "a..b" does not,
// and " . a" keeps the space that followed its dot.
TEST(FichierEtat, NomDossierSur) {
  struct Cas {
    const char* entree;
    const char* attendu;
  } cas[] = {
      {"com.korvel.pecule", "com.korvel.pecule"},
      {"Pécule Pro", "P_cule Pro"},
      {"a/b\\c", "a_b_c"},
      {"  ..nom..  ", "nom"},
      {"..", "repli"},
      {"a..b", "repli"},
      {"", "repli"},
      {"...", "repli"},
      {" . a", " a"},
  };
  for (const auto& c : cas) EXPECT_EQ(nomDossierSur(c.entree, "repli"), c.attendu) << c.entree;
}

}  // namespace
}  // namespace korvel::lan
