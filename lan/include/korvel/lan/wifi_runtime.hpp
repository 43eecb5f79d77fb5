#pragma once
// The host's shared local-network object (`WifiRuntime`), created at start-up with
// std::make_unique<korvel::lan::WifiRuntime>() and kept for the whole process. The seven commands of
// commandes_wifi.hpp reach the server through it.
//
// Locks: `verrouServeur` (which listener runs) is taken before `verrou` (the server state) when both
// are needed; nothing takes them in the other order.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "korvel/lan/etat_serveur.hpp"
#include "korvel/lan/routage.hpp"

namespace korvel::lan {

class ServeurLan;

// Bounds and delays of the listener. The defaults are the protocol's values plus bounds against floods.
struct OptionsServeur {
  std::size_t connexionsMax = 512;        // open connections; beyond, the address holding the most loses its
                                          // oldest one still reading
  std::size_t connexionsParAdresse = 64;  // per peer address; beyond, that address's oldest one still reading
  std::size_t octetsTamponMax = 64u << 20;  // request bytes buffered, all connections; beyond, the address
                                            // buffering the most loses its largest request
  std::size_t travailleurs = 0;    // request-handling threads; 0: between 2 and 8 after the CPU count
  std::size_t bouclesES = 0;       // I/O threads sharing the listener; 0: between 1 and 4 (CPU count)
  int delaiLectureMs = 5000;       // one read waits at most this long
  int delaiEcritureMs = 5000;      // one write waits at most this long
  int delaiEnteteTotalMs = 20000;  // the whole header must arrive within this (slow-loris bound)
  int delaiCorpsTotalMs = 120000;  // the body is handled with what arrived after this
  int delaiVidangeMs = 2000;       // lingering close after an answer, when the peer may still send
};

struct WifiRuntime {
  WifiRuntime();
  ~WifiRuntime();  // stops the listener and joins its threads (at process end: frees the port)
  WifiRuntime(const WifiRuntime&) = delete;
  WifiRuntime& operator=(const WifiRuntime&) = delete;

  std::atomic<bool> enMarche{false};  // the running flag: read without the lock
  std::mutex verrou;                  // guards `etat`; every route and command takes it
  EtatServeurWifi etat;               // the whole server state

  // Set before the first start and not changed while a listener runs (no lock):
  Horloge horloge;         // "now" in ms since 1970 for routes and commands; system clock
  std::string dossierDev;  // development copy of the interface files: "../dist" in Debug
                           // builds only, none otherwise
  OptionsServeur options;  // bounds and delays

  std::mutex verrouServeur;                          // guards `serveur` and `anciens`
  std::unique_ptr<ServeurLan> serveur;               // the current run of the listener, if any
  std::vector<std::unique_ptr<ServeurLan>> anciens;  // stopped runs still answering their last requests
};

}  // namespace korvel::lan
