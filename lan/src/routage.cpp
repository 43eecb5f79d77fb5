#include "korvel/lan/routage.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "korvel/gzip.hpp"
#include "korvel/lan/journal_etat.hpp"
#include "korvel/lan/reponse.hpp"
#include "korvel/lan/routes.hpp"
#include "korvel/lan/sessions.hpp"
#include "korvel/lan/texte.hpp"

namespace korvel::lan {

namespace {

constexpr std::string_view kMeta = R"(<meta name="korvel-wifi-host" content="1" />)";

// The bytes are shared and constant, so a cache entry can be handed to many requests without a
// copy.
OctetsReponse partager(std::string octets) { return std::make_shared<const std::string>(std::move(octets)); }

constexpr std::string_view kTypeHtml = "text/html; charset=utf-8";
// Cache keys: a file's absolute path, the marked index page under a key no file has, "#gz" for gzip.
constexpr const char* kCleIndex = "/index.html#wifi";
constexpr const char* kCleIndexGzip = "/index.html#wifi#gz";
constexpr const char* kSuffixeGzip = "#gz";
// The snapshot is compressed again at each of its versions: a middle level (3.3 MB in ≈ 40 ms).
constexpr int kNiveauInstantane = 6;

// The index page, or the interface's own navigation paths (no "." in the last segment).
bool estPageIndex(std::string_view chemin) {
  if (chemin == "/" || chemin == "/rejoindre-equipe" || chemin.starts_with("/rejoindre-equipe/")) return true;
  const std::size_t barre = chemin.rfind('/');
  const std::string_view dernier = barre == std::string_view::npos ? chemin : chemin.substr(barre + 1);
  return dernier.find('.') == std::string_view::npos;
}

const OctetsReponse& nonTrouve() {
  static const OctetsReponse r = partager(octetsReponse(404, "text/plain", "Not Found"));
  return r;
}

}  // namespace

// Puts the marker before each "</head>", matched in lower case only, or at the very start when
// there is none.
std::string injecterMetaWifi(std::string_view html) {
  const std::string texte = utf8AvecRemplacement(html);
  constexpr std::string_view kFin = "</head>";
  if (texte.find(kFin) == std::string::npos) return std::string(kMeta) + texte;
  std::string out;
  out.reserve(texte.size() + 2 * kMeta.size());
  std::size_t debut = 0;
  // The search resumes after the tag just copied, so the inserted text is not scanned again.
  for (std::size_t p; (p = texte.find(kFin, debut)) != std::string::npos; debut = p + kFin.size()) {
    out.append(texte, debut, p - debut);
    out += kMeta;
    out += kFin;
  }
  out.append(texte, debut);
  return out;
}

FichiersServis::FichiersServis(const MagasinFichiers& magasin, std::string dossierDev)
    : m_magasin(magasin), m_dossierDev(std::move(dossierDev)) {}

std::optional<std::pair<std::string, std::string>> FichiersServis::fichierStatique(
    std::string_view chemin) const {
  while (!chemin.empty() && chemin.front() == '/') chemin.remove_prefix(1);
  // ".." anywhere is refused; so is a NUL byte, which the system calls would cut the name at.
  if (chemin.find("..") != std::string_view::npos || chemin.find('\0') != std::string_view::npos)
    return std::nullopt;
  const std::string absolu = "/" + std::string(chemin);
  if (auto f = m_magasin.lire(absolu)) return std::make_pair(std::move(f->octets), std::string(f->typeMedia));
  if (chemin.empty() || m_dossierDev.empty()) return std::nullopt;
  // The development copy: only a regular file whose real path stays inside the folder (no link out).
  namespace fs = std::filesystem;
  std::error_code ec;
  // Both paths are resolved to their real location, links included, before they are compared.
  // canonical fails on a missing file, which ends as not found.
  const fs::path racine = fs::canonical(m_dossierDev, ec);
  if (ec) return std::nullopt;
  // The leading slashes were removed above for this join: an absolute right-hand side would
  // replace racine.
  const fs::path reel = fs::canonical(racine / std::string(chemin), ec);
  if (ec || !fs::is_regular_file(reel, ec)) return std::nullopt;
  // Compared component by component, not as text: with a root of /srv/dev, the path
  // /srv/dev-autre/x is outside although the string prefix matches.
  const auto [finRacine, _] = std::mismatch(racine.begin(), racine.end(), reel.begin(), reel.end());
  if (finRacine != racine.end()) return std::nullopt;
  std::ifstream in(reel, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream contenu;
  contenu << in.rdbuf();
  // Only a read error counts; an empty file leaves the stream usable and is served with an empty
  // body.
  if (in.bad()) return std::nullopt;
  return std::make_pair(contenu.str(), std::string(typeMediaSelonChemin(chemin)));
}

OctetsReponse FichiersServis::enCache(const std::string& cle,
                                      const std::function<OctetsReponse()>& construire) {
  {
    std::shared_lock lecture(m_verrouCache);
    if (auto it = m_cache.find(cle); it != m_cache.end()) return it->second;
  }
  // Built without a lock so that readers of other entries are not held up. Two threads may build
  // the same entry; emplace keeps the first and both answers are usable.
  OctetsReponse r = construire();
  std::unique_lock ecriture(m_verrouCache);
  m_cache.emplace(cle, r);
  return r;
}

OctetsReponse FichiersServis::pageIndex(bool gzip) {
  auto construire = [this, gzip] {
    auto index = fichierStatique("index.html");
    if (!index) return partager(octetsReponse(404, "text/plain", "index.html introuvable"));
    // Marked when served, so its gzip is made here, once when embedded (a kilobyte: nothing to wait for).
    const std::string page = injecterMetaWifi(index->first);
    if (gzip) return partager(octetsReponse(200, kTypeHtml, compresserGzip(page, 9), {true, true}));
    return partager(octetsReponse(200, kTypeHtml, page, {false, true}));
  };
  if (m_magasin.contient("/index.html")) return enCache(gzip ? kCleIndexGzip : kCleIndex, construire);
  return construire();
}

OctetsReponse FichiersServis::reponseStatique(std::string_view chemin, bool gzip) {
  if (estPageIndex(chemin)) return pageIndex(gzip);
  std::string_view reste = chemin;
  while (!reste.empty() && reste.front() == '/') reste.remove_prefix(1);
  const std::string absolu = "/" + std::string(reste);
  if (reste.find("..") != std::string_view::npos || !m_magasin.contient(absolu)) {
    // The development copy: read at each request, sent as it is.
    auto f = fichierStatique(chemin);
    if (!f) return nonTrouve();
    return partager(octetsReponse(200, f->second, f->first));
  }
  const std::optional<std::string_view> copie = m_magasin.gzip(absolu);
  const bool enGzip = gzip && copie;
  auto construire = [&]() -> OctetsReponse {
    // Vite names what it puts under assets/ by its content: a new build is a new name.
    const EntetesReponse e{enGzip, copie.has_value(),
                           absolu.starts_with("/assets/") ? kCacheImmuable : std::string_view("no-store")};
    if (enGzip) return partager(octetsReponse(200, typeMediaSelonChemin(absolu), *copie, e));
    auto f = fichierStatique(chemin);
    if (!f) return nonTrouve();
    return partager(octetsReponse(200, f->second, f->first, e));
  };
  return enCache(enGzip ? absolu + kSuffixeGzip : absolu, construire);
}

OctetsReponse FichiersServis::reponseStatiqueEnCache(std::string_view chemin, bool gzip) {
  std::string cle;
  if (estPageIndex(chemin)) {
    cle = gzip ? kCleIndexGzip : kCleIndex;
  } else {
    while (!chemin.empty() && chemin.front() == '/') chemin.remove_prefix(1);
    cle = "/" + std::string(chemin);
    if (gzip && m_magasin.gzip(cle)) cle += kSuffixeGzip;
  }
  std::shared_lock lecture(m_verrouCache);
  if (auto it = m_cache.find(cle); it != m_cache.end()) return it->second;
  return nullptr;
}

OctetsReponse reponseInstantaneGzip(const Reponse& r, InstantaneGzip& cache) {
  std::shared_ptr<const DeflateFinal> suite;
  {
    // One compression per version of the shared part: the devices asking meanwhile wait for it.
    std::lock_guard<std::mutex> verrou(cache.verrou);
    if (cache.source != r.suite) {
      cache.deflate = std::make_shared<const DeflateFinal>(deflaterFinal(*r.suite, kNiveauInstantane));
      cache.source = r.suite;
    }
    suite = cache.deflate;
  }
  return partager(
      octetsReponse(r.code, r.typeMedia, gzipJoint(r.corps, *suite, kNiveauInstantane), {true, true}));
}

OctetsReponse reponsePageGzip(const Reponse& r, PagesGzip& cache) {
  constexpr std::size_t kPagesGardees = 32;
  std::lock_guard<std::mutex> verrou(cache.verrou);
  for (const auto& [source, octets] : cache.faites)
    if (source == r.suite) return octets;
  OctetsReponse octets = partager(octetsReponse(
      r.code, r.typeMedia, compresserGzip(r.corps + *r.suite, kNiveauInstantane), {true, true}));
  if (cache.faites.size() >= kPagesGardees) cache.faites.pop_front();
  cache.faites.emplace_back(r.suite, octets);
  return octets;
}

namespace {

const OctetsReponse& reponseOptions() {
  static const OctetsReponse vide = partager(octetsReponse(204, "text/plain", ""));
  return vide;
}

const OctetsReponse& reponseMethodeInterdite() {
  static const OctetsReponse r = partager(octetsReponse(405, "text/plain", "Method Not Allowed"));
  return r;
}

}  // namespace

OctetsReponse refusAvantCorps(const RequeteHttp& q, const ContexteRoutage& ctx) {
  if (!estRouteApi(q.methode, q.chemin)) return nullptr;
  if (auto refus = refusProvenance(q, ctx.noms)) return partager(octetsReponse(*refus));
  return nullptr;
}

bool exigeSession(const RequeteHttp& q) {
  const api_wifi::RouteApi* route = routeApi(q.methode, q.chemin);
  return route && route->session;
}

OctetsReponse refusSansSession(const RequeteHttp& q, ContexteRoutage& ctx) {
  std::lock_guard<std::mutex> verrou(ctx.verrou);
  if (auto refus = refusSession(ctx.etat, q.jeton, ctx.horloge()))
    return partager(octetsReponse(reponseErreur(refus->code, refus->message)));
  return nullptr;
}

OctetsReponse repondreSansAttendre(const RequeteHttp& q, ContexteRoutage& ctx) {
  if (q.methode == "OPTIONS") return reponseOptions();
  if (estRouteApi(q.methode, q.chemin)) {
    if (q.chemin != "/api/wifi/info") return nullptr;
    if (auto refus = refusProvenance(q, ctx.noms)) return partager(octetsReponse(*refus));
    std::unique_lock<std::mutex> verrou(ctx.verrou, std::try_to_lock);
    if (!verrou.owns_lock()) return nullptr;
    // The information answer only changes with the revision (every snapshot and change raises it).
    if (!ctx.infoEnCache || ctx.revisionInfo != ctx.etat.revision) {
      ctx.infoEnCache = partager(octetsReponse(routeInfo(ctx.etat)));
      ctx.revisionInfo = ctx.etat.revision;
    }
    return ctx.infoEnCache;
  }
  if (q.methode == "GET" || q.methode == "HEAD")
    return ctx.fichiers.reponseStatiqueEnCache(q.chemin, q.accepteGzip);
  return reponseMethodeInterdite();
}

ReponseDifferee repondreDiffere(const RequeteHttp& q, ContexteRoutage& ctx) {
  if (q.methode == "OPTIONS") return {reponseOptions(), 0};
  if (estRouteApi(q.methode, q.chemin)) {
    if (auto refus = refusProvenance(q, ctx.noms)) return {partager(octetsReponse(*refus)), 0};
    const Json corps = corpsApi(q);  // parsed before the lock is taken
    const bool changement = q.chemin == "/api/wifi/mutate";
    for (int essai = 0;; ++essai) {
      Reponse r;
      std::uint64_t sequence = 0;
      JournalEtat* journal = nullptr;
      {
        std::lock_guard<std::mutex> verrou(ctx.verrou);
        journal = &journalDe(ctx.etat);
        journal->differer(changement);
        r = repondreApi(q, corps, ctx.etat, ctx.horloge(), ctx.pagesTables.get());
        journal->differer(false);
        sequence = journal->dernier();  // the last change this answer may show
      }
      // A change's answer waits for its sync on the journal's thread, not on a worker. Any other answer
      // waits here, and is made again if what it showed was undone by a failed sync.
      if (!changement)
        if (auto erreur = journal->attendre(sequence, ctx.etat, false)) {
          if (essai < 3) continue;
          return {partager(octetsReponse(reponseTexte(
                      503, "Réponse non disponible : l'appareil maître n'a pas pu enregistrer ses données (" +
                               *erreur + "). Réessayez."))),
                  0};
        }
      // The snapshot (its shared part) and the table's pages are the answers large enough to compress;
      // the others stay plain.
      OctetsReponse octets;
      if (r.suite && r.code == 200 && q.chemin == api_wifi::route::table.chemin) {
        octets =
            q.accepteGzip ? reponsePageGzip(r, *ctx.pagesGzip) : partager(octetsReponse(r, {false, true}));
      } else if (r.suite && r.code == 200) {
        octets = q.accepteGzip ? reponseInstantaneGzip(r, *ctx.instantaneGzip)
                               : partager(octetsReponse(r, {false, true}));
      } else {
        octets = partager(octetsReponse(r));
      }
      return {std::move(octets), changement ? sequence : 0};
    }
  }
  if (q.methode == "GET" || q.methode == "HEAD")
    return {ctx.fichiers.reponseStatique(q.chemin, q.accepteGzip), 0};
  return {reponseMethodeInterdite(), 0};
}

OctetsReponse repondre(const RequeteHttp& q, ContexteRoutage& ctx) {
  ReponseDifferee d = repondreDiffere(q, ctx);
  if (d.sequence == 0) return std::move(d.octets);
  if (auto erreur = journalDe(ctx.etat).attendre(d.sequence, ctx.etat, false))
    return partager(octetsReponse(reponseNonDurable(*erreur)));
  return std::move(d.octets);
}

}  // namespace korvel::lan
