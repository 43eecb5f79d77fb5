#pragma once
// Helpers of the lan tests: a temporary data folder, a raw loopback HTTP client, fixtures.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "korvel/lan/etat_serveur.hpp"
#include "korvel/lan/wifi_runtime.hpp"
#include "sockets_test.hpp"
#include "systeme_test.hpp"

namespace korvel::lan::test {

// A fresh folder, set as XDG_DATA_HOME (%LOCALAPPDATA% on Windows; HOME left as is) for the life of
// the object. `prefixe` begins its name (UTF-8: the accents of a user's folder).
class DossierDonnees {
 public:
  explicit DossierDonnees(const std::string& prefixe = "korvel-lan-test-");
  ~DossierDonnees();
  const std::string& chemin() const { return m_chemin; }

 private:
  std::string m_chemin;
};

// Unsets XDG_DATA_HOME and HOME (LOCALAPPDATA and USERPROFILE) for the life of the object (the
// "LOCALAPPDATA unset" case).
class SansDossierDonnees {
 public:
  SansDossierDonnees();
  ~SansDossierDonnees();

 private:
  std::optional<std::string> m_donnees, m_personnel;
};

struct ReponseHttp {
  bool recue = false;   // false: the connection closed without any byte
  bool fermee = false;  // the server closed the connection (else the client's own wait ran out)
  int code = 0;
  std::string brut;                            // every byte received
  std::map<std::string, std::string> entetes;  // names as sent
  std::string corps;
};

// Connects to 127.0.0.1:port, sends `octets` (optionally in pieces with pauses), optionally half-closes,
// and reads until the server closes (or delaiMs passes).
// `source`: the local address to connect from (any of 127.0.0.0/8 stands for another device).
ReponseHttp echanger(std::uint16_t port, const std::string& octets, int delaiMs = 10000,
                     bool fermerEcriture = false, const char* source = nullptr);
ReponseHttp get(std::uint16_t port, const std::string& cible, const std::string& jeton = "");
ReponseHttp post(std::uint16_t port, const std::string& cible, const std::string& corps,
                 const std::string& jeton = "");

// Waits until the listener of `rt` has accepted at least `n` connections in all; fails, saying how many
// came, when `delaiMs` runs out first.
::testing::AssertionResult attendreAcceptees(WifiRuntime& rt, std::uint64_t n, int delaiMs = 10000);

// A port free on 127.0.0.1 and 0.0.0.0 now, with the next `suivants` free too (best effort).
std::uint16_t portLibre(int suivants = 12);

// IPv4 socket address (`hote` in host byte order, e.g. INADDR_LOOPBACK).
sockaddr_in adresseIpv4(std::uint32_t hote, std::uint16_t port);

// A TCP socket connected to 127.0.0.1:port (from `source` when given, e.g. "127.0.0.2"), or -1.
int connecterBoucle(std::uint16_t port, const char* source = nullptr);

// Sends all of `octets` on a connected socket; false when the peer went away.
bool envoyer(int s, const std::string& octets);

// The interface files of the fixtures: index.html with one "</head>", an icon, a script.
std::map<std::string, std::string> fichiersInterface();

// A snapshot with accounts: "awa" (operateur, PIN "pin-awa"), "ben" (gestionnaire, PIN "pin-ben",
// password "mdp-ben"), "lea" (lecteur), "omar" (premier_acces), "zoe" (inactive); invitations
// "INV-ACTIVE" (awa), "INV-EXP" (expired), "INV-ANNULEE", "INV-CONSO"; tables budget_depenses_perso with r1
// (version 3).
Json instantaneExemple(std::int64_t maintenant);

// A state with that snapshot applied.
EtatServeurWifi etatExemple(std::int64_t maintenant);

// Logs "awa"/"ben"/"lea" in on a state and returns the token.
std::string connecter(EtatServeurWifi& etat, const std::string& identifiant, std::int64_t maintenant);

}  // namespace korvel::lan::test
