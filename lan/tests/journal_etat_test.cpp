// The log of accepted changes: reading it back (a torn end, damage), replay at start without doubling,
// group commit through the real server, answers held until their sync, a failed sync undone, the fold at
// stop.
#include "korvel/lan/journal_etat.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>

#include "korvel/lan/commandes_wifi.hpp"
#include "korvel/lan/fichier_etat.hpp"
#include "korvel/lan/reponse.hpp"
#include "korvel/lan/routes.hpp"
#include "korvel/lan/sha256.hpp"
#include "magasin_dossier.hpp"
#include "outils_test.hpp"

namespace korvel::lan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
constexpr std::int64_t T = 1797292800000;

std::string lire(const std::string& chemin) {
  std::ifstream in(chemin, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void ecrire(const std::string& chemin, const std::string& octets) {
  std::ofstream(chemin, std::ios::binary | std::ios::trunc) << octets;
}

std::string ligne(const std::string& op, const std::string& id) {
  const Json m{{"op_uuid", op},
               {"type", "upsert"},
               {"table", "budget_depenses_perso"},
               {"record", {{"id", id}, {"version_enregistrement", 1}}}};
  return ligneJournal(m.dump(), T, 7);
}

Json upsert(const std::string& op, const std::string& id) {
  return Json{
      {"type", "upsert"}, {"table", "budget_depenses_perso"}, {"op_uuid", op}, {"record", {{"id", id}}}};
}

std::vector<std::string> ops(const Json& mutations) {
  std::vector<std::string> v;
  for (const auto& m : mutations) v.push_back(m["op_uuid"].get<std::string>());
  return v;
}

std::size_t compterId(const Json& lignes, const std::string& id) {
  return static_cast<std::size_t>(
      std::count_if(lignes.begin(), lignes.end(), [&](const Json& l) { return l.value("id", "") == id; }));
}

TEST(JournalEtat, LectureDesLignes) {
  const std::string a = ligne("a", "ra"), b = ligne("b", "rb"), c = ligne("c", "rc");
  std::string bAltere = b;
  bAltere[bAltere.size() / 2] ^= 0x01;  // one bit: the digest no longer matches
  struct Cas {
    const char* nom;
    std::string texte;
    std::size_t lus, coupees;
    std::optional<std::size_t> endommagee;
    std::size_t nonReprises;
  } cas[] = {
      {"vide", "", 0, 0, std::nullopt, 0},
      {"trois lignes entières", a + b + c, 3, 0, std::nullopt, 0},
      {"dernière ligne sans fin de ligne", a + b + c.substr(0, c.size() - 1), 2, 1, std::nullopt, 0},
      {"dernière ligne à moitié écrite", a + b + c.substr(0, c.size() / 2), 2, 1, std::nullopt, 0},
      {"dernière ligne altérée", a + b + std::string(c.size() - 1, '\0') + "\n", 2, 1, std::nullopt, 0},
      {"deux lignes illisibles en fin", a + "xx\n" + std::string(40, '\0'), 1, 2, std::nullopt, 0},
      {"ligne du milieu altérée", a + bAltere + c, 1, 0, 2, 1},
      {"ligne du milieu illisible puis deux lisibles", a + "bruit\n" + b + c, 1, 0, 2, 2},
      {"empreinte juste mais pas un changement", a + sha256Hex("{}").substr(0, 16) + " {}\n" + c, 1, 0, 2, 1},
  };
  for (const auto& x : cas) {
    const LectureJournal l = lireJournal(x.texte);
    EXPECT_EQ(l.enregistrements.size(), x.lus) << x.nom;
    EXPECT_EQ(l.lignesCoupees, x.coupees) << x.nom;
    EXPECT_EQ(l.ligneEndommagee, x.endommagee) << x.nom;
    EXPECT_EQ(l.lignesNonReprises, x.nonReprises) << x.nom;
    if (!l.enregistrements.empty()) {
      EXPECT_EQ(l.enregistrements[0]["changement"]["op_uuid"], "a") << x.nom;
    }
  }
}

// Without the server (no writing thread): each change waits for its own sync in the route.
class JournalSansServeur : public ::testing::Test {
 protected:
  test::DossierDonnees dossier;
  EtatServeurWifi etat = test::etatExemple(T);
  std::string ben = test::connecter(etat, "ben", T);
  std::string cheminEtat = *fichierEtatWifi("com.korvel.pecule");
  std::string cheminJournal = *JournalEtat::chemin(etat);

  void muter(const Json& corps) { ASSERT_EQ(routeMutate(etat, ben, corps, T).code, 200) << corps; }
  // The process ends without a fold (killed): its log is closed, as it is left.
  void tuer() { etat.journal.reset(); }
};

TEST_F(JournalSansServeur, UnChangementEstAjouteAuJournalSansRecrireLeFichierDEtat) {
  const std::string fichierAvant = lire(cheminEtat);
  muter(upsert("op-1", "n1"));
  muter(upsert("op-2", "r1"));
  muter(Json{{"type", "delete"}, {"table", "budget_depenses_perso"}, {"op_uuid", "op-3"}, {"id", "n1"}});
  EXPECT_EQ(lire(cheminEtat), fichierAvant);
  const LectureJournal l = lireJournal(lire(cheminJournal));
  ASSERT_EQ(l.enregistrements.size(), 3u);
  EXPECT_EQ(l.enregistrements[2]["changement"]["type"], "delete");
  EXPECT_EQ(l.enregistrements[2]["revision"], etat.revision);

  tuer();
  // Restart: the log is replayed on the state file, then folded into it.
  EtatServeurWifi apres = test::etatExemple(T);
  chargerEtat(apres, T);
  EXPECT_EQ(ops(apres.mutations), (std::vector<std::string>{"op-1", "op-2", "op-3"}));
  EXPECT_EQ(apres.tables, etat.tables);
  EXPECT_EQ(apres.revision, etat.revision);
  EXPECT_EQ(lire(cheminJournal), "");
  EXPECT_EQ(Json::parse(lire(cheminEtat))["mutations"].size(), 3u);
}

TEST_F(JournalSansServeur, RejouerUnJournalDejaReplieNeDoubleRien) {
  muter(upsert("op-1", "n1"));
  muter(upsert("op-2", "n1"));
  const std::string journal = lire(cheminJournal);
  tuer();
  EtatServeurWifi premier = test::etatExemple(T);
  chargerEtat(premier, T);  // folds: the state file holds both changes, the log is emptied
  premier.journal.reset();
  // A fold cut between writing the state file and emptying the log: both are there at the next start.
  ecrire(cheminJournal, journal);
  EtatServeurWifi second = test::etatExemple(T);
  chargerEtat(second, T);
  etat = std::move(second);  // the fixture's token still names a session there
  EXPECT_EQ(ops(etat.mutations), (std::vector<std::string>{"op-1", "op-2"}));
  EXPECT_EQ(etat.applied_op_uuids.size(), 2u);
  EXPECT_EQ(compterId(etat.tables["budget_depenses_perso"], "n1"), 1u);
  EXPECT_EQ(etat.tables, premier.tables);
  EXPECT_TRUE(etat.alertes.empty());
  // And a replay the device sends again is still known.
  EXPECT_TRUE(Json::parse(routeMutate(etat, ben, upsert("op-2", "n1"), T).corps).contains("idempotent"));
}

TEST_F(JournalSansServeur, FinCoupeeEcarteeMilieuEndommageMisDeCote) {
  muter(upsert("op-1", "n1"));
  muter(upsert("op-2", "n2"));
  muter(upsert("op-3", "n3"));
  const std::string journal = lire(cheminJournal);
  tuer();
  const std::size_t fin1 = journal.find('\n') + 1, fin2 = journal.find('\n', fin1) + 1;
  std::string milieuAltere = journal;
  milieuAltere[fin1 + 30] ^= 0x04;
  struct Cas {
    const char* nom;
    std::string texte;
    std::vector<std::string> repris;
    bool alerte;
  } cas[] = {
      {"dernière ligne coupée", journal.substr(0, journal.size() - 5), {"op-1", "op-2"}, false},
      {"dernière ligne réduite à sa moitié",
       journal.substr(0, fin2 + (journal.size() - fin2) / 2),
       {"op-1", "op-2"},
       false},
      {"ligne du milieu endommagée", milieuAltere, {"op-1"}, true},
  };
  const std::string fichierEtat = lire(cheminEtat);  // before any of the three changes
  for (const auto& c : cas) {
    ecrire(cheminEtat, fichierEtat);
    ecrire(cheminJournal, c.texte);
    for (const auto& e : fs::directory_iterator(fs::path(cheminJournal).parent_path()))
      if (e.path().filename().string().find(".illisible-") != std::string::npos) fs::remove(e.path());
    EtatServeurWifi apres = test::etatExemple(T);
    chargerEtat(apres, T + 1);
    apres.journal.reset();
    EXPECT_EQ(ops(apres.mutations), c.repris) << c.nom;
    EXPECT_EQ(compterId(apres.tables["budget_depenses_perso"], "n3"), 0u) << c.nom;
    EXPECT_EQ(lire(cheminJournal), "") << c.nom;  // a new log, after the fold
    const std::string cote = cheminJournal + ".illisible-" + std::to_string(T + 1);
    if (c.alerte) {
      ASSERT_EQ(apres.alertes.size(), 1u) << c.nom;
      EXPECT_NE(
          apres.alertes[0].find(
              "endommagé à la ligne 2 : 1 modification(s) reprise(s), 1 ligne(s) suivante(s) non reprise(s)"),
          std::string::npos)
          << apres.alertes[0];
      EXPECT_EQ(lire(cote), c.texte) << c.nom;  // kept whole for a person to look at
      // The status shows it.
      EXPECT_EQ(statutWifi(apres, false, T)["alertes"].size(), 1u) << c.nom;
    } else {
      EXPECT_TRUE(apres.alertes.empty()) << c.nom;
      EXPECT_FALSE(fs::exists(cote)) << c.nom;
    }
  }

  // A log that cannot be read at all (here a folder in its place): moved aside too, never replaced by
  // the next fold with what it held lost.
  ecrire(cheminEtat, fichierEtat);
  fs::remove(cheminJournal);
  fs::create_directory(cheminJournal);
  ecrire(cheminJournal + "/temoin", "à garder");
  EtatServeurWifi apres = test::etatExemple(T);
  chargerEtat(apres, T + 2);
  ASSERT_EQ(apres.alertes.size(), 1u);
  EXPECT_TRUE(apres.alertes[0].starts_with("Journal d'état Wi-Fi illisible (")) << apres.alertes[0];
  EXPECT_TRUE(apres.mutations.empty());
  EXPECT_EQ(lire(cheminJournal + ".illisible-" + std::to_string(T + 2) + "/temoin"), "à garder");
  // The next change starts a new log in its place.
  const std::string jeton = test::connecter(apres, "ben", T + 2);
  ASSERT_EQ(routeMutate(apres, jeton, upsert("op-4", "n4"), T + 2).code, 200);
  EXPECT_EQ(lireJournal(lire(cheminJournal)).enregistrements.size(), 1u);
  apres.journal.reset();
}

// Blocks the writer in the sync seam while closed; counts its passages.
class Porte {
 public:
  void passer() {
    std::unique_lock<std::mutex> l(m_m);
    ++m_passages;
    m_c.notify_all();
    m_c.wait(l, [&] { return !m_fermee; });
  }
  void fermer() {
    std::lock_guard<std::mutex> l(m_m);
    m_fermee = true;
    m_passages = 0;
  }
  void ouvrir() {
    {
      std::lock_guard<std::mutex> l(m_m);
      m_fermee = false;
    }
    m_c.notify_all();
  }
  bool attendrePassages(int n) {
    std::unique_lock<std::mutex> l(m_m);
    return m_c.wait_for(l, 10s, [&] { return m_passages >= n; });
  }

 private:
  std::mutex m_m;
  std::condition_variable m_c;
  bool m_fermee = false;
  int m_passages = 0;
};

class JournalServeur : public ::testing::Test {
 protected:
  test::DossierDonnees dossier;
  MagasinEnMemoire magasin{test::fichiersInterface()};
  std::unique_ptr<WifiRuntime> rt = std::make_unique<WifiRuntime>();
  Porte porte;
  std::uint16_t port = 0;
  std::string awa;

  void SetUp() override {
    rt->horloge = [] { return T; };
    journalDe(rt->etat).definirAvantSynchro([this] { porte.passer(); });
    auto r =
        demarrerServeurWifi(*rt, magasin.magasin(), test::portLibre(), test::instantaneExemple(T).dump());
    ASSERT_TRUE(r) << r.erreur();
    port = Json::parse(r.valeur())["port"].get<std::uint16_t>();
    awa = Json::parse(test::post(port, "/api/wifi/login", R"({"identifiant":"awa","pin_hash_hex":"pin-awa"})")
                          .corps)["token"]
              .get<std::string>();
  }
  void TearDown() override {
    porte.ouvrir();
    rt.reset();
  }

  std::future<test::ReponseHttp> envoyer(const std::string& op, const std::string& id) {
    return std::async(std::launch::async, [this, op, id] {
      return test::post(port, "/api/wifi/mutate", upsert(op, id).dump(), awa);
    });
  }
  template <class F>
  auto sousVerrou(F f) {
    std::lock_guard<std::mutex> v(rt->verrou);
    return f(journalDe(rt->etat));
  }
  // Waits until the server has appended `n` changes to the log since `depuis`.
  bool attendreAjouts(std::uint64_t depuis, std::uint64_t n) {
    const auto fin = std::chrono::steady_clock::now() + 10s;
    while (sousVerrou([](JournalEtat& j) { return j.dernier(); }) < depuis + n) {
      if (std::chrono::steady_clock::now() > fin) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  std::string cheminJournal() { return *JournalEtat::chemin(rt->etat); }
};

TEST_F(JournalServeur, ChangementsPendantUneSynchroPartagentLaSuivanteEtAttendentLeurOk) {
  const auto [ajoutes, synchros, synchronises] = sousVerrou([](JournalEtat& j) {
    return std::tuple(j.dernier(), j.synchronisations(), j.changementsSynchronises());
  });
  porte.fermer();
  auto a = envoyer("op-a", "na");
  ASSERT_TRUE(porte.attendrePassages(1));  // a's sync has begun and is held
  std::vector<std::future<test::ReponseHttp>> suivants;
  for (const char* op : {"op-b", "op-c", "op-d"}) suivants.push_back(envoyer(op, std::string("n") + op));
  ASSERT_TRUE(attendreAjouts(ajoutes, 4));  // all four accepted in the state…
  // …and none answered while its sync has not returned.
  EXPECT_EQ(a.wait_for(200ms), std::future_status::timeout);
  for (auto& s : suivants) EXPECT_EQ(s.wait_for(0ms), std::future_status::timeout);
  EXPECT_EQ(lireJournal(lire(cheminJournal())).enregistrements.size(), 1u);  // only a is written yet
  porte.ouvrir();
  EXPECT_EQ(a.get().code, 200);
  for (auto& s : suivants) EXPECT_EQ(s.get().code, 200);
  // One sync for a, one shared by the three accepted meanwhile.
  EXPECT_EQ(sousVerrou([](JournalEtat& j) { return j.synchronisations(); }) - synchros, 2u);
  EXPECT_EQ(sousVerrou([](JournalEtat& j) { return j.changementsSynchronises(); }) - synchronises, 4u);
  EXPECT_EQ(lireJournal(lire(cheminJournal())).enregistrements.size(), 4u);
}

TEST_F(JournalServeur, UneLectureNeMontreQueCeQuiEstDurable) {
  porte.fermer();
  auto a = envoyer("op-a", "na");
  ASSERT_TRUE(porte.attendrePassages(1));
  // The snapshot would show na: it waits for the same sync.
  auto instantane = std::async(std::launch::async, [&] {
    return test::echanger(port,
                          "GET /api/wifi/snapshot HTTP/1.1\r\nAuthorization: Bearer " + awa + "\r\n\r\n");
  });
  EXPECT_EQ(instantane.wait_for(200ms), std::future_status::timeout);
  porte.ouvrir();
  const test::ReponseHttp r = instantane.get();
  ASSERT_EQ(r.code, 200);
  EXPECT_EQ(compterId(Json::parse(r.corps)["tables"]["budget_depenses_perso"], "na"), 1u);
  EXPECT_EQ(a.get().code, 200);
}

#ifndef _WIN32
// POSIX: the data folder is moved away while the log is open (Windows refuses to move it).
TEST_F(JournalServeur, SynchroEnEchecRepondUneErreurEtDefaitLeChangement) {
  const std::string dossierEtat = fs::path(cheminJournal()).parent_path().string();
  const auto avant = sousVerrou([&](JournalEtat&) { return rt->etat.tables; });
  porte.fermer();
  auto a = envoyer("op-a", "na");
  ASSERT_TRUE(porte.attendrePassages(1));
  const std::uint64_t ajoutes = sousVerrou([](JournalEtat& j) { return j.dernier(); });
  auto b = envoyer("op-b", "r1");  // changes r1, which existed before
  ASSERT_TRUE(attendreAjouts(ajoutes, 1));
  fs::rename(dossierEtat, dossierEtat + "-ailleurs");  // b's write finds its log gone
  porte.ouvrir();
  EXPECT_EQ(a.get().code, 200);
  const test::ReponseHttp rb = b.get();
  EXPECT_EQ(rb.code, 503);
  EXPECT_TRUE(rb.corps.starts_with("Modification non enregistrée par l'appareil maître (")) << rb.corps;
  {
    std::lock_guard<std::mutex> v(rt->verrou);
    const EtatServeurWifi& e = rt->etat;
    EXPECT_EQ(ops(e.mutations), std::vector<std::string>{"op-a"});
    EXPECT_EQ(std::vector<std::string>(e.applied_op_uuids.begin(), e.applied_op_uuids.end()),
              std::vector<std::string>{"op-a"});
    EXPECT_EQ(e.tables.at("budget_depenses_perso").size(), avant.at("budget_depenses_perso").size() + 1);
    for (const auto& l : e.tables.at("budget_depenses_perso")) {
      if (l["id"] == "r1") {
        EXPECT_EQ(l, avant["budget_depenses_perso"][0]);  // b undone
      }
    }
  }
  // Sent again, it is taken as new, and both survive a restart (the state was written again whole).
  const test::ReponseHttp encore = test::post(port, "/api/wifi/mutate", upsert("op-b", "r1").dump(), awa);
  EXPECT_EQ(encore.code, 200);
  EXPECT_FALSE(Json::parse(encore.corps).contains("idempotent"));
  rt.reset();
  EtatServeurWifi apres = test::etatExemple(T);
  chargerEtat(apres, T);
  EXPECT_EQ(ops(apres.mutations), (std::vector<std::string>{"op-a", "op-b"}));
}
#endif

TEST_F(JournalServeur, ALArretLeJournalEstReplieDansLeFichierDEtat) {
  const std::string cheminEtat = *fichierEtatWifi("com.korvel.pecule");
  const std::string fichierAvant = lire(cheminEtat);
  for (const char* op : {"op-1", "op-2", "op-3"})
    ASSERT_EQ(envoyer(op, std::string("n") + op).get().code, 200);
  EXPECT_EQ(lire(cheminEtat), fichierAvant);
  EXPECT_EQ(lireJournal(lire(cheminJournal())).enregistrements.size(), 3u);
  const std::string journal = cheminJournal();
  rt.reset();
  EXPECT_EQ(lire(journal), "");
  // The state file in its format: the same keys as before the log existed, the changes in it.
  const Json f = Json::parse(lire(cheminEtat));
  std::set<std::string> cles;
  for (const auto& [cle, _] : f.items()) cles.insert(cle);
  EXPECT_EQ(cles, (std::set<std::string>{"applied_op_ms", "applied_op_uuids", "mutations", "revision",
                                         "sessions"}));
  EXPECT_EQ(ops(f["mutations"]), (std::vector<std::string>{"op-1", "op-2", "op-3"}));
  EXPECT_EQ(f["sessions"].size(), 1u);
}

}  // namespace
}  // namespace korvel::lan
