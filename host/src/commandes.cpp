#include "commandes.hpp"

#include "korvel/lan/wifi_runtime.hpp"

namespace korvel {

namespace {

std::string texte(const nlohmann::json& a, const char* cle) { return a.at(cle).get<std::string>(); }

void enregistrerSortieFichiers(TableCommandes& table, ServicesHote& s) {
  table.enregistrer("enregistrer_fichier_local",
                    {{"dossierApp", TypeArgument::Texte},
                     {"nomFichier", TypeArgument::Texte},
                     {"contenuBase64", TypeArgument::Texte},
                     {"ouvrirApres", TypeArgument::Booleen}},
                    [&s](const nlohmann::json& a) -> Resultat<Reponse> {
                      DemandeEnregistrement d{texte(a, "dossierApp"), texte(a, "nomFichier"),
                                              texte(a, "contenuBase64"), a.at("ouvrirApres").get<bool>()};
                      Resultat<std::string> chemin = enregistrerFichierLocal(d, s.dossiers, s.lanceur);
                      if (!chemin) return echec(chemin.erreur());
                      return Reponse{std::move(chemin).valeur()};
                    });

  table.enregistrer("ouvrir_url_externe", {{"url", TypeArgument::Texte}},
                    [&s](const nlohmann::json& a) -> Resultat<Reponse> {
                      ListeLiensAutorises liste{s.contexte.baseClicPourDiscuter, s.contexte.adresseEditeur};
                      Resultat<Rien> r = ouvrirUrlExterne(texte(a, "url"), liste, s.lanceur);
                      if (!r) return echec(r.erreur());
                      return Reponse{};
                    });
}

}  // namespace

void enregistrerCommandes(TableCommandes& table, ServicesHote& services) {
  enregistrerSortieFichiers(table, services);
}

}  // namespace korvel
