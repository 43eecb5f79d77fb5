// The table route over loopback sockets: session, bounds of its query, pages in the loaded order at one
// revision, gzip; and the snapshot without its tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "degzip_test.hpp"
#include "korvel/api_wifi.hpp"
#include "korvel/lan/commandes_wifi.hpp"
#include "korvel/lan/routes.hpp"
#include "magasin_dossier.hpp"
#include "outils_test.hpp"

namespace korvel::lan {
namespace {

// Drives the table and snapshot routes with real HTTP requests to a server started inside the test
// process, and compares status, headers and JSON. The fixture loads one large sample and opens two
// sessions straight in the server's state; the tests then page through the table, passing back the
// revision they read under the lock. Some tests change that state midway, by a mutation or a
// revocation, and check that the next answer follows. The clock stays at T, 2026-12-15T00:00:00Z
// in Unix milliseconds, later than the November dates of the sample.
constexpr std::int64_t T = 1797292800000;
constexpr const char* kTable = "budget_depenses_perso";

using korvel::test::degzip;

// 250 records whose modification times repeat every 100 (so ties are ordered by id), one without any,
// and a text long enough for gzip to matter.
Json instantaneVolumineux() {
  // The rest of the snapshot stays that of the shared sample; only the table under test is
  // replaced.
  Json s = test::instantaneExemple(T);
  Json lignes = Json::array();
  for (int i = 0; i < 250; ++i) {
    char quand[32];
    // Each run of 100 spreads over days 01 to 25, four records a day: i = 0..3 give 01, i = 96..99
    // give 25. The third run stops at i = 249, so day 25 holds eight records, not twelve, which
    // the order test relies on.
    std::snprintf(quand, sizeof quand, "2026-11-%02dT10:00:00.000Z", 1 + (i % 100) / 4);
    // Ids run from f1000 to f1249, all of one width, so ordering ties by text is the same as
    // ordering them by number.
    lignes.push_back(Json{{"id", "f" + std::to_string(1000 + i)},
                          {"libelle", "Dépense du marché numéro " + std::to_string(i)},
                          {"montant", i * 100},
                          {"modifie_le", quand}});
  }
  // The 251st record. The totals below count it, and its missing date tests the end of the order.
  lignes.push_back(Json{{"id", "sans-date"}, {"libelle", "Sans date"}});
  s["tables"][kTable] = lignes;
  return s;
}

// One running server per test, with two open sessions: awa, used for reading and writing, and lea,
// whose session is the one revoked. Both strings hold tokens, not account names.
class RoutesTables : public ::testing::Test {
 protected:
  test::DossierDonnees dossier;
  MagasinEnMemoire magasin{test::fichiersInterface()};
  std::unique_ptr<WifiRuntime> rt = std::make_unique<WifiRuntime>();
  std::uint16_t port = 0;
  std::string awa, lea;

  void SetUp() override {
    rt->horloge = [] { return T; };
    auto r = demarrerServeurWifi(*rt, magasin.magasin(), test::portLibre(), instantaneVolumineux().dump());
    ASSERT_TRUE(r) << r.erreur();
    // The server may fall back to another port than the one asked for, so the port is read from
    // its answer.
    port = Json::parse(r.valeur())["port"].get<std::uint16_t>();
    // Server threads are running from here on, so the test takes the same lock as they do before
    // touching the state.
    std::lock_guard<std::mutex> v(rt->verrou);
    awa = test::connecter(rt->etat, "awa", T);
    lea = test::connecter(rt->etat, "lea", T);
  }
  void TearDown() override { rt.reset(); }

