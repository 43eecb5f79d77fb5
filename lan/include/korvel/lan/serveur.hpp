#pragma once
// The listener: port choice, address discovery, and a few I/O threads (one per core, at most
// four) that share the listener and accept, read, answer and close, with a small pool of worker threads
// for the requests that take time (API routes under the state lock, files to decompress).
//
// Rather than a thread per connection, this design bounds threads and memory: an idle or
// slow socket costs a buffer, not a thread; open connections are capped (the oldest still reading is
// closed first); answers are written by the I/O thread without the state lock.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "korvel/lan/wifi_runtime.hpp"
#include "korvel/magasin_fichiers.hpp"
#include "korvel/resultat.hpp"

namespace korvel::lan {

// Whether an IPv4 address (host order) may be shown: not 0.0.0.0, not 127.x, not 169.254.x.
bool adresseUtilisable(std::uint32_t ipv4);
std::string enNotationPointee(std::uint32_t ipv4);

// `adresseReseauLocal`: the first usable local address towards the candidates, or
// "127.0.0.1".
std::string adresseReseauLocal();

// The ports tried before the system-chosen one: [debut, fin).
struct PlagePorts {
  std::uint32_t debut;
  std::uint32_t fin;
};
PlagePorts plagePorts(std::uint16_t portDemande);

class ServeurLan {
 public:
  // Start: binds, reads the port, sets non-blocking mode, discovers the address, records
  // ip and port in rt.etat under rt.verrou, and starts the I/O thread. Does not touch rt.enMarche.
  // Expects rt.verrouServeur held by the caller, and rt.verrou not held.
  static Resultat<std::unique_ptr<ServeurLan>> demarrer(std::uint16_t port, WifiRuntime& rt,
                                                        const MagasinFichiers& magasin);
  ~ServeurLan();  // immediate stop: closes every connection, joins every thread
  ServeurLan(const ServeurLan&) = delete;
  ServeurLan& operator=(const ServeurLan&) = delete;

  // Stop: the listener is closed within one pause; connections being served finish. Does not wait.
  void arreter();
  // Waits until the listener of this run is closed (after arreter).
  void attendreFermetureEcoute();
  // True once the I/O thread has ended.
  bool termine() const;
  // Connections accepted since start (for tests and benchmarks awaiting a flood's arrival).
  std::uint64_t acceptees() const;

  struct Interne;

 private:
  explicit ServeurLan(std::unique_ptr<Interne> interne);
  std::unique_ptr<Interne> m_interne;
};

}  // namespace korvel::lan
