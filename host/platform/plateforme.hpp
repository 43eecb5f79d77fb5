#pragma once
// Everything that touches the operating system or the window toolkit. The rest of the host
// includes only this header; a port to another system is one new folder beside linux/.

#include <cstddef>
#include <functional>
#include <string>

#include "../src/contexte_application.hpp"
#include "../src/sortie_fichiers.hpp"
#include "../src/table_commandes.hpp"
#include "korvel/resultat.hpp"

namespace korvel::plateforme {

// Runs `travail` on a new thread with a stack of `taillePile` bytes and waits for it.
// False when the thread could not be created.
bool executerSurFilAuxiliaire(std::size_t taillePile, const std::function<void()>& travail);

// Opens a file or an address with the desktop's default handler, without waiting for it.
Resultat<Rien> lancerSansAttendre(const std::string& cheminOuUrl);

EnvironnementDossiers lireEnvironnementDossiers();

// Opens the window on the embedded interface and runs the event loop until it is closed.
// An error when the window or the web view cannot be started.
Resultat<Rien> executerFenetre(const ContexteApplication& contexte, const TableCommandes& commandes);

}  // namespace korvel::plateforme