  // Callers get a copy read under the lock. It stays right only until the next change, so a test
  // that mutates must expect rev + 1.
  std::uint64_t revision() {
    std::lock_guard<std::mutex> v(rt->verrou);
    return rt->etat.revision;
  }
  // The query goes out exactly as given, with no escaping, so a test can send malformed escapes
  // such as %FF.
  test::ReponseHttp page(const std::string& requete, const std::string& jeton) {
    return test::get(port, "/api/wifi/table?" + requete, jeton);
  }
};

TEST_F(RoutesTables, SessionExigeeCommeLInstantane) {
  const std::string cible = std::string("table=") + kTable;
  // The unknown token has 64 characters, the length of a real one, so it is refused for not being
  // known rather than for its shape. The two messages tell a missing token from an unknown one.
  struct Cas {
    const char* nom;
    std::string jeton;
    const char* erreur;
  } cas[] = {{"sans jeton", "", "Jeton de session manquant."},
             {"jeton inconnu", std::string(64, 'b'), "Session inconnue ou expirée."}};
  for (const auto& c : cas) {
    auto r = page(cible, c.jeton);
    EXPECT_EQ(r.code, 401) << c.nom << r.brut;
    EXPECT_EQ(Json::parse(r.corps)["erreur"], c.erreur) << c.nom;
  }
  // Every role reads, the read-only one included, as it reads the snapshot.
  EXPECT_EQ(page(cible, lea).code, 200);
  // A revoked session reads nothing more.
  {
    // The inner block releases the lock before the next request; holding it while waiting for a
    // route that needs it would hang the test.
    std::lock_guard<std::mutex> v(rt->verrou);
    revoquerSessions(rt->etat, lea, false);
  }
  auto r = page(cible, lea);
  EXPECT_EQ(r.code, 401);
  EXPECT_EQ(Json::parse(r.corps)["erreur"], "Session révoquée par le Propriétaire.");
}

TEST_F(RoutesTables, RequetesHorsBornesRefusees) {
  const std::string t = std::string("table=") + kTable;
  // Taken from the constant, so the expected messages and the two rows on either side of the cap
  // follow it when it changes.
  const std::string max = std::to_string(api_wifi::kPageTableMax);
  // The rows pin how values are parsed, not just their bounds. %5F is decoded before the name is
  // checked and a stray %FF shows up as U+FFFD in the message; the 23-digit number is refused
  // instead of wrapping around; 1e3 is not read as 1. Each refusal is a 400 naming the parameter
  // at fault.
  struct Cas {
    const char* nom;
    std::string requete;
    std::string erreur;
  } cas[] = {
      {"sans table", "debut=0",
       "Table «  » refusée : seules les tables des modules se lisent depuis un appareil."},
      {"table des comptes", "table=comptes",
       "Table « comptes » refusée : seules les tables des modules se lisent depuis un appareil."},
      {"nom encodé hors liste", "table=budget%5Fdepenses%5Fperso%FF",
       "Table « budget_depenses_perso\xEF\xBF\xBD » refusée : seules les tables des modules se lisent depuis "
       "un "
       "appareil."},
      {"page vide", t + "&nombre=0", "Paramètre « nombre » invalide : de 1 à " + max + " fiches par page."},
      {"page au-delà du plafond", t + "&nombre=" + std::to_string(api_wifi::kPageTableMax + 1),
       "Paramètre « nombre » invalide : de 1 à " + max + " fiches par page."},
      {"nombre géant", t + "&nombre=99999999999999999999999",
       "Paramètre « nombre » invalide : de 1 à " + max + " fiches par page."},
      {"début négatif", t + "&debut=-1",
       "Paramètre « debut » invalide : un entier positif ou nul est attendu."},
      {"début non entier", t + "&debut=1e3",
       "Paramètre « debut » invalide : un entier positif ou nul est attendu."},
      {"révision non entière", t + "&revision=abc",
       "Paramètre « revision » invalide : un entier positif est attendu."},
  };
  for (const auto& c : cas) {
    auto r = page(c.requete, awa);
    EXPECT_EQ(r.code, 400) << c.nom << r.brut;
    EXPECT_EQ(Json::parse(r.corps)["erreur"], c.erreur) << c.nom;
  }
  // The largest page allowed is answered.
  EXPECT_EQ(page(t + "&nombre=" + max, awa).code, 200);
}

TEST_F(RoutesTables, PagesDansLOrdreChargeSansDoublonNiOubli) {
  const std::uint64_t rev = revision();
  std::vector<std::string> ids;
  // Offsets are 0, 60, 120, 180, 240 and 300, giving pages of 60, 60, 60, 60, 11 and 0 records.
  // The loop ends on the empty page, or on the ASSERT if an answer is not 200.
  for (std::size_t debut = 0;; debut += 60) {
    auto r = page(std::string("table=") + kTable + "&debut=" + std::to_string(debut) +
                      "&nombre=60&revision=" + std::to_string(rev),
                  awa);
    ASSERT_EQ(r.code, 200) << r.brut;
    const Json j = Json::parse(r.corps);
    EXPECT_EQ(j["revision"], rev);
    EXPECT_EQ(j["total"], 251);
    // An offset past the end is not an error: the answer gives it back lowered to the total, so
    // 300 comes back as 251.
    EXPECT_EQ(j["debut"], std::min<std::size_t>(debut, 251));
    EXPECT_EQ(j["table"], kTable);
    for (const auto& f : j["fiches"]) ids.push_back(f["id"]);
    if (j["fiches"].empty()) break;
    EXPECT_LE(j["fiches"].size(), 60u);
  }
  ASSERT_EQ(ids.size(), 251u);
  // Together with the count above, this proves that no record came twice or was skipped: 251
  // received, 251 distinct.
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 251u);
  // Newest first (2026-11-25: i = 96..99, 196..199), ties by id, the record without a date last.
  EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 3),
            (std::vector<std::string>{"f1096", "f1097", "f1098"}));
  // Day 25 starts with f1096 to f1099, so the fifth place goes to the next run's first record of
  // the same day.
  EXPECT_EQ(ids[4], "f1196");
  EXPECT_EQ(ids.back(), "sans-date");
  // Without bounds: the whole table in one page, up to the cap.
  auto tout = Json::parse(page(std::string("table=") + kTable, awa).corps);
  // Holds while the page cap is at least 251; enlarging the sample beyond the cap would break it.
  EXPECT_EQ(tout["fiches"].size(), 251u);
  // A module table the host holds nothing of is an empty one.
  auto vide = Json::parse(page("table=dettes_creances_perso", awa).corps);
  EXPECT_EQ(vide["total"], 0);
  EXPECT_TRUE(vide["fiches"].empty());
}

