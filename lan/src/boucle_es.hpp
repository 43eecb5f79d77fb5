#pragma once
// Internal to the listener: the I/O loops and what they share. One loop per I/O thread; each loop owns
// its multiplexer and its connections; the listener is shared (EPOLLEXCLUSIVE: one loop is woken per
// incoming connection), and a connection accepted by one loop goes to the loop of its peer's address, so
// that the bound per address holds whichever loop accepted; a pool of workers answers the requests that
// take time.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "korvel/lan/plateforme.hpp"
#include "korvel/lan/requete.hpp"
#include "korvel/lan/routage.hpp"
#include "korvel/lan/serveur.hpp"

namespace korvel::lan {

namespace pf = plateforme;
using Horodatage = std::chrono::steady_clock::time_point;

enum class Phase { Entete, Corps, Traitement, Ecriture, Vidange };

struct Connexion {
  pf::Socket socket = pf::kSocketInvalide;
  Phase phase = Phase::Entete;
  std::string tampon;               // header bytes, then (after the header) the body
  RequeteHttp requete;              // filled once the header is read
  Horodatage debut;                 // accept time (or start of the lingering close)
  Horodatage activite;              // last progress (read or write)
  OctetsReponse reponse;            // the answer being written
  std::size_t ecrit = 0;            // bytes of `reponse` already written
  bool abandonnee = false;          // the peer failed while a worker had the request
  bool vidangeNecessaire = false;   // the peer may still be sending: lingering close
  std::uint32_t adresse = 0;        // peer IPv4 address (host order)
  std::uint32_t adresseLocale = 0;  // local IPv4 address the peer reached
  std::size_t compte = 0;           // bytes of `tampon` counted in BoucleES::octetsTampon
};

struct BoucleES;

struct Travail {
  BoucleES* boucle;
  std::uint64_t id;
  pf::Socket socket;
  RequeteHttp requete;
  bool verification = false;  // header only: check the session before the body is read
};

// A connection accepted by another loop, for this one.
struct Arrivee {
  pf::Socket socket;
  std::uint32_t adresse;
  std::uint32_t adresseLocale;
};

struct Achevement {
  std::uint64_t id;
  OctetsReponse reponse;
  std::size_t ecrit;
  bool erreur;
  bool continuer = false;  // a verification passed: read the body (no answer)
};

// Writes as much as the socket takes now: 0 (all or would block), -2 on error.
long ecrireTout(pf::Socket s, const std::string& octets, std::size_t& ecrit);

// What every loop and worker of one run of the listener shares.
struct ServeurLan::Interne {
  Interne(WifiRuntime& rt, const MagasinFichiers& magasin);

  OptionsServeur options;                   // copied at start
  FichiersServis fichiers;                  // static answers and their cache
  ContexteRoutage contexte;                 // state, its lock, clock
  pf::Socket ecoute = pf::kSocketInvalide;  // the listener, shared by the loops

  std::atomic<bool> arret{false};           // Stop asked
  std::atomic<bool> immediat{false};        // destructor: close everything now
  std::atomic<int> bouclesActives{0};       // loops still running; 0: this run has ended
  std::atomic<std::uint64_t> acceptees{0};  // connections accepted so far

  std::mutex verrouEcoute;  // guards ecouteLiberee, ecouteFermee
  std::condition_variable condEcoute;
  std::size_t ecouteLiberee = 0;  // loops that no longer watch the listener
  bool ecouteFermee = false;      // the listener is closed (the port is free)

  std::mutex verrouTravaux;  // guards travaux, travailleursArretes
  std::condition_variable condTravaux;
  std::deque<Travail> travaux;
  bool travailleursArretes = false;

  std::vector<std::unique_ptr<BoucleES>> boucles;
  std::vector<std::thread> travailleurs;

  void travailleur();
  void arreterTravailleurs();
  void libererEcoute();  // called once by each loop when it stops watching the listener
};

struct BoucleES {
  BoucleES(ServeurLan::Interne& partage, std::size_t parts)
      : p(partage),
        connexionsMax(part(partage.options.connexionsMax, parts)),
        parAdresseMax(partage.options.connexionsParAdresse),
        octetsMax(part(partage.options.octetsTamponMax, parts)) {}
  static std::size_t part(std::size_t total, std::size_t parts) {
    return std::max<std::size_t>(1, (total + parts - 1) / parts);
  }

  ServeurLan::Interne& p;
  // This loop's shares of the OptionsServeur bounds (each loop owns its connections), but the one per
  // address: every connection of an address is in one loop.
  std::size_t connexionsMax;
  std::size_t parAdresseMax;
  std::size_t octetsMax;
  pf::Scruteur scruteur;
  std::thread fil;

  // Owned by this loop's thread only:
  std::map<std::uint64_t, Connexion> connexions;              // by id, so in accept order
  std::unordered_map<std::uint32_t, std::size_t> parAdresse;  // open connections per peer address
  std::size_t octetsTampon = 0;                               // request bytes buffered
  std::uint64_t prochainId = 2;
  std::size_t enTraitement = 0;
  bool surveilleEcoute = false;

  std::mutex verrouAchevements;  // guards achevements (filled by workers)
  std::vector<Achevement> achevements;

  std::mutex verrouArrivees;  // guards arrivees (filled by the other loops)
  std::vector<Arrivee> arrivees;

  void executer();
  void accepter();
  void admettre(pf::Socket s, std::uint32_t adresse, std::uint32_t locale);
  void prendreArrivees();
  void surEvenement(const pf::Scruteur::Evenement& ev);
  void lireConnexion(std::uint64_t id, Connexion& c);
  void transmettre(std::uint64_t id, Connexion& c);
  void ecrireConnexion(std::uint64_t id, Connexion& c);
  void terminer(std::uint64_t id, Connexion& c);
  void fermer(std::uint64_t id);
  void traiterAchevements();
  void verifierDelais();
  void compterTampon(Connexion& c);  // after `tampon` changed
  // Closes the oldest connection still reading of `adresse` (any address when nothing matches and
  // `sinonToutes`); false when there is none.
  bool evincerPlusVieille(std::uint32_t adresse, bool sinonToutes);
  // Over octetsMax: closes the largest request of the address buffering the most. Returns whether the
  // connection `id` itself was closed.
  bool limiterTampons(std::uint64_t id);
  void repondreAussitot(std::uint64_t id, Connexion& c, OctetsReponse r);
  // What follows a complete header before the body is read: refusals that need no body, the session
  // check (on a worker, it takes the state lock), the interim "100 Continue". False when the
  // connection no longer reads its body (answered, handed over or closed).
  bool avantCorps(std::uint64_t id, Connexion& c);
  // Reads the body (what is buffered first), or hands the request over when it is whole.
  void lireCorps(std::uint64_t id, Connexion& c);
  // "HTTP/1.1 100 Continue" when the client waits for it; false when the connection was closed.
  bool annoncerContinuer(std::uint64_t id, Connexion& c);
  void cesserDEcouter();
};

}  // namespace korvel::lan
