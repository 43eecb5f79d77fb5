#pragma once
// Routing and static answers: from a parsed request to the bytes
// of its whole answer. No socket here; the clock is injected.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "korvel/gzip.hpp"
#include "korvel/lan/admission.hpp"
#include "korvel/lan/etat_serveur.hpp"
#include "korvel/lan/reponse.hpp"
#include "korvel/lan/requete.hpp"
#include "korvel/lan/routes.hpp"
#include "korvel/magasin_fichiers.hpp"

namespace korvel::lan {

using OctetsReponse = std::shared_ptr<const std::string>;
using Horloge = std::function<std::int64_t()>;

// `<meta name="korvel-wifi-host" content="1" />` before every "</head>", or at the very beginning.
std::string injecterMetaWifi(std::string_view html);

// The interface files of the server: embedded store first, then the development copy in `dossierDev`
// (none unless given: only Debug builds set "../dist"; a file reached through a link that leaves the
// folder is not served). Answers for embedded files (and the index page when
// embedded) are built once and shared; the development copy is read at each request and sent plain.
// With `gzip` (the request offers it), an embedded file with a gzip copy is answered with that copy, and
// the index page with its gzip made when first asked; both forms then say Vary: Accept-Encoding. Files
// under /assets/ (named by their content) may be kept a year; the rest stays no-store.
class FichiersServis {
 public:
  explicit FichiersServis(const MagasinFichiers& magasin, std::string dossierDev = "");

  // `fichierStatique`: bytes and media type of the file named by `chemin`, or nothing.
  std::optional<std::pair<std::string, std::string>> fichierStatique(std::string_view chemin) const;
  // `pageIndexWifi` answered: 200 with the meta tag, or 404 "index.html introuvable".
  OctetsReponse pageIndex(bool gzip = false);
  // The static answer of a GET or HEAD.
  OctetsReponse reponseStatique(std::string_view chemin, bool gzip = false);
  // The same answer when it is already built, else nothing (no file is read or decompressed).
  OctetsReponse reponseStatiqueEnCache(std::string_view chemin, bool gzip = false);

 private:
  OctetsReponse enCache(const std::string& cle, const std::function<OctetsReponse()>& construire);
  const MagasinFichiers& m_magasin;
  std::string m_dossierDev;
  std::shared_mutex m_verrouCache;                         // guards m_cache only
  std::unordered_map<std::string, OctetsReponse> m_cache;  // embedded path → whole answer
};

// The snapshot's shared part (Reponse::suite) compressed once per version, for the devices that take gzip.
struct InstantaneGzip {
  std::mutex verrou;  // held while compressing: one compression per version
  std::shared_ptr<const std::string> source;
  std::shared_ptr<const DeflateFinal> deflate;
};

// The snapshot answer `r` in gzip: its own head compressed here, the shared part taken from `cache`
// (compressed first when it is a new version). Takes the cache's lock, never the state lock.
OctetsReponse reponseInstantaneGzip(const Reponse& r, InstantaneGzip& cache);

// The table route's pages in gzip, each compressed once per version of its page: the latest ones kept
// (a device reads a table's pages one after the other, and the devices opening the same module at the
// same revision ask the same pages).
struct PagesGzip {
  std::mutex verrou;                                                                // held while compressing
  std::deque<std::pair<std::shared_ptr<const std::string>, OctetsReponse>> faites;  // newest last
};

// The page answer `r` (its body in Reponse::suite) in gzip, from `cache` or compressed and kept there.
OctetsReponse reponsePageGzip(const Reponse& r, PagesGzip& cache);

// What the server needs to answer a request. `verrou` guards `etat` (WifiRuntime::verrou).
struct ContexteRoutage {
  std::mutex& verrou;
  EtatServeurWifi& etat;
  FichiersServis& fichiers;
  Horloge horloge;
  OctetsReponse infoEnCache;       // last answer of GET /api/wifi/info; guarded by `verrou`
  std::uint64_t revisionInfo = 0;  // the revision it was built at; guarded by `verrou`
  NomsServeur noms;                // set at start, before any request; read without lock
  std::shared_ptr<InstantaneGzip> instantaneGzip = std::make_shared<InstantaneGzip>();
  std::shared_ptr<PagesTables> pagesTables = std::make_shared<PagesTables>();  // guarded by `verrou`
  std::shared_ptr<PagesGzip> pagesGzip = std::make_shared<PagesGzip>();
};

// An answer and the log sequence that must be durable before it is sent (0: send it at once).
struct ReponseDifferee {
  OctetsReponse octets;
  std::uint64_t sequence = 0;
};

// As repondre, but a change's answer is returned with its sequence instead of waiting for its sync
// (the server sends it from JournalEtat::quandDurable; on a failed sync, reponseNonDurable instead).
ReponseDifferee repondreDiffere(const RequeteHttp& requete, ContexteRoutage& contexte);

// Routes one request and returns the whole answer. Takes `verrou` for API routes only (after parsing
// the body, released before the answer is written); static answers take no state lock. An answer is
// returned once what it shows is durable.
OctetsReponse repondre(const RequeteHttp& requete, ContexteRoutage& contexte);

// Before the body of an API request is read (its header alone): the refusal that needs no body (Host,
// Origin, Content-Type), or nothing. Pure; no lock.
OctetsReponse refusAvantCorps(const RequeteHttp& requete, const ContexteRoutage& contexte);

// Whether the route needs a session: its token is then checked before its body is read.
bool exigeSession(const RequeteHttp& requete);

// For such a route: the refusal of a token that names no live session (the route's own message), or
// nothing. Takes the state lock and changes nothing; the route checks again once the body is in.
OctetsReponse refusSansSession(const RequeteHttp& requete, ContexteRoutage& contexte);

// The answer when it can be given at once without waiting: OPTIONS, 405, a static answer already built,
// the information route when the state lock is free (try_lock). Else nothing: use repondre on a worker.
// Lets the I/O thread answer its cheap requests without a hand-over.
OctetsReponse repondreSansAttendre(const RequeteHttp& requete, ContexteRoutage& contexte);

}  // namespace korvel::lan
