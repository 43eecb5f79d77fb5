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

#include "korvel/resultat.hpp"

namespace korvel {

enum class TypeArgument { Texte, Booleen, Port };

struct Parametre {
  std::string_view nom;
  TypeArgument type;
};

// A command answers a text, or nothing (nullopt), or a French error text.
using Reponse = std::optional<std::string>;
using Gestionnaire = std::function<Resultat<Reponse>(const nlohmann::json& arguments)>;

class TableCommandes {
 public:
  void enregistrer(std::string nom, std::vector<Parametre> parametres, Gestionnaire gestionnaire);

  // `message` is the page's JSON text {"commande": name, "arguments": {...}}.
  Resultat<Reponse> appeler(std::string_view message) const;
  Resultat<Reponse> appeler(const std::string& nom, const nlohmann::json& arguments) const;

  std::vector<std::string> noms() const;

 private:
  struct Commande {
    std::vector<Parametre> parametres;
    Gestionnaire gestionnaire;
  };
  std::map<std::string, Commande, std::less<>> m_commandes;
};

}  // namespace korvel
