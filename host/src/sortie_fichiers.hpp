#pragma once
// Native file output and link opening: the two doors through which files and links leave
// the program.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "korvel/resultat.hpp"

namespace korvel {

// Keeps ASCII letters, digits, blank, "_", "-" and "."; every other byte of a character
// becomes one "_"; then trims blanks and outer dots. Empty or ".."-bearing results give
// `parDefaut`, so no path separator or parent step survives.
std::string nettoyerNom(std::string_view brut, std::string_view parDefaut);

// Standard alphabet, white space ignored, stops at the first "=", drops incomplete trailing bits.
Resultat<std::string> decoderBase64(std::string_view texte);

// Where the Documents folder lies; each field empty when unknown on this machine.
struct EnvironnementDossiers {
  std::optional<std::filesystem::path> documents;       // the desktop's own Documents folder
  std::optional<std::filesystem::path> personnel;       // the user's home folder
  std::optional<std::filesystem::path> donneesLocales;  // per-user application data
  std::filesystem::path courant;                        // working directory
};
std::filesystem::path dossierBase(const EnvironnementDossiers& env);

using Lanceur = std::function<Resultat<Rien>(const std::string& cheminOuUrl)>;

struct DemandeEnregistrement {
  std::string dossierApp;
  std::string nomFichier;
  std::string contenuBase64;
  bool ouvrirApres = false;
};

// Writes the file, replacing any earlier one, and answers its full path.
Resultat<std::string> enregistrerFichierLocal(const DemandeEnregistrement& demande,
                                              const EnvironnementDossiers& env, const Lanceur& lanceur);

struct ListeLiensAutorises {
  std::string_view baseClicPourDiscuter;
  std::string_view adresseEditeur;
  bool autorise(std::string_view url) const;
};

Resultat<Rien> ouvrirUrlExterne(std::string_view url, const ListeLiensAutorises& liste,
                                const Lanceur& lanceur);

}  // namespace korvel
