// The system layer itself, on whichever system the tests run: files under folders with accents,
// durable replacement, the random source, the readiness multiplexer and the outgoing-address lookup.
#include "korvel/lan/plateforme.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "korvel/lan/fichier_etat.hpp"
#include "korvel/lan/routes.hpp"
#include "outils_test.hpp"

namespace korvel::lan {
namespace {

namespace pf = plateforme;
namespace fs = std::filesystem;

fs::path cheminUtf8(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }

std::size_t nombreDeFichiers(const fs::path& dossier) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(dossier)) n += e.is_regular_file();
  return n;
}

TEST(PlateformeFichiers, CheminsAccentuesEcritsRemplacesEtRelus) {
  test::DossierDonnees dossier("korvel-lan-Données-é-");
  const std::string cible = dossier.chemin() + "/Aïssa/Épargne/état.json";  // folders missing
  ASSERT_TRUE(pf::ecrireFichierPrive(cible, "premier")) << "missing folders are created";
  ASSERT_TRUE(pf::ecrireFichierPrive(cible, "second")) << "an existing file is replaced";
  std::string contenu, erreur;
  ASSERT_EQ(pf::lireFichier(cible, contenu, erreur), pf::Lecture::Lu) << erreur;
  EXPECT_EQ(contenu, "second");
  EXPECT_TRUE(fs::exists(cheminUtf8(dossier.chemin()) / fs::path(u8"Aïssa") / fs::path(u8"Épargne") /
                         fs::path(u8"état.json")))
      << "the name on disk is the UTF-8 one, not its code-page reading";
  EXPECT_EQ(nombreDeFichiers(cheminUtf8(cible).parent_path()), 1u) << "no temporary file left beside it";

  ASSERT_TRUE(pf::ajouterDurablement(cible + ".jsonl", "a\n"));
  ASSERT_TRUE(pf::ajouterDurablement(cible + ".jsonl", "b\n"));
  ASSERT_EQ(pf::lireFichier(cible + ".jsonl", contenu, erreur), pf::Lecture::Lu) << erreur;
  EXPECT_EQ(contenu, "a\nb\n");

  ASSERT_TRUE(pf::renommer(cible, cible + ".illisible-1"));
  EXPECT_EQ(pf::lireFichier(cible, contenu, erreur), pf::Lecture::Absent);
  ASSERT_EQ(pf::lireFichier(cible + ".illisible-1", contenu, erreur), pf::Lecture::Lu) << erreur;
  EXPECT_EQ(contenu, "second");
  EXPECT_EQ(pf::lireFichier(dossier.chemin() + "/absent/x.json", contenu, erreur), pf::Lecture::Absent);
}

TEST(PlateformeFichiers, EchecNommeEtFichierPrecedentIntact) {
  test::DossierDonnees dossier;
  const std::string cible = dossier.chemin() + "/etat.json";
  ASSERT_TRUE(pf::ecrireFichierPrive(cible, "garde"));
  // A folder where the file's folder should be: the write fails, names its call, and changes nothing.
  ASSERT_TRUE(pf::ecrireFichierPrive(dossier.chemin() + "/bloc", "x"));
  auto r = pf::ecrireFichierPrive(dossier.chemin() + "/bloc/etat.json", "y");
  ASSERT_FALSE(r);
  EXPECT_NE(r.erreur().find('('), std::string::npos) << r.erreur();
  std::string contenu, erreur;
  ASSERT_EQ(pf::lireFichier(cible, contenu, erreur), pf::Lecture::Lu);
  EXPECT_EQ(contenu, "garde");
}

// The state file under a data folder with accents (a Windows user named Aïssa): written, then read
// back by a new start, the session still valid.
TEST(PlateformeFichiers, EtatRetrouveApresRedemarrageSousDossierAccentue) {
  constexpr std::int64_t T = 1797292800000;
  test::DossierDonnees dossier("korvel-lan-Aïssa-");
  EtatServeurWifi avant = test::etatExemple(T);
  const std::string jeton = test::connecter(avant, "awa", T);
  const auto chemin = fichierEtatWifi(avant.identifiant_paquet);
  ASSERT_TRUE(chemin);
  const std::string s(1, pf::kSeparateur);
  EXPECT_EQ(*chemin, dossier.chemin() + s + "KORVEL" + s + "com.korvel.pecule" + s + "wifi_state.json");
  EXPECT_TRUE(fs::exists(cheminUtf8(*chemin)));

  EtatServeurWifi apres = test::etatExemple(T);
  chargerEtat(apres, T);
  EXPECT_TRUE(apres.alertes.empty());
  ASSERT_EQ(apres.sessions.size(), 1u);
  EXPECT_EQ(routeSnapshot(apres, jeton, T + 1000).code, 200);
}

TEST(PlateformeAleatoire, OctetsDuSysteme) {
  std::set<std::string> tirages;
  for (int i = 0; i < 4; ++i) {
    std::string octets(32, '\0');
    ASSERT_TRUE(pf::octetsAleatoires(octets.data(), octets.size()));
    EXPECT_NE(octets, std::string(32, '\0'));
    tirages.insert(octets);
  }
  EXPECT_EQ(tirages.size(), 4u) << "the same 256 bits drawn twice";
}

