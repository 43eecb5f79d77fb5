#pragma once
// What the server admits before a route runs: the body size of each route, and for API routes the
// `Host`, `Origin` and `Content-Type` headers. A web page opened elsewhere on the network (a form posted
// across sites, or a name rebound to this machine's address) must not reach the API through a
// device's browser. Pure functions; no lock.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvel/lan/reponse.hpp"
#include "korvel/lan/requete.hpp"

namespace korvel::lan {

// Body bytes the request may carry: the API route's own bound from the device contract
// (commun/description/api_wifi.json: a change holds a 64 KiB record, escaped; the other routes
// little), 0 for everything else (a static answer does not read its body).
std::uint64_t limiteCorps(std::string_view methode, std::string_view chemin);

// 413 for a declared body beyond limiteCorps.
Reponse reponseTropVolumineux(std::uint64_t limite);

// 411 for a body sent with Transfer-Encoding (chunked) where a body is read: its length is what bounds
// it before any byte is kept, and the devices' browsers always send one.
Reponse reponseLongueurRequise();

// The names and port under which this server may be reached.
struct NomsServeur {
  std::vector<std::string> noms;  // lower case: "localhost", "127.0.0.1", the shown address, host name…
  std::uint16_t port = 0;
};

// Whether a Host value ("name" or "name:port") names this server as reached on `adresseLocale`.
bool hoteAdmis(std::string_view hote, const NomsServeur& noms, std::uint32_t adresseLocale);

// For an API route: nothing when admitted, else the refusal. A Host, when present, must name this
// server; on POST, an Origin, when present, must be "http://" + such a name + ":" + the port, and a
// body must be declared "application/json".
std::optional<Reponse> refusProvenance(const RequeteHttp& q, const NomsServeur& noms);

}  // namespace korvel::lan
