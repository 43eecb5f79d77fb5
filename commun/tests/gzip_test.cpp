/*
 * Checks gzip bodies by inflating them again and comparing the text, for joined heads and tails,
 * whole bodies and stored copies. A body that zlib rejects reads back as nothing, which equals no
 * expected string.
 */
#include "korvel/gzip.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "degzip_test.hpp"

namespace korvel {
namespace {

using test::degzip;

// Repetitive text that compresses well; the comma left after the last record does not matter, as
// nothing parses it.
std::string json(std::size_t fiches) {
  std::string s = "[";
  for (std::size_t i = 0; i < fiches; ++i)
    s += "{\"id\":\"r" + std::to_string(i) + "\",\"libelle\":\"Dépense n° " + std::to_string(i) + "\"},";
  return s + "]";
}

TEST(Gzip, TeteEtSuiteJointesDonnentExactementLeTout) {
  struct Cas {
    const char* nom;
    std::string tete, suite;
  } cas[] = {
      {"tête et suite", "{\"compte\":{\"id\":\"c1\"}", json(3000)},
      {"sans tête", "", json(10)},
      {"suite vide", "{\"compte\":1}", ""},
      {"tout vide", "", ""},
      {"octets quelconques", std::string("\x00\xff\x1f\x8b", 4), std::string(70000, '\0') + "fin"},
  };
  for (const auto& c : cas) {
    const DeflateFinal suite = deflaterFinal(c.suite, 6);
    EXPECT_EQ(degzip(gzipJoint(c.tete, suite, 6)), c.tete + c.suite) << c.nom;
    // The tail compressed once serves every head.
    EXPECT_EQ(degzip(gzipJoint("autre tête", suite, 1)), "autre tête" + c.suite) << c.nom;
  }
  const std::string texte = json(500);
  const std::string gz = compresserGzip(texte, 9);
  EXPECT_EQ(degzip(gz), texte);
  EXPECT_LT(gz.size() * 4, texte.size());
}

TEST(Gzip, CopieGardeeSeulementQuandElleAllege) {
  // Also proves that the copy was kept, since an empty string does not inflate.
  EXPECT_EQ(degzip(copieGzip(json(50), 9)), json(50));
  std::string alea;
  std::uint32_t x = 12345;
  for (int i = 0; i < 4096; ++i) {
    // Unsigned wrap-around keeps the sequence the same on each run; the top byte is taken because
    // the low bits of such a generator repeat quickly.
    x = x * 1103515245 + 12345;
    alea.push_back(static_cast<char>(x >> 24));
  }
  EXPECT_EQ(copieGzip(alea, 9), "");  // an image or a font already compressed
  EXPECT_EQ(copieGzip("", 9), "");
}

}  // namespace
}  // namespace korvel