// A connected pair on loopback, through a listener of the layer itself.
struct Paire {
  pf::Socket ecoute = pf::kSocketInvalide, serveur = pf::kSocketInvalide;
  int client = -1;
  Paire() {
    auto e = pf::ouvrirEcoute(0);
    if (!e) return;
    ecoute = e.valeur();
    const std::uint16_t port = pf::portLocal(ecoute).valeur();
    if (!pf::rendreNonBloquant(ecoute)) return;
    client = test::connecterBoucle(port);
    std::uint32_t pair = 0, locale = 0;
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pf::accepter(ecoute, serveur, pair, locale) != pf::Acceptation::Connexion &&
           std::chrono::steady_clock::now() < fin) {
    }
  }
  ~Paire() {
    if (client >= 0) test::systeme::fermerSocket(client);
    if (serveur != pf::kSocketInvalide) pf::fermer(serveur);
    if (ecoute != pf::kSocketInvalide) pf::fermer(ecoute);
  }
};

bool contient(const std::vector<pf::Scruteur::Evenement>& evs, std::uint64_t id, bool lecture,
              bool ecriture) {
  for (const auto& e : evs)
    if (e.id == id && (!lecture || e.lecture) && (!ecriture || e.ecriture)) return true;
  return false;
}

TEST(PlateformeScruteur, ReveilLectureEcritureEtRetrait) {
  pf::Scruteur s;
  ASSERT_TRUE(s.pret());
  Paire p;
  ASSERT_NE(p.serveur, pf::kSocketInvalide);
  std::vector<pf::Scruteur::Evenement> evs;

  s.ajouter(p.serveur, 7, true, false);
  s.attendre(evs, 50);
  EXPECT_FALSE(contient(evs, 7, true, false)) << "readable with nothing sent";

  s.reveiller();  // from another thread, as the loops do
  std::thread([&] { s.reveiller(); }).join();
  s.attendre(evs, 5000);
  EXPECT_TRUE(contient(evs, 0, false, false)) << "wake-up not reported";
  s.attendre(evs, 50);
  EXPECT_FALSE(contient(evs, 0, false, false)) << "the wake-up was not consumed";

  ASSERT_TRUE(test::envoyer(p.client, "GET / HTTP/1.1\r\n\r\n"));
  s.attendre(evs, 5000);
  ASSERT_TRUE(contient(evs, 7, true, false));
  char tampon[64];
  EXPECT_EQ(pf::lire(p.serveur, tampon, sizeof tampon), 18);
  EXPECT_EQ(pf::lire(p.serveur, tampon, sizeof tampon), -1) << "nothing more to read now";

  s.modifier(p.serveur, 8, false, true);
  s.attendre(evs, 5000);
  EXPECT_TRUE(contient(evs, 8, false, true)) << "an idle connection is writable";
  EXPECT_EQ(pf::ecrire(p.serveur, "ok", 2), 2);
  ASSERT_EQ(test::systeme::attendreLisible(p.client, 5000), 1);
  EXPECT_EQ(::recv(p.client, tampon, sizeof tampon, 0), 2);  // read: closing it later sends no reset

  s.retirer(p.serveur);
  ASSERT_TRUE(test::envoyer(p.client, "encore"));
  s.attendre(evs, 50);
  EXPECT_FALSE(contient(evs, 8, false, false)) << "a removed socket still reported";

  // A socket watched for nothing (a worker has it) is not reported when its peer closes: a
  // level-triggered report would wake the loop again and again until the worker is done.
  s.ajouter(p.serveur, 9, false, false);
  test::systeme::fermerSocket(p.client);
  p.client = -1;
  s.attendre(evs, 100);
  EXPECT_FALSE(contient(evs, 9, false, false)) << "a close reported on a socket watched for nothing";
  // Watched for reading, the close is readable, then reads as the end of the stream: not an error.
  s.modifier(p.serveur, 9, true, false);
  bool fin = false;
  for (int i = 0; i < 10 && !fin; ++i) {
    s.attendre(evs, 1000);
    for (const auto& e : evs)
      if (e.id == 9) {
        EXPECT_TRUE(e.lecture);
        EXPECT_FALSE(e.erreur) << "a close is not an error";
        long n;
        while ((n = pf::lire(p.serveur, tampon, sizeof tampon)) > 0) {
        }
        fin = n == 0;
      }
  }
  EXPECT_TRUE(fin) << "end of stream not seen";
}

TEST(PlateformeReseau, AdresseSortanteVersLaBoucleLocale) {
  // A connected UDP socket sends nothing: the system only picks the interface, here the loopback one.
  EXPECT_EQ(pf::adresseLocaleVers("127.0.0.1", 80), std::optional<std::uint32_t>(0x7F000001u));
  EXPECT_EQ(pf::adresseLocaleVers("pas une adresse", 80), std::nullopt);
}

}  // namespace
}  // namespace korvel::lan
