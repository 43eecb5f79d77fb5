/*
 * Starts the program in order: context, services, command table, then the window, which blocks
 * until closed. A failure at the thread, context or window step is printed and returns 1.
 */
#include "demarrage.hpp"

#include <exception>
#include <iostream>
#include <memory>
#include <optional>

#include "../platform/plateforme.hpp"
#include "commandes.hpp"
#include "korvel/lan/wifi_runtime.hpp"

namespace korvel {

namespace {
constexpr std::size_t kPileConfiguration = 8 * 1024 * 1024;
}

int demarrer() {
  // Created first and so destroyed last, after the commands that refer to it.
  auto wifi = std::make_unique<lan::WifiRuntime>();

  std::optional<ContexteApplication> contexte;
  std::string echecConstruction;
  const bool fil = plateforme::executerSurFilAuxiliaire(kPileConfiguration, [&] {
    // An exception leaving the thread's function would end the process, so its text is carried out
    // and contexte stays empty.
    try {
      contexte = construireContexte(magasinInterface());
    } catch (const std::exception& e) {
      echecConstruction = e.what();
    }
  });
  if (!fil) {
    std::cerr << "unable to create thread with 8MiB stack\n";
    return 1;
  }
  if (!contexte) {
    std::cerr << "Erreur au démarrage de l'application KORVEL : " << echecConstruction << "\n";
    return 1;
  }

  ServicesHote services{*contexte, plateforme::lireEnvironnementDossiers(), plateforme::lancerSansAttendre,
                        *wifi};
  TableCommandes commandes;
  enregistrerCommandes(commandes, services);

  Resultat<Rien> fenetre = plateforme::executerFenetre(*contexte, commandes);
  if (!fenetre) {
    std::cerr << "Erreur au démarrage de l'application KORVEL\n(" << fenetre.erreur() << ")\n";
    return 1;
  }
  return 0;
}

}  // namespace korvel
