#pragma once
// What the page and the host agree on for one native command: its name, the arguments it takes
// and what it answers. The table of every command is generated from commun/description/commandes.json.

#include <span>
#include <string_view>

namespace korvel {

enum class TypeArgument { Texte, Booleen, Port };

struct Parametre {
  std::string_view nom;
  TypeArgument type;
};

// A JSON answer is a text holding JSON; "rien" answers nothing (the page sees "").
enum class NatureResultat { Texte, Json, Rien };

struct DescriptionCommande {
  std::string_view nom;
  std::span<const Parametre> parametres;
  NatureResultat resultat;
  // May wait on a lock, a listener or the disk: runs off the window's thread.
  bool bloquante;
};

}  // namespace korvel
