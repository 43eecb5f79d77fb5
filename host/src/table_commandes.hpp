#pragma once
// The command bridge: native commands by name, each with the arguments it takes. A message
// from the page is checked against the table before any command runs.

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "description_commande.hpp"
#include "korvel/resultat.hpp"

namespace korvel {

// A command answers a text, or nothing (nullopt), or a French error text.
using Reponse = std::optional<std::string>;
using Gestionnaire = std::function<Resultat<Reponse>(const nlohmann::json& arguments)>;

// A checked call, ready to run on whichever thread suits it.
struct AppelPrepare {
  const Gestionnaire* gestionnaire;
  nlohmann::json arguments;
  bool bloquant;
  Resultat<Reponse> executer() const { return (*gestionnaire)(arguments); }
};

class TableCommandes {
 public:
  void enregistrer(std::string nom, std::vector<Parametre> parametres, Gestionnaire gestionnaire,
                   bool bloquant = false);
  // A described command: its arguments and whether it blocks come from the description.
  void enregistrer(const DescriptionCommande& description, Gestionnaire gestionnaire);
  // By name, from the generated table of the host's commands; throws for an undescribed name.
  void enregistrerDecrite(std::string_view nom, Gestionnaire gestionnaire);

  // `message` is the page's JSON text {"commande": name, "arguments": {...}}.
  Resultat<AppelPrepare> preparer(std::string_view message) const;
  Resultat<AppelPrepare> preparer(const std::string& nom, const nlohmann::json& arguments) const;
  Resultat<Reponse> appeler(std::string_view message) const;
  Resultat<Reponse> appeler(const std::string& nom, const nlohmann::json& arguments) const;

  std::vector<std::string> noms() const;

 private:
  struct Commande {
    std::vector<Parametre> parametres;
    Gestionnaire gestionnaire;
    bool bloquant;
  };
  std::map<std::string, Commande, std::less<>> m_commandes;
};

}  // namespace korvel