TEST_F(RoutesTables, UneAutreRevisionEstRefuseeEtLaNouvelleLueEntiere) {
  const std::uint64_t rev = revision();
  const std::string debut = std::string("table=") + kTable + "&nombre=10&revision=";
  // Shows that this revision is accepted before the change, so the 409 below can come only from
  // the mutation.
  ASSERT_EQ(page(debut + std::to_string(rev), awa).code, 200);
  // A device saves a record in between: the next page at the old revision is refused.
  auto m = test::post(port, "/api/wifi/mutate",
                      Json{{"type", "upsert"},
                           {"table", kTable},
                           {"op_uuid", "op-entre-deux"},
                           {"record", {{"id", "f1000"}, {"libelle", "Modifiée"}}}}
                          .dump(),
                      awa);
  ASSERT_EQ(m.code, 200) << m.brut;
  auto refus = page(debut + std::to_string(rev), awa);
  EXPECT_EQ(refus.code, 409);
  const Json j = Json::parse(refus.corps);
  // The refusal carries the current revision, which lets a device restart from its first page
  // without another request, and no records that it could mix with older pages.
  EXPECT_EQ(j["revision"], rev + 1);
  EXPECT_FALSE(j.contains("fiches"));
  EXPECT_EQ(
      j["erreur"],
      "Les données de l'appareil maître ont changé pendant la lecture : reprenez depuis la première page.");
  // At the new revision the change is there, first (it is the newest).
  auto nouvelle = Json::parse(page(debut + std::to_string(rev + 1), awa).corps);
  EXPECT_EQ(nouvelle["fiches"][0]["id"], "f1000");
  EXPECT_EQ(nouvelle["fiches"][0]["libelle"], "Modifiée");
  // The upsert reused the id f1000, so it replaced a record dated 1 November and the total does
  // not grow.
  EXPECT_EQ(nouvelle["total"], 251);
}

