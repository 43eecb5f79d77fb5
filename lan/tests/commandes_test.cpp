// The native commands and appliquerInstantane: flags, replay of pending changes, revocations, pulls.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "korvel/lan/commandes_wifi.hpp"
#include "korvel/lan/fichier_etat.hpp"
#include "korvel/lan/reponse.hpp"
#include "korvel/lan/routes.hpp"
#include "magasin_dossier.hpp"
#include "outils_test.hpp"

namespace korvel::lan {
namespace {

// A fixed instant, passed to the routes as the current time, so that expiry and inactivity do not
// depend on the real clock.
constexpr std::int64_t T = 1797292800000;

// Members are built in this order for each test: the data folder first, then the example state,
// then ben's login. ben's session is therefore etat.sessions[0], which some tests rely on.
class Commandes : public ::testing::Test {
 protected:
  test::DossierDonnees dossier;
  EtatServeurWifi etat = test::etatExemple(T);
  std::string ben = test::connecter(etat, "ben", T);
};

// Two changes the owner has not pulled yet, a deletion of r1 and an insertion of b1, must survive
// a snapshot taken without them. Otherwise the snapshot would bring r1 back and lose b1 on the
// server.
TEST_F(Commandes, InstantaneRejoueLaSuppressionNonTiree) {
  routeMutate(etat, ben,
              {{"type", "delete"}, {"table", "budget_depenses_perso"}, {"op_uuid", "d1"}, {"id", "r1"}}, T);
  routeMutate(
      etat, ben,
      {{"type", "upsert"}, {"table", "biens_objectifs_perso"}, {"op_uuid", "u1"}, {"record", {{"id", "b1"}}}},
      T);
  const std::uint64_t revision = etat.revision;
  appliquerInstantane(etat, test::instantaneExemple(T));  // still has r1, lacks b1
  EXPECT_TRUE(etat.tables["budget_depenses_perso"].empty());
  EXPECT_EQ(etat.tables["biens_objectifs_perso"][0]["id"], "b1");
  // The snapshot counts as one revision; replaying the pending changes adds none.
  EXPECT_EQ(etat.revision, revision + 1);
}

TEST_F(Commandes, DrapeauxProtegentLesChangementsDesAppareils) {
  routeLogin(etat,
             {{"identifiant", "omar"},
              {"pin_hash_hex", "pin-omar"},
              {"nouveau_sel_hex", "s"},
              {"nouveau_pin_hash_hex", "p"},
              {"nouveau_mdp_hash_hex", "m"}},
             T);
  routeRejoindre(etat, {{"code", "INV-ACTIVE"}}, T);
  appliquerInstantane(etat, test::instantaneExemple(T));  // old hashes, old statuses
  EXPECT_EQ(etat.comptes[3]["pin_hash_hex"], "p");
  EXPECT_EQ(etat.invitations[0]["statut"], "reservee");
  Json tirage = tirerMutations(etat, T);
  EXPECT_EQ(tirage["comptes_maj"][3]["pin_hash_hex"], "p");
  EXPECT_EQ(tirage["invitations_maj"][0]["statut"], "reservee");
  // Pulled but not yet confirmed: the owner may not have stored them, so a snapshot still leaves them;
  // the rest of the owner's accounts counts at once (a deactivation ends the sessions now).
  Json desactive = test::instantaneExemple(T);
  desactive["comptes"][1]["actif"] = false;
  appliquerInstantane(etat, desactive);
  EXPECT_EQ(etat.comptes[3]["pin_hash_hex"], "p");
  EXPECT_EQ(etat.comptes[1]["actif"], false);
  EXPECT_EQ(Json::parse(routeSnapshot(etat, ben, T).corps)["erreur"],
            "Session révoquée par le Propriétaire.");
  tirage = tirerMutations(etat, T);  // the accounts changed since the first pull: handed over again
  ASSERT_TRUE(confirmerMutations(etat, tirage["accuse"], T));
  // Confirmed: the next snapshot is taken again.
  appliquerInstantane(etat, test::instantaneExemple(T));
  EXPECT_EQ(etat.comptes[3]["pin_hash_hex"], "pin-omar");
}

// The session is revoked when the snapshot is applied, not at ben's next request. That is why the
// message is the one for a revoked session: verifierSessionWifi tests revoquee before it looks at
// the account.
TEST_F(Commandes, DesactivationRevoqueAuProchainInstantane) {
  Json s = test::instantaneExemple(T);
  s["comptes"][1]["actif"] = false;
  appliquerInstantane(etat, s);
  EXPECT_TRUE(etat.sessions[0].revoquee);
  EXPECT_EQ(Json::parse(routeSnapshot(etat, ben, T).corps)["erreur"],
            "Session révoquée par le Propriétaire.");
}

// A snapshot may be partial. A number for a text, a text for a list or an array for the tables
// object leaves the current value in place.
TEST_F(Commandes, CleAbsenteOuDeMauvaisTypeGardeLeChamp) {
  appliquerInstantane(etat, Json{{"app_nom", 3}, {"comptes", "x"}, {"tables", Json::array()}});
  EXPECT_EQ(etat.app_nom, "KORVEL Pécule Pro");
  EXPECT_EQ(etat.comptes.size(), 5u);
  EXPECT_EQ(etat.tables["budget_depenses_perso"].size(), 1u);
  // One level down the rule differs: inside a valid tables object, an entry that is not an array
  // becomes an empty table.
  appliquerInstantane(etat, Json{{"tables", {{"t", "pas un tableau"}}}});
  EXPECT_EQ(etat.tables["t"], Json::array());
}

// Pulling removes nothing, so a receiver can repeat it at will; only the receipt clears what it
// names.
TEST_F(Commandes, TirerRendLesChangementsJusquALaConfirmation) {
  routeMutate(
      etat, ben,
      {{"type", "upsert"}, {"table", "budget_depenses_perso"}, {"op_uuid", "u1"}, {"record", {{"id", "n"}}}},
      T);
  routeRejoindre(etat, {{"code", "INV-ACTIVE"}}, T);
  Json premier = tirerMutations(etat, T);
  EXPECT_EQ(premier["mutations"].size(), 1u);
  EXPECT_TRUE(premier["invitations_maj"].is_array());
  // null means the list has not changed since the last confirmation, which differs from an empty
  // list. The receipt mirrors it: null for the accounts, a 64-character mark for the invitations.
  EXPECT_TRUE(premier["comptes_maj"].is_null());
  EXPECT_TRUE(premier["accuse"]["comptes"].is_null());
  EXPECT_EQ(premier["accuse"]["invitations"].get<std::string>().size(), 64u);
  EXPECT_EQ(premier["sessions"].size(), 1u);
  // A receiver that died before storing them pulls them again.
  Json repris = tirerMutations(etat, T);
  EXPECT_EQ(repris, premier);
  Json accuse = premier["accuse"];
  // The receiver adds the ids it has stored. An unknown id is ignored and does not make the
  // confirmation fail.
  accuse["op_uuids"] = {"u1", "inconnu"};
  auto confirme = confirmerMutations(etat, accuse, T);
  ASSERT_TRUE(confirme) << confirme.erreur();
  EXPECT_EQ(confirme.valeur()["restantes"], 0);
  Json second = tirerMutations(etat, T);
  // Comparing the compact text also fixes the key order and the explicit null entries, and shows
  // that confirming leaves the sessions untouched.
  EXPECT_EQ(
      jsonCompact(second),
      R"({"accuse":{"comptes":null,"invitations":null},"comptes_maj":null,"invitations_maj":null,"mutations":[],"revision":)" +
          std::to_string(etat.revision) + R"(,"sessions":)" + jsonCompact(premier["sessions"]) + "}");
}

// Confirmation works item by item: u1 and u3 go while u2, between them, stays queued.
TEST_F(Commandes, ConfirmationPartielleOuPerimeeGardeCeQuiNEstPasStocke) {
  for (const char* op : {"u1", "u2", "u3"})
    routeMutate(
        etat, ben,
        {{"type", "upsert"}, {"table", "budget_depenses_perso"}, {"op_uuid", op}, {"record", {{"id", op}}}},
        T);
  routeRejoindre(etat, {{"code", "INV-ACTIVE"}}, T);
  Json tirage = tirerMutations(etat, T);
  // A second device changes the invitations after the pull: that change is not confirmed by this one.
  etat.invitations[0]["statut"] = "expiree";
  // The receipt still carries the mark of the invitations as they were pulled. It no longer
  // matches the changed list, so the list stays flagged and the next pull returns it.
  Json accuse = tirage["accuse"];
  accuse["op_uuids"] = {"u1", "u3"};
  ASSERT_TRUE(confirmerMutations(etat, accuse, T));
  Json suivant = tirerMutations(etat, T);
  ASSERT_EQ(suivant["mutations"].size(), 1u);
  EXPECT_EQ(suivant["mutations"][0]["op_uuid"], "u2");
  EXPECT_EQ(suivant["invitations_maj"][0]["statut"], "expiree");
  // Survives a restart as it stands.
  EtatServeurWifi apres = test::etatExemple(T);
  // A fresh example state is loaded from disk, which proves that the confirmation wrote both the
  // shortened queue and the flag.
  chargerEtat(apres, T);
  ASSERT_EQ(apres.mutations.size(), 1u);
  EXPECT_EQ(apres.mutations[0]["op_uuid"], "u2");
  EXPECT_TRUE(apres.invitations_modifiees);
}

// If the state cannot be saved, the confirmation has to fail as a whole. Forgetting the changes in
// memory alone would leave the disk and the running server in disagreement.
TEST_F(Commandes, ConfirmationNonEnregistreeNeRetireRien) {
  routeMutate(etat, ben,
              {{"type", "delete"}, {"table", "budget_depenses_perso"}, {"op_uuid", "d1"}, {"id", "r1"}}, T);
  routeRejoindre(etat, {{"code", "INV-ACTIVE"}}, T);
  Json tirage = tirerMutations(etat, T);
  // The state file cannot be replaced: a directory stands at its path.
  const std::string chemin = *fichierEtatWifi(etat.identifiant_paquet);
  // The file left by the earlier routes is removed first, since a directory cannot be created over
  // it. The child folder keeps that directory from being empty, so it cannot simply be replaced.
  std::filesystem::remove(chemin);
  std::filesystem::create_directories(chemin + "/bloque");
  Json accuse = tirage["accuse"];
  accuse["op_uuids"] = {"d1"};
  auto r = confirmerMutations(etat, accuse, T);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.erreur().starts_with("Accusé de réception non enregistré : ")) << r.erreur();
  // Comparing the whole pull shows that the mutation, the invitations and their marks are all
  // still pending.
  EXPECT_EQ(tirerMutations(etat, T), tirage);
}

// awa has logged out, so only ben is listed. His last activity is at T: he is still active 300000
// ms later and gone at 300001, the same inclusive limit that verifierSessionWifi applies.
TEST_F(Commandes, StatutSessionsActivesSeulement) {
  std::string awa = test::connecter(etat, "awa", T);
  routeLogout(etat, awa);
  Json statut = statutWifi(etat, false, T + 300000);
  EXPECT_EQ(statut["url_base"], "");
  ASSERT_EQ(statut["sessions"].size(), 1u);
  EXPECT_EQ(statut["sessions"][0]["token"], ben);
  EXPECT_EQ(statutWifi(etat, false, T + 300001)["sessions"].size(), 0u);
  etat.ip = "192.168.1.20";
  etat.port = 47821;
  // The address is given only when the server is reported active; with false, url_base was empty.
  EXPECT_EQ(statutWifi(etat, true, T)["url_base"], "http://192.168.1.20:47821");
}

// The example snapshot as the owner's window would send it with three elements the server's parser
// refuses: a record and an account holding a lone surrogate (JSON.stringify writes "\ud800"), and a
// record nested deeper than the parse limit; each sits among good ones.
std::string instantaneAvecIllisibles() {
  Json s = test::instantaneExemple(T);
  auto& budget = s["tables"]["budget_depenses_perso"];
  budget.push_back({{"id", "r2"}, {"libelle", "SURROGAT"}});
  budget.push_back({{"id", "r3"}, {"libelle", "Pain"}});
  s["tables"]["epargne_reserves_perso"] =
      Json::array({{{"id", "e1"}, {"note", "PROFOND"}}, {{"id", "e2"}, {"note", "ok"}}});
  s["comptes"].push_back({{"id", "c-x"}, {"identifiant", "x"}, {"nom_complet", "SURROGAT"}, {"actif", true}});
  std::string texte = s.dump();
  for (std::size_t p; (p = texte.find("\"SURROGAT\"")) != std::string::npos;)
    texte.replace(p, 10, "\"pain \\ud800\"");
  texte.replace(texte.find("\"PROFOND\""), 9, std::string(300, '[') + std::string(300, ']'));
  return texte;
}

std::vector<std::string> ids(const Json& lignes) {
  std::vector<std::string> r;
  for (const auto& l : lignes) r.push_back(l.value("id", ""));
  return r;
}

TEST(Instantane, UnElementIllisibleNArretePasLeReste) {
  const std::string texte = instantaneAvecIllisibles();
  ASSERT_FALSE(lireJson(texte));  // the whole text does not parse
  std::vector<std::string> ecartes;
  auto lu = lireInstantane(texte, ecartes);
  ASSERT_TRUE(lu);
  EXPECT_EQ(ids((*lu)["tables"]["budget_depenses_perso"]), (std::vector<std::string>{"r1", "r3"}));
  EXPECT_EQ(ids((*lu)["tables"]["epargne_reserves_perso"]), (std::vector<std::string>{"e2"}));
  EXPECT_EQ(ids((*lu)["comptes"]), (std::vector<std::string>{"c-awa", "c-ben", "c-lea", "c-omar", "c-zoe"}));
  EXPECT_EQ((*lu)["structure"]["nomOrganisme"], "Famille Diallo");
  EXPECT_EQ(ecartes, (std::vector<std::string>{
                         "comptes, élément n° 6 (id « c-x ») : texte JSON invalide (caractère isolé ou "
                         "séquence incorrecte)",
                         "table budget_depenses_perso, élément n° 2 (id « r2 ») : texte JSON invalide "
                         "(caractère isolé ou séquence incorrecte)",
                         "table epargne_reserves_perso, élément n° 1 (id « e1 ») : imbrication trop profonde",
                     }));
  // What was kept is within the limit once placed back in a whole (the state file, the answers).
  EXPECT_TRUE(lireJson(jsonCompact(*lu)));

  // A clean text reads as before; a cut one or one that is not an object does not read at all.
  ecartes.clear();
  EXPECT_EQ(lireInstantane(test::instantaneExemple(T).dump(), ecartes), test::instantaneExemple(T));
  EXPECT_TRUE(ecartes.empty());
  for (const std::string& illisible :
       {texte.substr(0, texte.size() - 1), std::string("[1,\"\\ud800\"]"), std::string("pas du json")}) {
    std::string erreur;
    EXPECT_FALSE(lireInstantane(illisible, ecartes, &erreur)) << illisible.substr(0, 60);
    EXPECT_FALSE(erreur.empty());
    EXPECT_TRUE(ecartes.empty());
  }
  // A record nested just within what its place allows is kept, one level more is left out.
  for (const auto& [niveaux, garde] :
       {std::pair{kProfondeurJsonMax - 4, true}, {kProfondeurJsonMax - 3, false}}) {
    const std::string profond = R"({"tables":{"t":[{"id":"p","v":)" + std::string(niveaux, '[') +
                                std::string(niveaux, ']') + "}]},\"x\":\"\\ud800\"}";
    ecartes.clear();
    auto l = lireInstantane(profond, ecartes);
    ASSERT_TRUE(l);
    EXPECT_EQ((*l)["tables"]["t"].size(), garde ? 1u : 0u) << niveaux;
    EXPECT_TRUE(lireJson(jsonCompact(*l))) << niveaux;
  }
}

TEST(CommandesRuntime, InstantaneAvecElementsIllisiblesAuDemarrageEtEnMarche) {
  test::DossierDonnees dossier;
  MagasinEnMemoire magasin(test::fichiersInterface());
  WifiRuntime rt;
  rt.horloge = [] { return T; };
  auto demarre = demarrerServeurWifi(rt, magasin.magasin(), test::portLibre(), instantaneAvecIllisibles());
  ASSERT_TRUE(demarre) << demarre.erreur();
  const Json statut = Json::parse(demarre.valeur());
  const std::uint16_t port = statut["port"];
  ASSERT_EQ(statut["alertes"].size(), 1u) << statut;
  EXPECT_TRUE(statut["alertes"][0].get<std::string>().starts_with(
      "Éléments de l'instantané écartés (le reste est appliqué) : 3 — comptes, élément n° 6 (id « c-x »)"))
      << statut;
  // The accounts are there: a device logs in and reads the records that did read.
  auto login = test::post(port, "/api/wifi/login", R"({"identifiant":"awa","pin_hash_hex":"pin-awa"})");
  ASSERT_EQ(login.code, 200) << login.brut;
  const std::string jeton = Json::parse(login.corps)["token"];
  auto snapshot = Json::parse(test::get(port, "/api/wifi/snapshot", jeton).corps);
  EXPECT_EQ(ids(snapshot["tables"]["budget_depenses_perso"]), (std::vector<std::string>{"r1", "r3"}));

  // While running: the push is applied, not refused, and says how many were left out.
  Json suivant = Json::parse(test::instantaneExemple(T).dump());
  suivant["tables"]["budget_depenses_perso"].push_back({{"id", "r9"}, {"libelle", "SURROGAT"}});
  suivant["tables"]["budget_depenses_perso"].push_back({{"id", "r10"}});
  std::string texte = suivant.dump();
  texte.replace(texte.find("\"SURROGAT\""), 10, "\"\\udc00\"");
  auto pousse = majSnapshotWifi(rt, texte);
  ASSERT_TRUE(pousse) << pousse.erreur();
  EXPECT_EQ(Json::parse(pousse.valeur())["ecartes"], 1);
  snapshot = Json::parse(test::get(port, "/api/wifi/snapshot", jeton).corps);
  EXPECT_EQ(ids(snapshot["tables"]["budget_depenses_perso"]), (std::vector<std::string>{"r1", "r10"}));
  const Json alertes = Json::parse(etatServeurWifi(rt))["alertes"];
  ASSERT_EQ(alertes.size(), 1u) << alertes;  // in place of the earlier one
  EXPECT_NE(alertes[0].get<std::string>().find(": 1 — table budget_depenses_perso, élément n° 2 (id « r9 »)"),
            std::string::npos)
      << alertes;
  // A clean push clears it (the start put the revision past the clock, each push adds one).
  const auto depart = static_cast<std::uint64_t>(T) * 1000U;
  ASSERT_EQ(majSnapshotWifi(rt, test::instantaneExemple(T).dump()).valeur(),
            Json({{"ok", true}, {"revision", depart + 2}}).dump());
  EXPECT_FALSE(Json::parse(etatServeurWifi(rt)).contains("alertes"));
}

TEST(CommandesRuntime, MajSnapshotRevoquerEtEtat) {
  test::DossierDonnees dossier;
  WifiRuntime rt;
  std::int64_t maintenant = T;
  // The clock is replaced through a captured variable, so the commands see test time.
  rt.horloge = [&] { return maintenant; };
  // Before any start the status already has its full shape, with default address and port and
  // revision 1.
  EXPECT_EQ(etatServeurWifi(rt),
            R"({"actif":false,"ip":"127.0.0.1","port":47820,"revision":1,"sessions":[],"url_base":""})");
  auto invalide = majSnapshotWifi(rt, "{pas json");
  ASSERT_FALSE(invalide);
  EXPECT_EQ(invalide.erreur().rfind("Snapshot JSON invalide : ", 0), 0u) << invalide.erreur();
  auto ok = majSnapshotWifi(rt, test::instantaneExemple(T).dump());
  ASSERT_TRUE(ok);
  // Revision 2, not 3: the rejected snapshot just before did not count as a change.
  EXPECT_EQ(ok.valeur(), R"({"ok":true,"revision":2})");
  std::string jeton;
  {
    // rt.etat is touched directly here, so the test takes the lock itself; the block releases it
    // before the next command runs.
    std::lock_guard<std::mutex> v(rt.verrou);
    jeton = test::connecter(rt.etat, "awa", T);
  }
  // Neither an unknown token nor an empty one may revoke anything: awa's token is still listed
  // afterwards.
  revoquerSessionWifi(rt, "inconnu");
  revoquerSessionWifi(rt, "");
  EXPECT_NE(etatServeurWifi(rt).find(jeton), std::string::npos);
  revoquerSessionWifi(rt, jeton);
  EXPECT_EQ(etatServeurWifi(rt).find(jeton), std::string::npos);
  // The revision is still 2, so logging in and revoking do not advance it; only the snapshot did.
  EXPECT_EQ(
      tirerMutationsWifi(rt),
      R"({"accuse":{"comptes":null,"invitations":null},"comptes_maj":null,"invitations_maj":null,"mutations":[],"revision":2,"sessions":[]})");
  EXPECT_EQ(confirmerMutationsWifi(rt, R"({"op_uuids":[]})").valeur(),
            R"({"ok":true,"restantes":0,"revision":2})");
  // "[]" is valid JSON but not an object, and is refused with the same prefix as broken text.
  for (const char* invalide : {"[]", "{pas json"})
    EXPECT_TRUE(confirmerMutationsWifi(rt, invalide).erreur().starts_with("Accusé de réception invalide : "));
}

TEST(CommandesRuntime, DemarrerDeuxFoisMemeStatutEtSecondInstantaneApplique) {
  test::DossierDonnees dossier;
  MagasinEnMemoire magasin(test::fichiersInterface());
  WifiRuntime rt;
  const std::uint16_t port = test::portLibre();
  auto premier = demarrerServeurWifi(rt, magasin.magasin(), port, test::instantaneExemple(T).dump());
  ASSERT_TRUE(premier) << premier.erreur();
  Json p = Json::parse(premier.valeur());
  EXPECT_EQ(p["actif"], true);
  EXPECT_EQ(p["port"], port);
  EXPECT_EQ(p["url_base"], "http://" + p["ip"].get<std::string>() + ":" + std::to_string(port));
  auto second = demarrerServeurWifi(rt, magasin.magasin(), port, R"({"app_nom":"Autre"})");
  ASSERT_TRUE(second);
  Json s = Json::parse(second.valeur());
  EXPECT_EQ(s["port"], port);  // no second port
  // Each start moves the revision on; the first is past the clock, so none from before comes back.
  EXPECT_GE(p["revision"].get<std::uint64_t>(), 1'000'000'000'000'000ULL);
  EXPECT_GT(s["revision"].get<std::uint64_t>(), p["revision"].get<std::uint64_t>());
  EXPECT_EQ(Json::parse(test::get(port, "/api/wifi/info").corps)["app_nom"], "Autre");
  // A device's session stays whole across a second start (token shown, activity kept).
  const std::string jeton =
      Json::parse(test::post(port, "/api/wifi/login", R"({"identifiant":"awa","pin_hash_hex":"pin-awa"})")
                      .corps)["token"];
  auto troisieme = demarrerServeurWifi(rt, magasin.magasin(), port, "{}");
  ASSERT_TRUE(troisieme);
  EXPECT_EQ(Json::parse(troisieme.valeur())["sessions"][0]["token"], jeton);
  // Not JSON: the server goes on with the state it has, and the status says the snapshot was ignored.
  auto nonJson = demarrerServeurWifi(rt, magasin.magasin(), port, "pas du json");
  ASSERT_TRUE(nonJson);
  EXPECT_TRUE(Json::parse(nonJson.valeur())["alertes"][0].get<std::string>().starts_with(
      "Instantané des données illisible, ignoré : "))
      << nonJson.valeur();
  arreterServeurWifi(rt);
  EXPECT_EQ(Json::parse(etatServeurWifi(rt))["actif"], false);
  // Restart on the same port: the previous listener is closed first.
  auto relance = demarrerServeurWifi(rt, magasin.magasin(), port, "{}");
  ASSERT_TRUE(relance);
  EXPECT_EQ(Json::parse(relance.valeur())["port"], port);
  EXPECT_EQ(test::get(port, "/api/wifi/info").code, 200);
}

}  // namespace
}  // namespace korvel::lan
