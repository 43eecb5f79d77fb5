// The host's real command table.
#include "commandes.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "korvel/commandes_natives.hpp"
#include "korvel/lan/wifi_runtime.hpp"

namespace korvel {
namespace {

// Registers the real handlers with a launcher that only counts its calls, so that opening a link
// has no outside effect.
TEST(Commandes, LaTableDuPontEstCompleteEtVerifieSesArguments) {
  const ContexteApplication contexte = construireContexte(magasinInterface());
  lan::WifiRuntime wifi;
  int lancements = 0;
  // An empty folder environment is enough: the save command is prepared further down but never
  // run.
  ServicesHote services{contexte, EnvironnementDossiers{},
                        [&](const std::string&) -> Resultat<Rien> {
                          ++lancements;
                          return Rien{};
                        },
                        wifi};
  TableCommandes table;
  enregistrerCommandes(table, services);

  // The expected list is alphabetical, the order in which noms walks its map.
  EXPECT_EQ(table.noms(), (std::vector<std::string>{
                              "arreter_serveur_wifi", "confirmer_mutations_wifi", "demarrer_serveur_wifi",
                              "enregistrer_fichier_local", "etat_serveur_wifi", "maj_snapshot_wifi",
                              "ouvrir_url_externe", "revoquer_session_wifi", "tirer_mutations_wifi"}));

  // The port is given as text, so preparer refuses the call before the handler can touch wifi.
  auto refus = table.appeler("demarrer_serveur_wifi", {{"port", "47820"}, {"snapshotJson", "{}"}});
  ASSERT_FALSE(refus.ok());
  EXPECT_EQ(refus.erreur(),
            "Argument invalide pour demarrer_serveur_wifi : port (entier de 0 à 65535 attendu)");
  EXPECT_FALSE(wifi.enMarche.load()) << "a rejected call must not start the server";

  // No server has been started, so actif is false, yet the status still carries a port.
  auto etat = table.appeler("etat_serveur_wifi", nlohmann::json::object());
  ASSERT_TRUE(etat.ok());
  auto statut = nlohmann::json::parse(etat.valeur().value());
  EXPECT_EQ(statut["actif"], false);
  EXPECT_EQ(statut["port"], 47820);

  ASSERT_TRUE(table.appeler("ouvrir_url_externe", {{"url", "https://wa.me/242061234567?text=Bonjour"}}).ok());
  EXPECT_EQ(lancements, 1);

  // Every command the page may call (the description it is typed from) has its handler here.
  std::vector<std::string> decrites;
  for (const auto& d : commandes_natives::kToutes) decrites.emplace_back(d.nom);
  // The description may list commands in another order, while noms is already sorted.
  std::sort(decrites.begin(), decrites.end());
  EXPECT_EQ(table.noms(), decrites);

  // What may wait on a listener or the disk runs off the window's thread.
  for (const char* nom : {"enregistrer_fichier_local", "demarrer_serveur_wifi", "arreter_serveur_wifi"}) {
    // One argument set serves three commands, since preparer ignores arguments a command does not
    // declare. The port is written 0u because a signed 0 would not count as an unsigned JSON
    // number. Nothing is executed: no file is written and no server starts.
    auto appel = table.preparer(nom, {{"dossierApp", ""},
                                      {"nomFichier", ""},
                                      {"contenuBase64", ""},
                                      {"ouvrirApres", false},
                                      {"port", 0u},
                                      {"snapshotJson", "{}"}});
    ASSERT_TRUE(appel.ok()) << nom << ": " << appel.erreur();
    EXPECT_TRUE(appel.valeur().bloquant) << nom;
  }
}

// The name has no entry in the generated table, so enregistrerDecrite throws before storing the
// handler, which never runs.
TEST(Commandes, UnGestionnaireSansDescriptionEstRefuse) {
  TableCommandes table;
  EXPECT_THROW(table.enregistrerDecrite("formater_disque",
                                        [](const nlohmann::json&) -> Resultat<Reponse> { return Reponse{}; }),
               std::logic_error);
}

}  // namespace
}  // namespace korvel
