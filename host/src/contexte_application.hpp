#pragma once
// Built-in configuration: there is no configuration file and no command-line option.

#include <array>
#include <string>
#include <string_view>

#include "korvel/magasin_fichiers.hpp"
#include "sortie_fichiers.hpp"

namespace korvel {

struct ContexteApplication {
  std::string_view nomProduit;
  std::string_view version;
  std::string_view identifiant;        // also names the web view's data folder
  std::string_view libelleFenetre;     // "main"
  std::string_view pageDemarrage;      // path in the embedded store
  std::string_view schemaApplication;  // custom URI scheme serving the embedded store
  std::string_view hoteApplication;
  int largeur, hauteur, largeurMin, hauteurMin;
  std::string politiqueSecurite;
  std::array<std::string_view, 4> icones;
  // Link allow-list of the external opener: only these prefixes leave the program.
  std::string_view baseClicPourDiscuter;
  std::string_view adresseEditeur;
  const MagasinFichiers* fichiers;

  std::string origineApplication() const;  // "korvel://app"
  std::string adresseDemarrage() const;    // "korvel://app/index.html"
  ListeLiensAutorises liensAutorises() const { return {baseClicPourDiscuter, adresseEditeur}; }
};

ContexteApplication construireContexte(const MagasinFichiers& fichiers);

}  // namespace korvel
