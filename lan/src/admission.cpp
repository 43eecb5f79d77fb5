/*
 * Decides from a request's header whether it may go on and how large a body it may bring.
 * limiteCorps gives the limit of a route, and the 413 and 411 answers serve the I/O loop when that
 * limit is passed or the length is missing. refusProvenance then checks that Host and Origin name
 * this server and that a POST body is declared as JSON. It shares its parsing and name comparison
 * with hoteAdmis.
 */
#include "korvel/lan/admission.hpp"

#include <algorithm>

#include "korvel/lan/routes.hpp"
#include "korvel/lan/serveur.hpp"
#include "korvel/lan/texte.hpp"

namespace korvel::lan {

namespace {

std::string enMinusculesAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Splits "name[:port]"; false when the port is not decimal or out of range. IPv6 literals are refused
// (the listener is IPv4 only).
bool separerHote(std::string_view hote, std::string& nom, std::optional<std::uint16_t>& port) {
  if (hote.empty() || hote.front() == '[') return false;
  const std::size_t dp = hote.rfind(':');
  if (dp == std::string_view::npos) {
    nom = enMinusculesAscii(hote);
  } else {
    const std::string_view p = hote.substr(dp + 1);
    if (p.empty() || p.size() > 5 ||
        !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    // At most five digits get here, so stoul cannot overflow; 99999 still does, and the range
    // check refuses it.
    const unsigned long v = std::stoul(std::string(p));
    if (v > 65535) return false;
    port = static_cast<std::uint16_t>(v);
    nom = enMinusculesAscii(hote.substr(0, dp));
  }
  if (!nom.empty() && nom.back() == '.') nom.pop_back();  // "name." is the same name
  return !nom.empty();
}

bool nomAdmis(const std::string& nom, const NomsServeur& noms, std::uint32_t adresseLocale) {
  if (std::find(noms.noms.begin(), noms.noms.end(), nom) != noms.noms.end()) return true;
  return adresseLocale != 0 && nom == enNotationPointee(adresseLocale);
}

std::string extrait(std::string_view s) {
  // 60 characters take at most 240 bytes in UTF-8, so a character split by the cut at 256 never
  // shows in the result.
  return premiersCaracteres(utf8AvecRemplacement(s.substr(0, 256)), 60);
}

}  // namespace

std::uint64_t limiteCorps(std::string_view methode, std::string_view chemin) {
  const api_wifi::RouteApi* route = routeApi(methode, chemin);
  // 0 stands for "not an API route"; the I/O loop then drains the body instead of keeping it.
  return route ? route->corpsMax : 0;
}

Reponse reponseTropVolumineux(std::uint64_t limite) {
  return reponseErreur(
      413, "Requête trop volumineuse : " + std::to_string(limite) + " octets au plus pour cette route.");
}

Reponse reponseLongueurRequise() {
  return reponseErreur(411,
                       "Longueur du corps requise : envoyez-le avec un en-tête Content-Length (le codage "
                       "« chunked » n'est pas accepté).");
}

bool hoteAdmis(std::string_view hote, const NomsServeur& noms, std::uint32_t adresseLocale) {
  std::string nom;
  std::optional<std::uint16_t> port;
  if (!separerHote(hote, nom, port)) return false;
  if (port && *port != noms.port) return false;
  return nomAdmis(nom, noms, adresseLocale);
}

// nullopt lets the request go on. Methods other than POST have only their Host checked.
std::optional<Reponse> refusProvenance(const RequeteHttp& q, const NomsServeur& noms) {
  if (!q.hote.empty() && !hoteAdmis(q.hote, noms, q.adresseLocale))
    return reponseErreur(
        403, "Requête refusée : l'hôte « " + extrait(q.hote) + " » ne désigne pas l'appareil maître.");
  if (q.methode != "POST") return std::nullopt;
  if (q.aOrigine) {
    // Same origin only: "http://" + one of our names + our port (":80" may be left out).
    std::string_view o = q.origine;
    bool admise = false;
    if (o.size() > 7 && enMinusculesAscii(o.substr(0, 7)) == "http://") {
      std::string nom;
      std::optional<std::uint16_t> port;
      if (separerHote(o.substr(7), nom, port))
        admise = port.value_or(80) == noms.port && nomAdmis(nom, noms, q.adresseLocale);
    }
    if (!admise)
      return reponseErreur(403, "Requête refusée : l'origine « " + extrait(q.origine) +
                                    " » n'est pas l'interface de l'appareil maître.");
  }
  // A body must be JSON; logout carries none.
  if (q.longueurDeclaree > 0 || q.chemin != "/api/wifi/logout") {
    // "application/json; charset=utf-8" is cut to "application/json"; without a semicolon, npos
    // makes substr keep the whole value.
    const std::size_t pv = q.typeContenu.find(';');
    const std::string type = enMinusculesAscii(rogner(std::string_view(q.typeContenu).substr(0, pv)));
    if (type != "application/json")
      return reponseErreur(415,
                           "Type de contenu refusé : les requêtes de l'API attendent « application/json ».");
  }
  return std::nullopt;
}

}  // namespace korvel::lan
