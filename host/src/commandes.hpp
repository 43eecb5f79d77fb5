#pragma once
// The host's command table: every native command the interface may call, with its arguments.

#include "contexte_application.hpp"
#include "sortie_fichiers.hpp"
#include "table_commandes.hpp"

namespace korvel::lan {
struct WifiRuntime;
}

namespace korvel {

struct ServicesHote {
  const ContexteApplication& contexte;
  EnvironnementDossiers dossiers;
  Lanceur lanceur;
  lan::WifiRuntime& wifi;
};

void enregistrerCommandes(TableCommandes& table, ServicesHote& services);

}  // namespace korvel
