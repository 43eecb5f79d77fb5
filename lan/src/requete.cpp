/*
 * Turns the bytes received so far on a connection into a request. lireEntete waits for the blank
 * line that ends the head, repairs its UTF-8, then reads the request line and after it the
 * headers. The header values with a grammar of their own go through gzipAccepte, longueurContenu
 * and jetonPorteur, and the path through decoderComposantUrl. Nothing is kept between calls: an
 * incomplete head has to be given again, whole, with the new bytes added.
 */
#include "korvel/lan/requete.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "korvel/lan/texte.hpp"

namespace korvel::lan {

namespace {

int valeurHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits a valid UTF-8 text on runs of Unicode white space.
std::vector<std::string_view> motsSepares(std::string_view s) {
  // The words are views into `s`, so the text behind it has to outlive them.
  std::vector<std::string_view> mots;
  std::size_t i = 0, debutMot = std::string_view::npos;
  while (i < s.size()) {
    // lireScalaire moves `i` past the character, so its start is kept to end a word before the
    // first byte of the space.
    std::size_t avant = i;
    char32_t c = lireScalaire(s, i);
    if (estEspaceUnicode(c)) {
      if (debutMot != std::string_view::npos) mots.push_back(s.substr(debutMot, avant - debutMot));
      debutMot = std::string_view::npos;
    } else if (debutMot == std::string_view::npos) {
      debutMot = avant;
    }
  }
  if (debutMot != std::string_view::npos) mots.push_back(s.substr(debutMot));
  return mots;
}

std::string_view sansFinDeLigne(std::string_view ligne) {
  if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
  return ligne;
}

std::string minusculesAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// "http://" or "https://" (any case) at the start of a target: the length of that prefix, else 0.
std::size_t prefixeSchema(std::string_view cible) {
  for (std::string_view schema : {std::string_view("http://"), std::string_view("https://")})
    if (cible.size() >= schema.size() && minusculesAscii(cible.substr(0, schema.size())) == schema)
      return schema.size();
  return 0;
}

// A weight "q=" value: "0" to "1" with at most three decimals; -1 when it does not read.
int poidsMillieme(std::string_view v) {
  // The longest form, such as "0.125", has five characters.
  if (v.empty() || v.size() > 5 || (v[0] != '0' && v[0] != '1')) return -1;
  int entier = v[0] - '0', fraction = 0, chiffres = 0;
  if (v.size() > 1) {
    if (v[1] != '.') return -1;
    for (char c : v.substr(2)) {
      if (c < '0' || c > '9') return -1;
      fraction = fraction * 10 + (c - '0');
      ++chiffres;
    }
  }
  while (chiffres++ < 3) fraction *= 10;
  // In thousandths: "0.5" has one decimal, so 5 is multiplied by ten twice and gives 500. "1.001"
  // gives 1001 and is refused below.
  const int poids = entier * 1000 + fraction;
  return poids > 1000 ? -1 : poids;
}

}  // namespace

// A weight given to gzip by name wins over "*": "gzip;q=0, *" refuses, "*;q=0.5" accepts, and an
// empty value refuses.
bool gzipAccepte(std::string_view valeur) {
  int gzip = -2, etoile = -2;  // -2: not named; else the lowest weight given to it (one at 0 refuses)
  while (!valeur.empty()) {
    const std::size_t virgule = valeur.find(',');
    std::string_view element = valeur.substr(0, virgule);
    // npos is tested apart because npos + 1 wraps to 0: the same text would be read again without
    // end.
    valeur = virgule == std::string_view::npos ? std::string_view() : valeur.substr(virgule + 1);
    const std::size_t pointVirgule = element.find(';');
    const std::string codage = minusculesAscii(rogner(element.substr(0, pointVirgule)));
    if (codage.empty()) continue;
    int poids = 1000;
    for (std::string_view reste = pointVirgule == std::string_view::npos ? std::string_view()
                                                                         : element.substr(pointVirgule + 1);
         !reste.empty();) {
      const std::size_t fin = reste.find(';');
      const std::string_view parametre = rogner(reste.substr(0, fin));
      reste = fin == std::string_view::npos ? std::string_view() : reste.substr(fin + 1);
      const std::size_t egal = parametre.find('=');
      if (egal != std::string_view::npos && minusculesAscii(rogner(parametre.substr(0, egal))) == "q")
        poids = poidsMillieme(rogner(parametre.substr(egal + 1)));
    }
    // An unreadable weight drops the element as if it were not named, so "*" may still decide.
    if (poids < 0) continue;
    if (codage == "gzip" || codage == "x-gzip") {
      gzip = gzip == -2 ? poids : std::min(gzip, poids);
    } else if (codage == "*") {
      etoile = etoile == -2 ? poids : std::min(etoile, poids);
    }
  }
  if (gzip != -2) return gzip > 0;
  return etoile > 0;
}

// An unreadable number gives 0, like an empty value; a readable one is capped at kLimiteCorps.
std::uint64_t longueurContenu(std::string_view v) {
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return 0;
  std::uint64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return 0;
    const std::uint64_t chiffre = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since an unsigned overflow would wrap silently. After
    // 1844674407370955161, a 5 still fits (it makes UINT64_MAX) and a 6 does not.
    if (n > (UINT64_MAX - chiffre) / 10) return 0;  // beyond 64 bits
    n = n * 10 + chiffre;
  }
  return n > kLimiteCorps ? kLimiteCorps : n;
}

