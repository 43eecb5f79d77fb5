#pragma once
// Sessions of network devices: validation, tokens, ISO instants.

#include <cstdint>
#include <optional>
#include <string>

#include "korvel/lan/etat_serveur.hpp"
#include "korvel/resultat.hpp"

namespace korvel::lan {

struct SessionVerifiee {
  SessionWifi* session = nullptr;  // into etat.sessions; valid while the lock is held
  Json compte;                     // a copy of the account
  int code = 200;                  // 401 on failure
  std::string message;             // French message on failure
  bool ok() const { return session != nullptr; }
};

// The checks of verifierSessionWifi without their effects: nothing when the token names a live session of
// an active account, else the code and message verifierSessionWifi would answer. Lets a request be
// refused before its body is read. Lock held.
struct RefusSession {
  int code = 401;
  std::string message;
};
std::optional<RefusSession> refusSession(const EtatServeurWifi& etat, const std::string& jeton,
                                         std::int64_t maintenant);

// `verifierSessionWifi`, checks in their fixed order. Lock held.
// Tokens are compared through their SHA-256 digests in constant time.
SessionVerifiee verifierSessionWifi(EtatServeurWifi& etat, const std::string& jeton, std::int64_t maintenant);

// `nouveauJetonWifi`: 256 bits from the system CSPRNG as 64 lower-case hex digits.
Resultat<std::string> nouveauJetonWifi();

// `horodatageIso`: "YYYY-MM-DDTHH:MM:SS.mmmZ" (24 characters) for ms since 1970-01-01 UTC.
std::string horodatageIso(std::int64_t ms);

// Current time in ms since 1970-01-01 UTC (system clock).
std::int64_t maintenantMs();

}  // namespace korvel::lan
