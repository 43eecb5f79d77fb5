/*
 * Fills the command table with lambdas that unpack JSON arguments, call the file, link or Wi-Fi
 * function, and turn its outcome into a Resultat<Reponse>. The lambdas keep references to the
 * services, which must therefore outlive the table.
 */
#include "commandes.hpp"

#include "korvel/lan/commandes_wifi.hpp"
#include "korvel/lan/wifi_runtime.hpp"

namespace korvel {

namespace {

// at throws when the key is absent and get throws when the value is not a string; neither is
// caught here, so the exception leaves the command.
std::string texte(const nlohmann::json& a, const char* cle) { return a.at(cle).get<std::string>(); }

void enregistrerSortieFichiers(TableCommandes& table, ServicesHote& s) {
  table.enregistrerDecrite("enregistrer_fichier_local", [&s](const nlohmann::json& a) -> Resultat<Reponse> {
    DemandeEnregistrement d{texte(a, "dossierApp"), texte(a, "nomFichier"), texte(a, "contenuBase64"),
                            a.at("ouvrirApres").get<bool>()};
    Resultat<std::string> chemin = enregistrerFichierLocal(d, s.dossiers, s.lanceur);
    // The two Resultat types do not convert into each other, so the error text is wrapped again.
    if (!chemin) return echec(chemin.erreur());
    return Reponse{std::move(chemin).valeur()};
  });

  table.enregistrerDecrite("ouvrir_url_externe", [&s](const nlohmann::json& a) -> Resultat<Reponse> {
    Resultat<Rien> r = ouvrirUrlExterne(texte(a, "url"), s.contexte.liensAutorises(), s.lanceur);
    if (!r) return echec(r.erreur());
    // An empty Reponse means success without a value, which the window's bridge passes to the page
    // as null.
    return Reponse{};
  });
}

// Adapts the Wi-Fi functions that can fail; those returning plain text are wrapped directly in
// their lambdas.
Resultat<Reponse> versReponse(Resultat<std::string> r) {
  if (!r) return echec(r.erreur());
  return Reponse{std::move(r).valeur()};
}

void enregistrerCommandesWifi(TableCommandes& table, ServicesHote& s) {
  // Capturing these references binds the runtime and the store themselves, not the local names, so
  // the lambdas stay valid after this function returns.
  lan::WifiRuntime& wifi = s.wifi;
  const MagasinFichiers& fichiers = *s.contexte.fichiers;
  table.enregistrerDecrite("demarrer_serveur_wifi", [&wifi, &fichiers](const nlohmann::json& a) {
    return versReponse(lan::demarrerServeurWifi(wifi, fichiers, a.at("port").get<std::uint16_t>(),
                                                texte(a, "snapshotJson")));
  });
  table.enregistrerDecrite("arreter_serveur_wifi", [&wifi](const nlohmann::json&) -> Resultat<Reponse> {
    lan::arreterServeurWifi(wifi);
    return Reponse{};
  });
  table.enregistrerDecrite("etat_serveur_wifi", [&wifi](const nlohmann::json&) -> Resultat<Reponse> {
    return Reponse{lan::etatServeurWifi(wifi)};
  });
  table.enregistrerDecrite("maj_snapshot_wifi", [&wifi](const nlohmann::json& a) {
    return versReponse(lan::majSnapshotWifi(wifi, texte(a, "snapshotJson")));
  });
  table.enregistrerDecrite("tirer_mutations_wifi", [&wifi](const nlohmann::json&) -> Resultat<Reponse> {
    return Reponse{lan::tirerMutationsWifi(wifi)};
  });
  table.enregistrerDecrite("confirmer_mutations_wifi", [&wifi](const nlohmann::json& a) {
    return versReponse(lan::confirmerMutationsWifi(wifi, texte(a, "accuseJson")));
  });
  table.enregistrerDecrite("revoquer_session_wifi", [&wifi](const nlohmann::json& a) -> Resultat<Reponse> {
    lan::revoquerSessionWifi(wifi, texte(a, "token"));
    return Reponse{};
  });
}

}  // namespace

void enregistrerCommandes(TableCommandes& table, ServicesHote& services) {
  enregistrerSortieFichiers(table, services);
  enregistrerCommandesWifi(table, services);
}

}  // namespace korvel
