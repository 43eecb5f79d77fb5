#pragma once
// The seven API routes, as functions over (request data, state, now). Every one of them
// expects WifiRuntime::verrou held by its caller; none touches a socket.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korvel/api_wifi.hpp"
#include "korvel/lan/etat_serveur.hpp"
#include "korvel/lan/reponse.hpp"
#include "korvel/lan/requete.hpp"

namespace korvel::lan {

Reponse routeInfo(const EtatServeurWifi& etat);
Reponse routeSalt(const EtatServeurWifi& etat, std::string_view requete);
Reponse routeRejoindre(EtatServeurWifi& etat, const Json& corps, std::int64_t maintenant);
// The join route as the network reaches it: at most kRejoindreRafale attempts at once per source
// address, then one per kRejoindreIntervalleMs, and failed codes bounded for all addresses together;
// beyond, 429 without looking at the code.
Reponse routeRejoindreLimitee(EtatServeurWifi& etat, const Json& corps, std::int64_t maintenant,
                              std::uint32_t source);
// `source`: the peer's IPv4 address (host order); guessing is bounded per (identifier, source).
Reponse routeLogin(EtatServeurWifi& etat, const Json& corps, std::int64_t maintenant,
                   std::uint32_t source = 0);
Reponse routeLogout(EtatServeurWifi& etat, const std::string& jeton);
Reponse routeSnapshot(EtatServeurWifi& etat, const std::string& jeton, std::int64_t maintenant);
// The snapshot as its query asks: "tables=0" leaves the tables and tombstones out; "revision=N" too when
// N is the current revision, with "inchange": true (a device's refresh that finds nothing new).
Reponse routeSnapshotSelon(EtatServeurWifi& etat, const std::string& jeton, std::int64_t maintenant,
                           std::string_view requete);
// What the table route keeps between requests, per module table: its records in the loaded order and
// the pages served from it, valid for the revision (and the table's array) they were built from. Guarded
// by the state lock.
struct OrdreTable {
  std::uint64_t revision = 0;
  const Json* donnees = nullptr;  // the array's first element when built: a replaced array is another one
  std::size_t taille = 0;
  std::vector<std::uint32_t> ordre;  // positions in the array, most recently modified first
  std::map<std::pair<std::size_t, std::size_t>, std::shared_ptr<const std::string>> pages;
  std::size_t octets = 0;  // of `pages`, bounded
};
struct PagesTables {
  std::map<std::string, OrdreTable> tables;
};

// One module table in pages, most recently modified first (the list's loaded order), with the revision
// and the table's total: "table=NOM&debut=N&nombre=N[&revision=N]". A page asked at another revision than
// the current one is refused (409 with the current revision), so a read never mixes two versions. The
// answer is Reponse::suite, shared by every request of the same page at the same revision.
Reponse routeTable(EtatServeurWifi& etat, PagesTables& pages, const std::string& jeton,
                   std::string_view requete, std::int64_t maintenant);
// The value of `nom` in a query string (its first occurrence, decoded), or nothing.
std::optional<std::string> parametreRequete(std::string_view requete, std::string_view nom);
Reponse routeMutate(EtatServeurWifi& etat, const std::string& jeton, const Json& corps,
                    std::int64_t maintenant);

// 503 in plain text: the change was not made durable and stays queued on the device.
Reponse reponseNonDurable(const std::string& erreur);

// Drops applied op_uuids older than 7 days, and the oldest beyond kOpUuidsMax. Lock held.
void oublierOpUuidsAnciens(EtatServeurWifi& etat, std::int64_t maintenant);

// Drops ended sessions (revoked, past their end, idle too long) beyond the kSessionsMortesMax most
// recent, which stay so that their device still gets the exact reason. Lock held.
void elaguerSessions(EtatServeurWifi& etat, std::int64_t maintenant);

// The described API route of (method, path) (exact comparison), or null.
const api_wifi::RouteApi* routeApi(std::string_view methode, std::string_view chemin);
bool estRouteApi(std::string_view methode, std::string_view chemin);

// The request body as JSON: a body that is not JSON, or not an object, counts as an empty object.
// Needs no lock (the server parses before taking it).
Json corpsApi(const RequeteHttp& requete);

// Runs the API route named by the request (estRouteApi must be true) with its parsed body. Lock held.
// `pages`: the table route's cache (none: a fresh one for this request).
Reponse repondreApi(const RequeteHttp& requete, const Json& corps, EtatServeurWifi& etat,
                    std::int64_t maintenant, PagesTables* pages = nullptr);

// `comptePublic`: the account without `sel_hex`, `pin_hash_hex`, `mot_de_passe_hash_hex`.
Json comptePublic(const Json& compte);

// Revokes every session whose token equals `jeton` (compared through SHA-256 digests) or, when
// accepterEmpreinte (the owner's revoke command), whose digest equals it: the status shows reloaded
// sessions by their digest. Returns how many changed. Constant-time comparisons. Lock held.
int revoquerSessions(EtatServeurWifi& etat, const std::string& jeton, bool accepterEmpreinte);

}  // namespace korvel::lan
