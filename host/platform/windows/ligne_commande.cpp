#include "ligne_commande.hpp"

namespace korvel::plateforme {

Resultat<std::wstring> ligneCommandeOuvrir(const std::wstring& cible) {
  if (cible.empty()) return echec("cible vide");
  for (wchar_t c : cible) {
    if (c == L'"' || c < 0x20 || c == 0x7F) return echec("caractère impossible à passer à cmd dans la cible");
  }
  // The empty first pair of quotes is start's window title: without it a quoted target would be
  // taken as the title and nothing opened.
  return L"cmd.exe /C start \"\" \"" + cible + L"\"";
}

}  // namespace korvel::plateforme