// `jeton` is written only when the result is true; otherwise the caller's text stays as it was.
bool jetonPorteur(std::string_view v, std::string& jeton) {
  if (v.size() <= 6) return false;
  if (!v.starts_with("Bearer ") && !v.starts_with("bearer ")) return false;
  jeton = std::string(rogner(v.substr(7)));
  return true;
}

std::string decoderComposantUrl(std::string_view s) {
  std::string octets;
  octets.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '+') {
      octets.push_back(' ');
    } else if (c == '%' && i + 2 < s.size() && valeurHex(s[i + 1]) >= 0 && valeurHex(s[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, "A". A "%" without two hex digits after it is kept as it is.
      octets.push_back(static_cast<char>(valeurHex(s[i + 1]) * 16 + valeurHex(s[i + 2])));
      i += 2;
    } else {
      octets.push_back(c);
    }
  }
  // Repaired only once all bytes are decoded, because one character may span several escapes
  // ("%C3%A9" is "é").
  return utf8AvecRemplacement(octets);
}

LectureEntete lireEntete(std::string_view tampon) {
  LectureEntete r;
  const std::size_t fin = tampon.find("\r\n\r\n");
  if (fin == std::string_view::npos) {
    r.etat = tampon.size() > kLimiteEntete ? EtatLecture::Echec : EtatLecture::Partielle;
    return r;
  }
  // Counted in the raw bytes of `tampon`, because the repair below can change the length of the
  // text.
  r.consomme = fin + 4;
  // Owns the characters that every view below points into; what the request keeps is copied out of
  // it.
  const std::string texte = utf8AvecRemplacement(tampon.substr(0, r.consomme));
  const std::string_view vue = texte;

  std::size_t debutLigne = 0;
  auto ligneSuivante = [&](std::string_view& ligne) {
    if (debutLigne >= vue.size()) return false;
    std::size_t nl = vue.find('\n', debutLigne);
    if (nl == std::string_view::npos) nl = vue.size();
    ligne = sansFinDeLigne(vue.substr(debutLigne, nl - debutLigne));
    debutLigne = nl + 1;
    return true;
  };

  std::string_view ligne;
  ligneSuivante(ligne);
  const auto mots = motsSepares(ligne);
  // Method and target are enough; a third word, the version, is not looked at.
  if (mots.size() < 2) {
    r.etat = EtatLecture::Echec;
    return r;
  }
  RequeteHttp& q = r.requete;
  q.methode = majusculesMethode(mots[0]);
  std::string_view cible = mots[1];
  // Absolute form: the authority replaces Host, the rest (at least "/") is the target.
  std::optional<std::string> autorite;
  if (const std::size_t schema = prefixeSchema(cible); schema > 0) {
    const std::size_t finAutorite = cible.find_first_of("/?", schema);
    autorite = std::string(cible.substr(schema, finAutorite - schema));
    cible = finAutorite == std::string_view::npos ? std::string_view() : cible.substr(finAutorite);
  }
  const std::size_t point = cible.find('?');
  if (point == std::string_view::npos) {
    q.chemin = decoderComposantUrl(cible);
  } else {
    q.chemin = decoderComposantUrl(cible.substr(0, point));
    // Kept encoded, so that an escaped "&" or "=" inside a value is not taken for a separator when
    // the query is split.
    q.requete = std::string(cible.substr(point + 1));
  }
  if (autorite && q.chemin.empty()) q.chemin.push_back('/');
  std::string codages;  // every Accept-Encoding value, joined

  while (ligneSuivante(ligne)) {
    const std::size_t deuxPoints = ligne.find(':');
    if (deuxPoints == std::string_view::npos) continue;
    std::string nom(rogner(ligne.substr(0, deuxPoints)));
    for (char& c : nom)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::string_view valeur = rogner(ligne.substr(deuxPoints + 1));
    if (nom == "authorization") {
      jetonPorteur(valeur, q.jeton);
    } else if (nom == "content-length") {
      q.longueurDeclaree = longueurContenu(valeur);
    } else if (nom == "host") {
      q.hote = std::string(valeur);
    } else if (nom == "origin") {
      q.origine = std::string(valeur);
      // Tells an empty Origin header from an absent one.
      q.aOrigine = true;
    } else if (nom == "content-type") {
      q.typeContenu = std::string(valeur);
    } else if (nom == "transfer-encoding") {
      q.codageTransfert = true;
    } else if (nom == "expect") {
      q.attendContinuer = minusculesAscii(valeur) == "100-continue";
    } else if (nom == "accept-encoding") {
      if (!codages.empty()) codages += ',';
      codages += valeur;
    }
  }
  q.accepteGzip = gzipAccepte(codages);
  // Done after the loop, so that no Host header can overwrite it.
  if (autorite) q.hote = std::move(*autorite);
  r.etat = EtatLecture::Complete;
  return r;
}

}  // namespace korvel::lan
