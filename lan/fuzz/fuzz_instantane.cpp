// libFuzzer target: reading a snapshot element by element (lireInstantane). Whatever the text, what it
// keeps is a JSON object that serialises and reads back whole, and a text that reads whole is kept as is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "korvel/lan/commandes_wifi.hpp"
#include "korvel/lan/reponse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  using namespace korvel::lan;
  const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
  std::vector<std::string> ecartes;
  std::string erreur;
  auto lu = lireInstantane(texte, ecartes, &erreur);
  auto entier = lireJson(texte);
  if (entier && (!lu || *lu != *entier || !ecartes.empty())) std::abort();
  if (!lu) {
    if (!ecartes.empty() || erreur.empty()) std::abort();
    return 0;
  }
  if (!entier && !lu->is_object()) std::abort();
  if (!lireJson(jsonCompact(*lu))) std::abort();  // what is kept reads again (state file, answers)
  EtatServeurWifi etat;
  appliquerInstantane(etat, *lu);
  return 0;
}
