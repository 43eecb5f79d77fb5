// The server built from a changed copy of the device contract (lan/tests/contrat_modifie.cmake): at
// most 3 fields a record, 2048 bytes of change body, and a sixth module table. Each bound moves with
// the description, not with a copy kept in the code.
#include <gtest/gtest.h>

#include "korvel/lan/admission.hpp"
#include "korvel/lan/commandes_wifi.hpp"
#include "korvel/lan/routes.hpp"
#include "magasin_dossier.hpp"
#include "outils_test.hpp"

namespace korvel::lan {
namespace {

constexpr std::int64_t T = 1797292800000;

Json upsert(const std::string& table, const std::string& op, Json record) {
  return Json{{"type", "upsert"}, {"table", table}, {"op_uuid", op}, {"record", std::move(record)}};
}

TEST(ContratModifie, BornesEtTablesDeLaDescription) {
  test::DossierDonnees dossier;
  EtatServeurWifi etat = test::etatExemple(T);
  const std::string ben = test::connecter(etat, "ben", T);
  struct Cas {
    const char* nom;
    Json corps;
    int code;
    const char* erreur;  // nullptr: accepted
  } cas[] = {
      {"trois champs",
       upsert("budget_depenses_perso", "o1", {{"id", "a"}, {"libelle", "Pain"}, {"montant", 500}}), 200,
       nullptr},
      {"quatre champs",
       upsert("budget_depenses_perso", "o2",
              {{"id", "b"}, {"libelle", "Pain"}, {"montant", 500}, {"note", ""}}),
       400, "Enregistrement refusé : plus de 3 champs."},
      {"sixième module", upsert("carnet_notes_perso", "o3", {{"id", "c"}}), 200, nullptr},
      {"journal", upsert("journal", "o4", {{"id", "d"}}), 400, "Table « journal » refusée"},
  };
  for (const auto& c : cas) {
    Reponse r = routeMutate(etat, ben, c.corps, T);
    EXPECT_EQ(r.code, c.code) << c.nom << "\n" << r.corps;
    if (c.erreur) {
      EXPECT_TRUE(Json::parse(r.corps)["erreur"].get<std::string>().starts_with(c.erreur))
          << c.nom << r.corps;
    }
  }
  EXPECT_EQ(etat.tables["carnet_notes_perso"].size(), 1u);
}

TEST(ContratModifie, CorpsDeModificationBorneParLaDescription) {
  EXPECT_EQ(limiteCorps("POST", "/api/wifi/mutate"), 2048u);
  EXPECT_EQ(limiteCorps("POST", "/api/wifi/login"), 16384u);

  test::DossierDonnees dossier;
  MagasinEnMemoire magasin{test::fichiersInterface()};
  WifiRuntime rt;
  rt.horloge = [] { return T; };
  auto demarre =
      demarrerServeurWifi(rt, magasin.magasin(), test::portLibre(), test::instantaneExemple(T).dump());
  ASSERT_TRUE(demarre) << demarre.erreur();
  const auto port = Json::parse(demarre.valeur())["port"].get<std::uint16_t>();
  // Only the header is sent: the refusal comes from the declared length alone.
  auto r = test::echanger(port,
                          "POST /api/wifi/mutate HTTP/1.1\r\nContent-Type: application/json\r\n"
                          "Content-Length: 2049\r\n\r\n");
  EXPECT_EQ(r.code, 413) << r.brut;
  EXPECT_EQ(Json::parse(r.corps)["erreur"],
            "Requête trop volumineuse : 2048 octets au plus pour cette route.");
  arreterServeurWifi(rt);
}

}  // namespace
}  // namespace korvel::lan
