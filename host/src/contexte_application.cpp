#include "contexte_application.hpp"

#include <stdexcept>

namespace korvel {

namespace {

constexpr std::string_view kSchema = "korvel";
constexpr std::string_view kHote = "app";
constexpr std::string_view kSiteEditeur = "https://korvel-pecule.app";
constexpr std::string_view kSiteEditeurWww = "https://www.korvel-pecule.app";

std::string politique(std::string_view origine) {
  std::string p =
      "default-src 'self' 'unsafe-inline' 'unsafe-eval' data: blob:; img-src 'self' data: blob:; "
      "font-src 'self' data:; connect-src 'self' ";
  p += std::string(kSiteEditeur) + " " + std::string(kSiteEditeurWww) + " ";
  p += "ipc: http://ipc.localhost https://ipc.localhost ";
  p += std::string(origine) + " ";
  p += "http://127.0.0.1:* http://localhost:*;";
  return p;
}

}  // namespace

std::string ContexteApplication::origineApplication() const {
  return std::string(schemaApplication) + "://" + std::string(hoteApplication);
}

std::string ContexteApplication::adresseDemarrage() const {
  return origineApplication() + "/" + std::string(pageDemarrage);
}

ContexteApplication construireContexte(const MagasinFichiers& fichiers) {
  ContexteApplication c{
      .nomProduit = "KORVEL Pécule Pro",
      .version = "1.0.1",
      .identifiant = "com.korvel.pecule",
      .libelleFenetre = "main",
      .pageDemarrage = "index.html",
      .schemaApplication = kSchema,
      .hoteApplication = kHote,
      .largeur = 1200,
      .hauteur = 800,
      .largeurMin = 360,
      .hauteurMin = 560,
      .politiqueSecurite = {},
      .icones = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico"},
      .baseClicPourDiscuter = "https://wa.me/",
      .adresseEditeur = "https://www.korvel-pecule.app/",
      .fichiers = &fichiers,
  };
  c.politiqueSecurite = politique(c.origineApplication());
  if (!fichiers.contient("/" + std::string(c.pageDemarrage))) {
    throw std::runtime_error("index.html absent du magasin de fichiers intégré");
  }
  return c;
}

}  // namespace korvel
