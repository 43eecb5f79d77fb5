// The store generated from the real interface build.
#include <gtest/gtest.h>

#include <regex>

#include "contexte_application.hpp"
#include "korvel/magasin_fichiers.hpp"

namespace korvel {
namespace {

// Follows the page's own references into the store, so a file the page needs but the store lacks
// is named in the failure.
TEST(InterfaceEmbarquee, LaPageEtTousSesFichiersSontEmbarques) {
  const MagasinFichiers& magasin = magasinInterface();
  auto index = magasin.lire("/index.html");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->typeMedia, "text/html; charset=utf-8");
  EXPECT_NE(index->octets.find("Chargement de KORVEL Pécule Pro..."), std::string::npos);
  EXPECT_NE(index->octets.find("Content-Security-Policy"), std::string::npos);

  // The "re" delimiter is needed because the pattern itself contains a parenthesis followed by a
  // quote. Only values starting with "/" are captured; other references are not looked up.
  std::regex reference(R"re((?:src|href)="(/[^"]+)")re");
  int references = 0;
  for (std::sregex_iterator it(index->octets.begin(), index->octets.end(), reference), fin; it != fin; ++it) {
    const std::string chemin = (*it)[1];
    EXPECT_TRUE(magasin.lire(chemin)) << chemin << " is referenced by index.html but not embedded";
    ++references;
  }
  // Without a minimum, a pattern that matched nothing would let the loop above pass unnoticed.
  EXPECT_GE(references, 2);
  // Each listed entry must also be found by lookup under its own path.
  for (const auto& e : magasin.entrees()) EXPECT_TRUE(magasin.lire(e.chemin)) << e.chemin;
}

TEST(InterfaceEmbarquee, ConfigurationIntegree) {
  ContexteApplication c = construireContexte(magasinInterface());
  EXPECT_EQ(c.nomProduit, "KORVEL Pécule Pro");
  EXPECT_EQ(c.version, "1.0.1");
  EXPECT_EQ(c.identifiant, "com.korvel.pecule");
  EXPECT_EQ(c.adresseDemarrage(), "korvel://app/index.html");
  // The policy is pinned by its beginning here and by a later part below, not as a whole.
  EXPECT_TRUE(
      c.politiqueSecurite.starts_with("default-src 'self' 'unsafe-inline' 'unsafe-eval' data: blob:; img-src "
                                      "'self' data: blob:; font-src 'self' data:; connect-src 'self' "));
  EXPECT_NE(c.politiqueSecurite.find("ipc: http://ipc.localhost https://ipc.localhost korvel://app "
                                     "http://127.0.0.1:* http://localhost:*;"),
            std::string::npos);

  // The interface build writes the same policy and name from the shared description.
  const std::string html = magasinInterface().lire("/index.html")->octets;
  // The whole policy must stand unaltered in the page's tag; on failure the start of the page is
  // printed.
  EXPECT_NE(html.find("<meta http-equiv=\"Content-Security-Policy\" content=\"" + c.politiqueSecurite + "\""),
            std::string::npos)
      << html.substr(0, 600);
  EXPECT_NE(html.find("<title>" + std::string(c.nomProduit) + "</title>"), std::string::npos);

  // With an empty store, construireContexte must throw instead of returning a context.
  const std::vector<EntreeMagasin> vide;
  EXPECT_THROW(construireContexte(MagasinFichiers{vide}), std::runtime_error);
}

}  // namespace
}  // namespace korvel
