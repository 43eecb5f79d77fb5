/*
 * Starts, runs and stops the LAN server. Event loops own the connections and workers compute the
 * answers: a worker takes a job from the shared queue, then hands the outcome back through the
 * completion list of the loop that sent it and wakes that loop. Queue and lists each have their
 * own mutex. Shutdown has a fixed order, loops, workers, journal, then sockets, because each stage
 * may still use what a later one releases.
 */
#include "korvel/lan/serveur.hpp"

#include <algorithm>

#include "boucle_es.hpp"
#include "korvel/lan/journal_etat.hpp"
#include "korvel/lan/reponse.hpp"
#include "korvel/lan/routes.hpp"

namespace korvel::lan {

// The first octet sits in the top byte, so the shifts test for loopback (127.x.x.x) and link-local
// (0xA9FE is 169.254.x.x).
bool adresseUtilisable(std::uint32_t a) { return a != 0 && (a >> 24) != 127 && (a >> 16) != 0xA9FE; }

std::string enNotationPointee(std::uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." +
         std::to_string((a >> 8) & 0xFF) + "." + std::to_string(a & 0xFF);
}

// The first usable answer wins, so the order of the candidates is the order of preference. The
// fallback is reachable from this machine only.
std::string adresseReseauLocal() {
  static constexpr const char* kCandidats[] = {"192.168.1.1", "192.168.0.1", "192.168.137.1", "192.168.43.1",
                                               "10.0.0.1",    "172.16.0.1",  "8.8.8.8"};
  for (const char* c : kCandidats) {
    auto a = pf::adresseLocaleVers(c, 80);
    if (a && adresseUtilisable(*a)) return enNotationPointee(*a);
  }
  return "127.0.0.1";
}

// The end is exclusive: 0 gives 47820 to 47829. Computing in 32 bits keeps p + 10 from wrapping,
// and the cap keeps each port within 16 bits.
PlagePorts plagePorts(std::uint16_t portDemande) {
  const std::uint32_t p = portDemande == 0 ? 47820 : portDemande;
  return PlagePorts{p, std::min<std::uint32_t>(p + 10, 65535)};
}

namespace {
constexpr std::uint64_t kIdEcoute = 1;
}  // namespace

ServeurLan::Interne::Interne(WifiRuntime& rt, const MagasinFichiers& magasin)
    : options(rt.options), fichiers(magasin, rt.dossierDev), contexte{rt.verrou,  rt.etat, fichiers,
                                                                      rt.horloge, nullptr, 0,
                                                                      {}} {}

// Each loop must call this once. With four loops the fourth call closes the socket; a loop counted
// twice would close it under another that still uses it.
void ServeurLan::Interne::libererEcoute() {
  std::lock_guard<std::mutex> v(verrouEcoute);
  // The last loop to let go closes the listener: no loop can be in accept() on it any more.
  if (++ecouteLiberee == boucles.size() && ecoute != pf::kSocketInvalide) {
    pf::fermer(ecoute);
    ecoute = pf::kSocketInvalide;
    ecouteFermee = true;
    condEcoute.notify_all();
  }
}

void ServeurLan::Interne::travailleur() {
  for (;;) {
    Travail t;
    {
      std::unique_lock<std::mutex> v(verrouTravaux);
      condTravaux.wait(v, [&] { return travailleursArretes || !travaux.empty(); });
      // Tested before the queue, so jobs still waiting at shutdown are dropped.
      if (travailleursArretes) return;
      t = std::move(travaux.front());
      travaux.pop_front();
    }
    OctetsReponse r;
    try {
      if (t.verification) {
        r = refusSansSession(t.requete, contexte);
        // No refusal means the request may go on: the completion carries no bytes, only its last
        // flag.
        if (!r) {
          {
            std::lock_guard<std::mutex> v(t.boucle->verrouAchevements);
            t.boucle->achevements.push_back(Achevement{t.id, nullptr, 0, false, true});
          }
          t.boucle->scruteur.reveiller();
          continue;
        }
      } else {
        ReponseDifferee d = repondreDiffere(t.requete, contexte);
        if (d.sequence != 0) {
          // Answered once its bytes are synced, with the others of the same sync; the worker goes on.
          BoucleES* boucle = t.boucle;
          const std::uint64_t id = t.id;
          // The callback can run after t is gone, so it holds copies of the id and loop pointer.
          // The loop object must outlive it, which is why the destructor empties the journal
          // before releasing the loops.
          journalDe(contexte.etat)
              .quandDurable(d.sequence, [boucle, id, octets = std::move(d.octets)](
                                            const std::optional<std::string>& erreur) {
                // A failed sync discards the prepared answer, so the client is not told that an
                // unsaved change succeeded.
                OctetsReponse reponse =
                    erreur ? std::make_shared<const std::string>(octetsReponse(reponseNonDurable(*erreur)))
                           : octets;
                {
                  std::lock_guard<std::mutex> v(boucle->verrouAchevements);
                  boucle->achevements.push_back(Achevement{id, std::move(reponse), 0, false});
                }
                boucle->scruteur.reveiller();
              });
          continue;
        }
        r = std::move(d.octets);
      }
    } catch (const std::exception& e) {
      // Never expected (JSON is serialised with replacement); answer 500 rather than end the process.
      r = std::make_shared<const std::string>(
          octetsReponse(500, "text/plain", std::string("Erreur interne : ") + e.what()));
    }
    std::size_t ecrit = 0;
    // A partial write is not an error: ecrit travels with the completion to say how much has
    // already gone.
    const bool erreur = ecrireTout(t.socket, *r, ecrit) == -2;  // first try, without waiting
    {
      std::lock_guard<std::mutex> v(t.boucle->verrouAchevements);
      t.boucle->achevements.push_back(Achevement{t.id, std::move(r), ecrit, erreur});
    }
    // Woken after the push, so the loop finds the completion, and outside the lock, so it does not
    // block on it.
    t.boucle->scruteur.reveiller();
  }
}

void ServeurLan::Interne::arreterTravailleurs() {
  {
    // Setting the flag under the mutex prevents a worker from missing the notification between its
    // test and its sleep.
    std::lock_guard<std::mutex> v(verrouTravaux);
    travailleursArretes = true;
  }
  condTravaux.notify_all();
  for (auto& t : travailleurs)
    if (t.joinable()) t.join();
}

ServeurLan::ServeurLan(std::unique_ptr<Interne> interne) : m_interne(std::move(interne)) {}

ServeurLan::~ServeurLan() {
  Interne& in = *m_interne;
  in.immediat = true;
  in.arret = true;
  // All loops are woken before the first join, so they wind down together.
  for (auto& b : in.boucles) b->scruteur.reveiller();
  for (auto& b : in.boucles)
    if (b->fil.joinable()) b->fil.join();
  in.arreterTravailleurs();             // workers may be writing to sockets still open here
  journalDe(in.contexte.etat).vider();  // answers waiting for a sync are handed to the loops above
  // Loops and workers are joined by now, so their containers can be read without a lock.
  for (auto& b : in.boucles) {
    for (auto& [id, c] : b->connexions) pf::fermer(c.socket);
    for (const Arrivee& a : b->arrivees) pf::fermer(a.socket);  // handed over after that loop ended
  }
}

// Only requests the stop and returns at once; unlike the destructor, it leaves immediat alone.
void ServeurLan::arreter() {
  m_interne->arret = true;
  for (auto& b : m_interne->boucles) b->scruteur.reveiller();
}

// Has no timeout. The predicate also covers a listener closed before this call.
void ServeurLan::attendreFermetureEcoute() {
  std::unique_lock<std::mutex> v(m_interne->verrouEcoute);
  m_interne->condEcoute.wait(v, [&] { return m_interne->ecouteFermee; });
}

// Speaks for the loops only; the workers run until destruction.
bool ServeurLan::termine() const { return m_interne->bouclesActives == 0; }

std::uint64_t ServeurLan::acceptees() const { return m_interne->acceptees; }

Resultat<std::unique_ptr<ServeurLan>> ServeurLan::demarrer(std::uint16_t portDemande, WifiRuntime& rt,
                                                           const MagasinFichiers& magasin) {
  auto in = std::make_unique<Interne>(rt, magasin);
  {
    std::lock_guard<std::mutex> v(rt.verrou);
    journalDe(rt.etat).demarrer(rt.verrou, rt.etat);  // the writer of the changes' log
  }
  // Zero means automatic: 16 hardware threads give 4 loops, and an unknown count, reported as 0,
  // gives 1.
  const std::size_t nBoucles = in->options.bouclesES != 0
                                   ? in->options.bouclesES
                                   : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
  // The vector is filled before any thread starts, because libererEcoute compares its count with
  // boucles.size().
  for (std::size_t i = 0; i < nBoucles; ++i) {
    in->boucles.push_back(std::make_unique<BoucleES>(*in, nBoucles));
    if (auto p = in->boucles.back()->scruteur.pret(); !p)
      return echec("Configuration socket impossible : " + p.erreur());
  }

  const PlagePorts plage = plagePorts(portDemande);
  std::optional<pf::Socket> ecoute;
  for (std::uint32_t q = plage.debut; q < plage.fin && !ecoute; ++q) {
    if (auto r = pf::ouvrirEcoute(static_cast<std::uint16_t>(q))) ecoute = r.valeur();
  }
  if (!ecoute) {
    // Port 0 lets the system choose, hence the real port is read back below.
    auto r = pf::ouvrirEcoute(0);
    if (!r) return echec("Impossible d'ouvrir le port Wi-Fi local : " + r.erreur());
    ecoute = r.valeur();
  }
  auto port = pf::portLocal(*ecoute);
  if (!port) {
    pf::fermer(*ecoute);
    return echec("Adresse locale indisponible : " + port.erreur());
  }
  // Several loops can wake for one connection; those that lose the race must not block in accept.
  if (auto nb = pf::rendreNonBloquant(*ecoute); !nb) {
    pf::fermer(*ecoute);
    return echec("Configuration socket impossible : " + nb.erreur());
  }
  // Looked up before taking the lock, so the state is not held during the search.
  const std::string ip = adresseReseauLocal();
  {
    std::lock_guard<std::mutex> v(rt.verrou);
    rt.etat.ip = ip;
    rt.etat.port = port.valeur();
  }
  // The names a device's browser may use for this server; any other Host is refused on the API.
  in->contexte.noms.port = port.valeur();
  in->contexte.noms.noms = {"localhost", "127.0.0.1", ip};
  // A machine called "maison" is also admitted as "maison.local". The list is complete before the
  // workers start.
  if (const std::string nom = pf::nomMachine(); !nom.empty()) {
    in->contexte.noms.noms.push_back(nom);
    if (!nom.ends_with(".local")) in->contexte.noms.noms.push_back(nom + ".local");
  }
  in->ecoute = *ecoute;
  for (auto& b : in->boucles) {
    b->scruteur.ajouter(in->ecoute, kIdEcoute, true, false, true);
    b->surveilleEcoute = true;
  }
  std::size_t n = in->options.travailleurs;
  if (n == 0) n = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
  // Ownership moves to the ServeurLan at the end, but the object keeps its address, so the threads
  // can hold this pointer until the destructor joins them.
  Interne* brut = in.get();
  try {
    for (std::size_t i = 0; i < n; ++i) in->travailleurs.emplace_back([brut] { brut->travailleur(); });
    for (auto& b : in->boucles) {
      BoucleES* boucle = b.get();
      // Counted before the thread exists, so termine cannot report the end while a loop is still
      // starting.
      ++in->bouclesActives;
      b->fil = std::thread([brut, boucle] {
        boucle->executer();
        --brut->bouclesActives;
      });
    }
  } catch (const std::system_error& e) {
    // Threads already started must be joined before in is destroyed: destroying a joinable
    // std::thread ends the process.
    in->immediat = true;
    for (auto& b : in->boucles) {
      b->scruteur.reveiller();
      if (b->fil.joinable()) b->fil.join();
    }
    in->arreterTravailleurs();
    // A loop that never started has not released its share, so libererEcoute's count stays short
    // and the listener is closed here.
    if (in->ecoute != pf::kSocketInvalide) pf::fermer(in->ecoute);
    return echec(std::string("Configuration socket impossible : std::thread: ") + e.what());
  }
  return std::unique_ptr<ServeurLan>(new ServeurLan(std::move(in)));
}

}  // namespace korvel::lan
