#pragma once
// The host's shared local-network object, created at start-up and kept for the whole process.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace korvel::lan {

// Shared server state; every field is guarded by WifiRuntime::verrou.
struct EtatServeurWifi {
  std::string appName = "KORVEL";
  std::string version = "1.2.0";
  std::string identifier = "com.korvel.app";
  std::string ip = "127.0.0.1";
  std::uint16_t port = 47820;
  std::uint64_t revision = 1;
};

struct WifiRuntime {
  std::atomic<bool> enMarche{false};  // read by the accept loop outside the lock
  std::mutex verrou;                  // guards etat
  EtatServeurWifi etat;
};

}  // namespace korvel::lan
