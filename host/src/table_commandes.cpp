/*
 * Registration fills a map from command name to argument list, handler and blocking flag. A
 * message is then parsed, looked up and checked argument by argument before an AppelPrepare is
 * built. That prepared call owns a copy of its arguments but only points at the handler inside the
 * map, so the table must outlive it. Registration mistakes throw, whereas bad calls come back as
 * error texts.
 */
#include "table_commandes.hpp"

#include <stdexcept>

#include "korvel/commandes_natives.hpp"

namespace korvel {

namespace {

bool estDuType(const nlohmann::json& v, TypeArgument type) {
  switch (type) {
    case TypeArgument::Texte:
      return v.is_string();
    case TypeArgument::Booleen:
      return v.is_boolean();
    // A port sent as text is refused, and so is a negative number. A value built in C++ from a
    // signed int is refused too, even when positive: it is not stored as unsigned.
    case TypeArgument::Port:
      // JSON numbers written as 8080.0 are still whole ports.
      if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= 65535;
      if (v.is_number_float()) {
        double d = v.get<double>();
        // The range is tested before the cast, which is undefined for a double that does not fit.
        // 80.5 is cut to 80, differs from the original and is refused.
        return d >= 0 && d <= 65535 && d == static_cast<double>(static_cast<std::uint32_t>(d));
      }
      return false;
  }
  return false;
}

std::string_view nomDuType(TypeArgument type) {
  switch (type) {
    case TypeArgument::Texte:
      return "texte";
    case TypeArgument::Booleen:
      return "booléen";
    case TypeArgument::Port:
      return "entier de 0 à 65535";
  }
  return "?";
}

}  // namespace

void TableCommandes::enregistrer(std::string nom, std::vector<Parametre> parametres,
                                 Gestionnaire gestionnaire, bool bloquant) {
  // emplace does not replace an entry, so a duplicate name throws and the first handler stays.
  if (!m_commandes.emplace(std::move(nom), Commande{std::move(parametres), std::move(gestionnaire), bloquant})
           .second) {
    throw std::logic_error("commande enregistrée deux fois");
  }
}

void TableCommandes::enregistrer(const DescriptionCommande& d, Gestionnaire gestionnaire) {
  enregistrer(std::string(d.nom), {d.parametres.begin(), d.parametres.end()}, std::move(gestionnaire),
              d.bloquante);
}

void TableCommandes::enregistrerDecrite(std::string_view nom, Gestionnaire gestionnaire) {
  for (const DescriptionCommande& d : commandes_natives::kToutes) {
    if (d.nom == nom) return enregistrer(d, std::move(gestionnaire));
  }
  throw std::logic_error("commande non décrite : " + std::string(nom));
}

Resultat<AppelPrepare> TableCommandes::preparer(std::string_view message) const {
  // With exceptions turned off, bad JSON gives a discarded value, tested on the next line.
  nlohmann::json m = nlohmann::json::parse(message, nullptr, false);
  if (m.is_discarded() || !m.is_object() || !m.contains("commande") || !m["commande"].is_string()) {
    return echec("Message du pont mal formé.");
  }
  // The empty object stands in only when the key is absent; an explicit null is kept and refused
  // below as not an object.
  nlohmann::json arguments = m.value("arguments", nlohmann::json::object());
  return preparer(m["commande"].get<std::string>(), arguments);
}

Resultat<AppelPrepare> TableCommandes::preparer(const std::string& nom,
                                                const nlohmann::json& arguments) const {
  auto it = m_commandes.find(nom);
  if (it == m_commandes.end()) return echec("Commande inconnue : " + nom);
  if (!arguments.is_object()) return echec("Arguments invalides pour " + nom + " : objet attendu.");
  // Only declared arguments are checked. Extra ones are not refused and reach the handler with the
  // rest.
  for (const Parametre& p : it->second.parametres) {
    auto a = arguments.find(p.nom);
    if (a == arguments.end() || a->is_null()) {
      return echec("Argument manquant pour " + nom + " : " + std::string(p.nom));
    }
    if (!estDuType(*a, p.type)) {
      return echec("Argument invalide pour " + nom + " : " + std::string(p.nom) + " (" +
                   std::string(nomDuType(p.type)) + " attendu)");
    }
  }
  // Map elements keep their address when others are added, so this pointer survives later
  // registrations.
  return AppelPrepare{&it->second.gestionnaire, arguments, it->second.bloquant};
}

Resultat<Reponse> TableCommandes::appeler(std::string_view message) const {
  Resultat<AppelPrepare> appel = preparer(message);
  if (!appel) return echec(appel.erreur());
  return appel.valeur().executer();
}

Resultat<Reponse> TableCommandes::appeler(const std::string& nom, const nlohmann::json& arguments) const {
  Resultat<AppelPrepare> appel = preparer(nom, arguments);
  if (!appel) return echec(appel.erreur());
  return appel.valeur().executer();
}

// The names come out sorted, because the map is ordered by key.
std::vector<std::string> TableCommandes::noms() const {
  std::vector<std::string> r;
  for (const auto& [nom, _] : m_commandes) r.push_back(nom);
  return r;
}

}  // namespace korvel
