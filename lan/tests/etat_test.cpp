// The state file: round trip, no token in the clear, owner-only, pending changes given back, no folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "korvel/lan/commandes_wifi.hpp"
#include "korvel/lan/fichier_etat.hpp"
#include "korvel/lan/reponse.hpp"
#include "korvel/lan/routes.hpp"
#include "outils_test.hpp"

namespace korvel::lan {
namespace {

// The tests pass this instant, or an offset from it, wherever a clock value in milliseconds is
// asked for, so expiry checks do not depend on the day they run.
constexpr std::int64_t T = 1797292800000;

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison and not as an exception. Binary mode keeps the bytes exactly as stored.
std::string lireFichier(const std::string& chemin) {
  std::ifstream in(chemin, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(FichierEtat, CheminSelonXdgEtHome) {
  test::DossierDonnees dossier;
  EXPECT_EQ(fichierEtatWifi("com.korvel.pecule"),
            dossier.chemin() + "/KORVEL/com.korvel.pecule/wifi_state.json");
  EXPECT_EQ(fichierEtatWifi("a..b"), dossier.chemin() + "/KORVEL/com.korvel.app/wifi_state.json");
  EXPECT_EQ(fichierEtatWifi("../x"), dossier.chemin() + "/KORVEL/_x/wifi_state.json");
  test::SansDossierDonnees restaure;  // puts HOME back afterwards
  // Not absolute: ignored, as the XDG rules say.
  test::systeme::definirVariable(test::systeme::kVariableDonnees, "relatif");
  test::systeme::definirVariable(test::systeme::kVariablePersonnelle, "/home/test");
  EXPECT_EQ(fichierEtatWifi("id"), "/home/test/.local/share/KORVEL/id/wifi_state.json");
}

TEST(FichierEtat, SansDossierDeDonneesRienNEstEcritNiLu) {
  test::SansDossierDonnees sans;
  EXPECT_FALSE(fichierEtatWifi("com.korvel.pecule"));
  EtatServeurWifi etat = test::etatExemple(T);
  // connecter throws when the login is refused, so getting past this line already shows that login
  // works without a data folder.
  const std::string jeton = test::connecter(etat, "awa", T);  // works normally
  EXPECT_TRUE(sauverEtat(etat));                              // nothing to write is not a failure
  EtatServeurWifi neuf = test::etatExemple(T);
  // With no path to read, loading leaves the fresh state as it was. The session made above lives
  // only in etat, which is why etat still answers its token below.
  chargerEtat(neuf, T);
  EXPECT_TRUE(neuf.sessions.empty());
  EXPECT_EQ(routeSnapshot(etat, jeton, T).code, 200);
}

TEST(FichierEtat, AllerRetourSansJetonEnClairEtPrive) {
  test::DossierDonnees dossier;
  EtatServeurWifi etat = test::etatExemple(T);
  const std::string jeton = test::connecter(etat, "ben", T);
  const std::string revoque = test::connecter(etat, "awa", T);
  routeLogout(etat, revoque);
  ASSERT_EQ(routeMutate(etat, jeton,
                        {{"type", "upsert"},
                         {"table", "epargne_reserves_perso"},
                         {"op_uuid", "op-1"},
                         {"record", {{"id", "e1"}}}},
                        T)
                .code,
            200);
  const std::string chemin = *fichierEtatWifi(etat.identifiant_paquet);
  const std::string contenu = lireFichier(chemin);
  EXPECT_EQ(contenu.find(jeton), std::string::npos) << "token in the clear";
  EXPECT_NE(contenu.find(etat.sessions[0].jeton_sha256), std::string::npos);
  if (test::systeme::kModesPosix) {
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(chemin).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
  }
  // No temporary file left beside it and its log.
  std::set<std::string> fichiers;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(chemin).parent_path()))
    fichiers.insert(e.path().filename().string());
  EXPECT_EQ(fichiers, (std::set<std::string>{"wifi_state.journal", "wifi_state.json"}));

  // Next start: snapshot first, then the file.
  EtatServeurWifi apres = test::etatExemple(T);
  chargerEtat(apres, T + 1000);
  ASSERT_EQ(apres.sessions.size(), 1u);  // the revoked one is dropped
  EXPECT_TRUE(apres.sessions[0].token.empty());
  EXPECT_EQ(apres.revision, etat.revision);
  EXPECT_EQ(apres.applied_op_uuids, etat.applied_op_uuids);
  EXPECT_EQ(apres.applied_op_ms, etat.applied_op_ms);  // their age goes on counting from when applied
  // The reloaded session is verifiable with its token…
  EXPECT_EQ(routeSnapshot(apres, jeton, T + 2000).code, 200);
  // …the pending change is given back and replayed on the tables…
  ASSERT_EQ(apres.mutations.size(), 1u);
  EXPECT_EQ(apres.mutations[0]["op_uuid"], "op-1");
  EXPECT_EQ(apres.tables["epargne_reserves_perso"][0]["id"], "e1");
  // …a repeated change stays idempotent…
  EXPECT_NE(routeMutate(apres, jeton,
                        {{"type", "upsert"},
                         {"table", "epargne_reserves_perso"},
                         {"op_uuid", "op-1"},
                         {"record", {{"id", "e1"}}}},
                        T + 2000)
                .corps.find("idempotent"),
            std::string::npos);
  // …the status shows it by its digest, and the owner can revoke it with that value.
  Json statut = statutWifi(apres, true, T + 2000);
  ASSERT_EQ(statut["sessions"].size(), 1u);
  EXPECT_EQ(statut["sessions"][0]["token"], apres.sessions[0].jeton_sha256);
  revoquerSessions(apres, statut["sessions"][0]["token"].get<std::string>(), true);
  EXPECT_EQ(routeSnapshot(apres, jeton, T + 2000).code, 401);
}

TEST(FichierEtat, ConfirmationSauveEtNeRendPlusLesChangementsTires) {
  test::DossierDonnees dossier;
  EtatServeurWifi etat = test::etatExemple(T);
  const std::string jeton = test::connecter(etat, "ben", T);
  routeMutate(etat, jeton,
              {{"type", "delete"}, {"table", "budget_depenses_perso"}, {"op_uuid", "d1"}, {"id", "r1"}}, T);
  // Pulling returns the pending changes with an "accuse" object, but does not drop them. They
  // leave the state only once confirmerMutations gets that object back with the op_uuids that were
  // handled.
  Json tirage = tirerMutations(etat, T);
  EXPECT_EQ(tirage["mutations"].size(), 1u);
  {
    // Pulled, not confirmed: a restart hands it over again.
    EtatServeurWifi avant = test::etatExemple(T);
    chargerEtat(avant, T);
    EXPECT_EQ(avant.mutations.size(), 1u);
  }
  Json accuse = tirage["accuse"];
  accuse["op_uuids"] = {"d1"};
  ASSERT_TRUE(confirmerMutations(etat, accuse, T));
  EtatServeurWifi apres = test::etatExemple(T);
  chargerEtat(apres, T);
  EXPECT_TRUE(apres.mutations.empty());
  // The confirmed change was the deletion of r1. The fresh snapshot still holds r1, and a count of
  // 1 shows that the deletion is not replayed over it.
  EXPECT_EQ(apres.tables["budget_depenses_perso"].size(), 1u);  // the snapshot's data stands
}

TEST(FichierEtat, ComptesEtInvitationsModifiesSurviventAuRedemarrage) {
  test::DossierDonnees dossier;
  EtatServeurWifi etat = test::etatExemple(T);
  // omar is the sample account marked as a first access, so the login also carries an invitation
  // code and the new salt and hashes that replace the old ones.
  ASSERT_EQ(routeLogin(etat,
                       {{"identifiant", "omar"},
                        {"pin_hash_hex", "pin-omar"},
                        {"nouveau_sel_hex", "s"},
                        {"nouveau_pin_hash_hex", "p"},
                        {"nouveau_mdp_hash_hex", "m"},
                        {"code_invite", "INV-ACTIVE"}},
                       T)
                .code,
            200);
  EtatServeurWifi apres = test::etatExemple(T);  // the owner's old copy
  chargerEtat(apres, T);
  EXPECT_TRUE(apres.comptes_modifies);
  // The snapshot applied just before says "pin-omar". Reading "p" shows that the accounts in the
  // file win over the older copy.
  EXPECT_EQ(apres.comptes[3]["pin_hash_hex"], "p");
  EXPECT_TRUE(apres.invitations_modifiees);
  EXPECT_EQ(apres.invitations[0]["statut"], "consommee");
  Json tirage = tirerMutations(apres, T);
  // The pull sends the accounts in snapshot order, so index 3 is still omar, whose premier_acces
  // was true in the snapshot.
  EXPECT_EQ(tirage["comptes_maj"][3]["premier_acces"], false);
}

// The owner changed the accounts while a first access waited in the file: at the next start only that
// first access is taken from the file; a deactivation, a removal, a new PIN the owner gave stay.
TEST(FichierEtat, PremierAccesEnAttenteFusionneDansLesComptesDuProprietaire) {
  test::DossierDonnees dossier;
  EtatServeurWifi etat = test::etatExemple(T);
  ASSERT_EQ(routeLogin(etat,
                       {{"identifiant", "omar"},
                        {"pin_hash_hex", "pin-omar"},
                        {"nouveau_sel_hex", "s"},
                        {"nouveau_pin_hash_hex", "p"},
                        {"nouveau_mdp_hash_hex", "m"}},
                       T)
                .code,
            200);
  Json proprietaire = test::instantaneExemple(T);
  Json& comptes = proprietaire["comptes"];
  comptes[3]["actif"] = false;  // omar deactivated since
  comptes[3]["role"] = "lecteur";
  comptes[1]["pin_hash_hex"] = "pin-ben-2";  // ben's PIN changed by the owner
  comptes.erase(0);                          // awa removed
  EtatServeurWifi apres;
  appliquerInstantane(apres, proprietaire);
  chargerEtat(apres, T);
  ASSERT_EQ(apres.comptes.size(), 4u);
  const Json& omar = apres.comptes[2];
  EXPECT_EQ(omar["identifiant"], "omar");
  EXPECT_EQ(omar["actif"], false);
  EXPECT_EQ(omar["role"], "lecteur");
  EXPECT_EQ(omar["premier_acces"], false);
  EXPECT_EQ(omar["sel_hex"], "s");
  EXPECT_EQ(omar["pin_hash_hex"], "p");
  EXPECT_EQ(omar["mot_de_passe_hash_hex"], "m");
  EXPECT_EQ(apres.comptes[0]["pin_hash_hex"], "pin-ben-2");
  EXPECT_TRUE(apres.comptes_modifies);  // still handed to the owner at the next pull
  EXPECT_EQ(Json::parse(routeSalt(apres, "identifiant=omar").corps)["erreur"],
            "Ce compte a été révoqué par le Propriétaire.");
}

TEST(FichierEtat, ChargementFiltre) {
  EtatServeurWifi etat;
  etat.revision = 50;
  // A SHA-256 digest in hexadecimal has 64 characters. This one passes the format check, so the
  // sessions that use it are judged on their other fields.
  const std::string h(64, 'b');
  // Only the first session may survive. The others expire exactly at T, which already counts as
  // expired, are revoked, have a negative expiry, or carry a digest of the wrong length. The
  // number 3 among the identifiers is dropped without losing its neighbours.
  chargerEtatDepuisTexte(etat,
                         Json{{"revision", 40},
                              {"applied_op_uuids", {"a", 3, "b"}},
                              {"sessions",
                               {{{"jeton_sha256", h}, {"expire_le_ms", T + 1}, {"compte_id", "c"}},
                                {{"jeton_sha256", h}, {"expire_le_ms", T}},
                                {{"jeton_sha256", h}, {"expire_le_ms", T + 1}, {"revoquee", true}},
                                {{"jeton_sha256", h}, {"expire_le_ms", -1}},
                                {{"jeton_sha256", "court"}, {"expire_le_ms", T + 1}}}}}
                             .dump(),
                         T);
  EXPECT_EQ(etat.revision, 50u);  // only raised
  EXPECT_EQ(etat.applied_op_uuids, (std::deque<std::string>{"a", "b"}));
  ASSERT_EQ(etat.sessions.size(), 1u);
  EXPECT_EQ(etat.sessions[0].compte_id, "c");
  chargerEtatDepuisTexte(etat, Json{{"revision", 60}}.dump(), T);
  EXPECT_EQ(etat.revision, 60u);
  EXPECT_EQ(etat.sessions.size(), 1u);  // absent key: unchanged
  // Text that does not parse changes nothing: the revision stays at the 60 set just before.
  chargerEtatDepuisTexte(etat, "pas du json", T);
  EXPECT_EQ(etat.revision, 60u);
}

TEST(FichierEtat, FichierIllisibleMisDeCoteEtSignale) {
  // The brackets balance, so this is well-formed JSON, and only its 300 levels of nesting can get
  // it refused.
  std::string profond;
  for (int i = 0; i < 300; ++i) profond += '[';
  for (int i = 0; i < 300; ++i) profond += ']';
  // Three ways to be unreadable: cut off in the middle of an object, nested too deeply, and valid
  // JSON whose top level is not an object.
  const struct {
    const char* nom;
    std::string contenu;
  } cas[] = {{"pas du JSON", "{\"revision\":"}, {"300 niveaux", profond}, {"pas un objet", "[1,2]"}};
  for (const auto& c : cas) {
    test::DossierDonnees dossier;
    EtatServeurWifi etat = test::etatExemple(T);
    const std::string chemin = *fichierEtatWifi(etat.identifiant_paquet);
    // No save has run yet in this new folder, so the test must create the path before it plants
    // the bad file.
    std::filesystem::create_directories(std::filesystem::path(chemin).parent_path());
    std::ofstream(chemin) << c.contenu;
    chargerEtat(etat, T);
    // The suffix is the time given to chargerEtat, which makes the name predictable here.
    const std::string cote = chemin + ".illisible-" + std::to_string(T);
    EXPECT_EQ(lireFichier(cote), c.contenu) << c.nom;  // kept aside, byte for byte
    ASSERT_EQ(etat.alertes.size(), 1u) << c.nom;
    EXPECT_TRUE(etat.alertes[0].starts_with("Fichier d'état Wi-Fi illisible (")) << etat.alertes[0];
    EXPECT_NE(etat.alertes[0].find(cote), std::string::npos) << etat.alertes[0];
    EXPECT_EQ(statutWifi(etat, true, T)["alertes"], Json(etat.alertes)) << c.nom;
    // The next save writes a fresh file; the copy aside stays.
    test::connecter(etat, "awa", T);
    EXPECT_TRUE(lireJson(lireFichier(chemin))) << c.nom;
    EXPECT_EQ(lireFichier(cote), c.contenu) << c.nom;
  }
  // A readable file raises no alert, and the status then has no such key.
  test::DossierDonnees dossier;
  EtatServeurWifi etat = test::etatExemple(T);
  test::connecter(etat, "awa", T);
  EtatServeurWifi apres = test::etatExemple(T);
  chargerEtat(apres, T);
  EXPECT_TRUE(apres.alertes.empty());
  EXPECT_FALSE(statutWifi(apres, true, T).contains("alertes"));
}

TEST(FichierEtat, TemporairesOrphelinsSupprimesAuDemarrage) {
  test::DossierDonnees dossier;
  EtatServeurWifi etat = test::etatExemple(T);
  test::connecter(etat, "awa", T);
  const std::string chemin = *fichierEtatWifi(etat.identifiant_paquet);
  const long mort = test::systeme::processusTermine();
  const std::string orphelin = chemin + ".tmp-" + std::to_string(mort) + "-3";
  const std::string vivant =
      chemin + ".tmp-" + std::to_string(test::systeme::processusVivant()) + "-1";  // a live process
  std::ofstream(orphelin) << "x";
  std::ofstream(vivant) << "x";
  EtatServeurWifi apres = test::etatExemple(T);
  chargerEtat(apres, T);
  EXPECT_FALSE(std::filesystem::exists(orphelin));
  EXPECT_TRUE(std::filesystem::exists(vivant));
  EXPECT_EQ(apres.sessions.size(), 1u);  // the state itself was read
}

}  // namespace
}  // namespace korvel::lan