TEST_F(RoutesTables, GzipQuandIlEstOffertMemesOctets) {
  const std::string cible = std::string("/api/wifi/table?table=") + kTable + "&nombre=200";
  auto plain = test::get(port, cible, awa);
  ASSERT_EQ(plain.code, 200);
  EXPECT_EQ(plain.entetes.count("Content-Encoding"), 0u);
  // Vary is sent on the plain answer too, so that a cache does not hand one form to a client that
  // asked for the other.
  EXPECT_EQ(plain.entetes["Vary"], "Accept-Encoding");
  const std::string demande = "GET " + cible + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                              awa + "\r\nAccept-Encoding: gzip, deflate\r\n\r\n";
  for (int tour = 0; tour < 2; ++tour) {  // the second is the kept compression
    auto gz = test::echanger(port, demande);
    ASSERT_EQ(gz.code, 200) << gz.brut;
    EXPECT_EQ(gz.entetes["Content-Encoding"], "gzip");
    EXPECT_EQ(gz.entetes["Vary"], "Accept-Encoding");
    // The length is that of the compressed bytes on the wire, not of the JSON inside.
    EXPECT_EQ(gz.entetes["Content-Length"], std::to_string(gz.corps.size()));
    EXPECT_EQ(degzip(gz.corps), plain.corps);
    // The sample's repeated text must shrink to less than a quarter.
    EXPECT_LT(gz.corps.size() * 4, plain.corps.size());
  }
  // A refusal stays plain.
  auto refus = test::echanger(port, "GET /api/wifi/table?table=x HTTP/1.1\r\nAuthorization: Bearer " + awa +
                                        "\r\nAccept-Encoding: gzip\r\n\r\n");
  EXPECT_EQ(refus.code, 400);
  EXPECT_EQ(refus.entetes.count("Content-Encoding"), 0u);
}

TEST_F(RoutesTables, InstantaneSansSesTables) {
  const std::uint64_t rev = revision();
  struct Cas {
    const char* nom;
    std::string requete;
    // What the answer should hold: whether the tables come, and whether it says that nothing
    // changed.
    bool tables, inchange;
  } cas[] = {
      {"tables=0", "?tables=0", false, false},
      {"révision tenue", "?revision=" + std::to_string(rev), false, true},
      {"révision ancienne", "?revision=" + std::to_string(rev - 1), true, false},
      {"sans paramètre", "", true, false},
  };
  for (const auto& c : cas) {
    auto r = test::get(port, "/api/wifi/snapshot" + c.requete, awa);
    ASSERT_EQ(r.code, 200) << c.nom;
    const Json j = Json::parse(r.corps);
    EXPECT_EQ(j["ok"], true) << c.nom;
    EXPECT_EQ(j["compte"]["identifiant"], "awa") << c.nom;
    EXPECT_FALSE(j["compte"].contains("pin_hash_hex")) << c.nom;
    EXPECT_EQ(j["revision"], rev) << c.nom;
    // Tombstones travel with the tables. With tables=0 the structure still comes; when the device
    // already holds the current revision, neither comes.
    EXPECT_EQ(j.contains("tables"), c.tables) << c.nom;
    EXPECT_EQ(j.contains("tombstones"), c.tables) << c.nom;
    // A missing key counts as false, so the route may leave it out of a full answer.
    EXPECT_EQ(j.value("inchange", false), c.inchange) << c.nom;
    EXPECT_EQ(j.contains("structure"), !c.inchange) << c.nom;
    // Each key sent must appear in the declared shape, so a field added to the route and not to
    // that list fails here. The check runs one way: a declared key that is absent from the answer
    // is not reported.
    for (const auto& [cle, _] : j.items())
      EXPECT_NE(std::find(api_wifi::formes::ReponseInstantane.begin(),
                          api_wifi::formes::ReponseInstantane.end(), cle),
                api_wifi::formes::ReponseInstantane.end())
          << cle;
  }
  // The session is still checked.
  EXPECT_EQ(test::get(port, "/api/wifi/snapshot?tables=0", std::string(64, 'c')).code, 401);
  const Json p = Json::parse(page(std::string("table=") + kTable + "&nombre=1", awa).corps);
  for (const auto& [cle, _] : p.items())
    EXPECT_NE(std::find(api_wifi::formes::ReponseTable.begin(), api_wifi::formes::ReponseTable.end(), cle),
              api_wifi::formes::ReponseTable.end())
        << cle;
}

// A device's sheet lists its record's payments: their table reads like a module's.
TEST_F(RoutesTables, LesVersementsSeLisentCommeUneTableDeModule) {
  auto r = page(std::string("table=") + std::string(api_wifi::kTableVersements), awa);
  ASSERT_EQ(r.code, 200) << r.corps;
  const Json j = Json::parse(r.corps);
  EXPECT_EQ(j["table"], api_wifi::kTableVersements);
  // The sample holds no payments, so acceptance shows as a 200 with an empty table instead of the
  // 400 given to refused names.
  EXPECT_EQ(j["total"], 0);
}

}  // namespace
}  // namespace korvel::lan
