/*
 * Builds the fixed configuration from the product constants and literals, and joins its parts into
 * the addresses the window uses.
 */
#include "contexte_application.hpp"

#include <stdexcept>

#include "korvel/produit.hpp"

namespace korvel {

std::string ContexteApplication::origineApplication() const {
  return std::string(schemaApplication) + "://" + std::string(hoteApplication);
}

std::string ContexteApplication::adresseDemarrage() const {
  return origineApplication() + "/" + std::string(pageDemarrage);
}

// Only the store's address is kept, so the store must outlive the context.
ContexteApplication construireContexte(const MagasinFichiers& fichiers) {
  ContexteApplication c{
      .nomProduit = produit::nom,
      .version = produit::version,
      .identifiant = produit::identifiant,
      .libelleFenetre = "main",
      .pageDemarrage = "index.html",
      .schemaApplication = produit::schemaApplication,
      .hoteApplication = produit::hoteApplication,
      .largeur = 1200,
      .hauteur = 800,
      .largeurMin = 360,
      .hauteurMin = 560,
      .politiqueSecurite = std::string(produit::politiqueSecurite),
      .icones = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico"},
      .baseClicPourDiscuter = produit::baseClicPourDiscuter,
      .adresseEditeur = produit::adresseEditeur,
      .fichiers = &fichiers,
  };
  // The page name has no leading slash but store keys do, so "index.html" is looked up as
  // "/index.html". Throwing here stops the start before any window opens.
  if (!fichiers.contient("/" + std::string(c.pageDemarrage))) {
    throw std::runtime_error("index.html absent du magasin de fichiers intégré");
  }
  return c;
}

}  // namespace korvel
