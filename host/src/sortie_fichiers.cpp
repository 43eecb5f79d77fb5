/*
 * Turns raw names, base64 text and links into files on disk and calls to an opener. A save runs in
 * a fixed order: both names are cleaned, the content is decoded, the folder is created, and the
 * bytes go to a temporary file that is renamed onto the target. A failure at one of these steps
 * returns at once with a French error text. The opener is passed in by the caller, so nothing is
 * launched directly here. The counter behind the temporary names is the only state kept between
 * calls.
 */
#include "sortie_fichiers.hpp"

#include <unistd.h>

#include <array>
#include <atomic>
#include <fstream>
#include <system_error>

namespace korvel {

namespace fs = std::filesystem;

namespace {

// The ranges are plain ASCII, whatever the locale. The parameter is unsigned so that bytes from
// 0x80 up compare as large values and fail every test.
bool caractereGarde(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
         c == '-' || c == '.';
}

bool espaceBlanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One "_" per character: UTF-8 continuation bytes belong to the character before them.
std::string remplacerInterdits(std::string_view brut) {
  std::string r;
  r.reserve(brut.size());
  for (std::size_t i = 0; i < brut.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(brut[i]);
    if (caractereGarde(c)) {
      r += static_cast<char>(c);
      continue;
    }
    r += '_';
    // A lead byte takes its continuation bytes with it: "é" is C3 A9 and gives one "_". A stray
    // continuation byte (0x80 to 0xBF) gets a "_" of its own.
    if (c >= 0xC0) {
      while (i + 1 < brut.size() && (static_cast<unsigned char>(brut[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
  return r;
}

// Answers -1 outside the alphabet, which includes "=" and white space, so the caller has to deal
// with those two first.
int valeurBase64(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string messageSysteme(const std::error_code& ec) { return ec.message(); }

}  // namespace

std::string nettoyerNom(std::string_view brut, std::string_view parDefaut) {
  // Separators are replaced before trimming: "../x" becomes ".._x", then loses its outer dots and
  // ends as "_x".
  std::string r = remplacerInterdits(brut);
  // Blanks go before dots, because the outer dots of "  .rapport.csv.  " are only exposed once the
  // blanks are gone.
  std::size_t debut = 0, fin = r.size();
  while (debut < fin && espaceBlanc(r[debut])) ++debut;
  while (fin > debut && espaceBlanc(r[fin - 1])) --fin;
  while (debut < fin && r[debut] == '.') ++debut;
  while (fin > debut && r[fin - 1] == '.') --fin;
  r = r.substr(debut, fin - debut);
  // A ".." still present here lies inside the name, as in "a..b.pdf". The default is returned
  // without being cleaned, so it must already be a valid name.
  if (r.empty() || r.find("..") != std::string::npos) return std::string(parDefaut);
  return r;
}

Resultat<std::string> decoderBase64(std::string_view texte) {
  std::string octets;
  // Four characters give three bytes; the extra 3 covers an incomplete last group.
  octets.reserve(texte.size() / 4 * 3 + 3);
  std::uint32_t accumulateur = 0;
  int bits = 0;
  for (char c : texte) {
    if (espaceBlanc(c)) continue;
    if (c == '=') break;
    int v = valeurBase64(c);
    if (v < 0) return echec("Caractère base64 invalide");
    // "SG" is 18 then 6, so the accumulator holds 1158 on 12 bits; shifted right by 4 it gives 72,
    // "H", and 4 bits wait for the next character. Older bits fall off the top of the unsigned
    // value and the 0xFF mask hides the rest.
    accumulateur = (accumulateur << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      octets += static_cast<char>((accumulateur >> bits) & 0xFF);
    }
  }
  return octets;
}

// Only the home folder gets "Documents" appended; the other fields are used as they stand.
fs::path dossierBase(const EnvironnementDossiers& env) {
  if (env.documents) return *env.documents;
  if (env.personnel) return *env.personnel / "Documents";
  if (env.donneesLocales) return *env.donneesLocales;
  return env.courant;
}

Resultat<std::string> enregistrerFichierLocal(const DemandeEnregistrement& demande,
                                              const EnvironnementDossiers& env, const Lanceur& lanceur) {
  const std::string dossier = nettoyerNom(demande.dossierApp, "KORVEL");
  const std::string fichier = nettoyerNom(demande.nomFichier, "document-korvel.pdf");
  // Decoded before the disk is touched, so invalid content leaves no folder behind.
  Resultat<std::string> octets = decoderBase64(demande.contenuBase64);
  if (!octets) return echec(octets.erreur());

  const fs::path repertoire = dossierBase(env) / dossier;
  std::error_code ec;
  fs::create_directories(repertoire, ec);
  if (ec) return echec("Création dossier impossible : " + messageSysteme(ec));

  // Written beside the target then renamed over it, so a failed write never leaves a
  // half-written file in place of the previous one. The temporary name does not grow with the
  // file's own: a name at the system's 255-byte limit must still save.
  static std::atomic<unsigned> compteur{0};
  const fs::path cible = repertoire / fichier;
  // The process id separates running processes and the counter separates calls within one process.
  // Staying in the target's folder keeps the rename on one file system.
  const fs::path temporaire = repertoire / (".partiel-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(compteur.fetch_add(1) + 1));
  {
    std::ofstream sortie(temporaire, std::ios::binary | std::ios::trunc);
    if (!sortie) {
      return echec("Écriture fichier impossible : " + messageSysteme({errno, std::generic_category()}));
    }
    sortie.write(octets.valeur().data(), static_cast<std::streamsize>(octets.valeur().size()));
    // Buffered bytes may reach the disk only on closing, so the stream is tested after this call,
    // which also has to come before the rename.
    sortie.close();
    if (!sortie) {
      // Copied first, since removing the file may change errno.
      const int err = errno;
      fs::remove(temporaire, ec);
      return echec("Écriture fichier impossible : " + messageSysteme({err, std::generic_category()}));
    }
  }
  fs::rename(temporaire, cible, ec);
  if (ec) {
    // A separate code, so that the clean-up does not overwrite the rename error reported below.
    std::error_code ignore;
    fs::remove(temporaire, ignore);
    return echec("Écriture fichier impossible : " + messageSysteme(ec));
  }

  if (demande.ouvrirApres) (void)lanceur(cible.string());  // a failure to open is silent
  return cible.string();
}

bool ListeLiensAutorises::autorise(std::string_view url) const {
  return url.starts_with(baseClicPourDiscuter) || url.starts_with(adresseEditeur);
}

// A refused address never reaches the opener. Unlike in a save, a failure of the opener is passed
// back to the caller.
Resultat<Rien> ouvrirUrlExterne(std::string_view url, const ListeLiensAutorises& liste,
                                const Lanceur& lanceur) {
  if (!liste.autorise(url)) {
    return echec("Ouverture refusée : seuls les liens WhatsApp que vous ouvrez vous-même sont autorisés.");
  }
  Resultat<Rien> r = lanceur(std::string(url));
  if (!r) return echec("Ouverture externe impossible : " + r.erreur());
  return Rien{};
}

}  // namespace korvel
