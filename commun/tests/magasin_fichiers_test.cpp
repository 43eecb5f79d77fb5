/*
 * Checks the media type table and the compressed store with data built in memory. The store tests
 * compress a known text with Brotli, describe it in hand-made entries and read it back through
 * lire. One covers intact data and unknown paths, the other a wrong recorded size and a cut
 * stream. Entries only point to the compressed strings, which must therefore outlive every read.
 */
#include "korvel/magasin_fichiers.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel {
namespace {

// taille starts as the capacity of out and ends as the compressed length, so the resize drops the
// unused tail.
std::string compresser(const std::string& s) {
  std::size_t taille = BrotliEncoderMaxCompressedSize(s.size()) + 16;
  std::string out(taille, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, s.size(),
                                    reinterpret_cast<const std::uint8_t*>(s.data()), &taille,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(taille);
  return out;
}

TEST(TypeMedia, SelonLaTerminaison) {
  struct Cas {
    const char* chemin;
    const char* type;
  } cas[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/INDEX.HTML", "text/html; charset=utf-8"},
      {"/assets/index-abc.js", "application/javascript; charset=utf-8"},
      {"/x.mjs", "application/javascript; charset=utf-8"},
      {"/assets/index.css", "text/css; charset=utf-8"},
      {"/icones/equipe.svg", "image/svg+xml"},
      {"/icon-192.png", "image/png"},
      {"/medias/logos/a.JPG", "image/jpeg"},
      {"/medias/logos/a.jpeg", "image/jpeg"},
      {"/manifest.json", "application/json; charset=utf-8"},
      {"/f.woff2", "font/woff2"},
      {"/favicon.ico", "image/x-icon"},
      {"/f.ttf", "application/octet-stream"},
      {"/sans-extension", "application/octet-stream"},
      {"js", "application/octet-stream"},  // shorter than 3 bytes
      {".js", "application/javascript; charset=utf-8"},
      {"/a.html.gz", "application/octet-stream"},
  };
  // The path is added to the failure message to show which row of the table broke.
  for (const auto& c : cas) EXPECT_EQ(typeMediaSelonChemin(c.chemin), c.type) << c.chemin;
}

TEST(MagasinFichiers, DecompresseEtTrouveParCheminAbsolu) {
  const std::string index = "<!doctype html><html><head></head><body>é</body></html>";
  // The explicit length of 7 is needed because the first byte is zero: built from the bare
  // literal, the string would be empty.
  const std::string binaire("\x00\x01\xff\x89PNG", 7);
  const std::string ci = compresser(index), cb = compresser(binaire);
  // Listed in path order for the binary search: "/ic" sorts before "/in".
  const std::vector<EntreeMagasin> entrees{
      {"/icon.png", reinterpret_cast<const unsigned char*>(cb.data()), cb.size(), binaire.size()},
      {"/index.html", reinterpret_cast<const unsigned char*>(ci.data()), ci.size(), index.size()},
  };
  MagasinFichiers magasin{entrees};

  auto page = magasin.lire("/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->octets, index);
  EXPECT_EQ(page->typeMedia, "text/html; charset=utf-8");
  auto icone = magasin.lire("/icon.png");
  ASSERT_TRUE(icone);
  EXPECT_EQ(icone->octets, binaire);
  EXPECT_EQ(icone->typeMedia, "image/png");

  EXPECT_FALSE(magasin.lire("index.html"));  // keys are absolute
  EXPECT_FALSE(magasin.lire("/absent.js"));
}

TEST(MagasinFichiers, DonneesAltereesNeSontPasServies) {
  const std::string texte = "contenu du fichier";
  std::string c = compresser(texte);
  // The text has 18 bytes but 19 are recorded, so decompression succeeds and the size comparison
  // alone refuses the file.
  const std::vector<EntreeMagasin> tailleFausse{
      {"/a.txt", reinterpret_cast<const unsigned char*>(c.data()), c.size(), texte.size() + 1}};
  EXPECT_FALSE(MagasinFichiers{tailleFausse}.lire("/a.txt"));
  // Half a stream never reaches its end marker, so here the decoder itself fails although the
  // recorded size is right.
  c.resize(c.size() / 2);
  const std::vector<EntreeMagasin> tronque{
      {"/a.txt", reinterpret_cast<const unsigned char*>(c.data()), c.size(), texte.size()}};
  EXPECT_FALSE(MagasinFichiers{tronque}.lire("/a.txt"));
}

}  // namespace
}  // namespace korvel
