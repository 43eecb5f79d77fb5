#pragma once
// `EtatServeurWifi`: the whole server-side state, one record per process, guarded by
// WifiRuntime::verrou. Every function that takes an `EtatServeurWifi&` expects that lock held by its
// caller, unless its comment says otherwise.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvel::lan {

using Json = nlohmann::json;

class JournalEtat;  // journal_etat.hpp

inline constexpr std::int64_t kDureeSessionMs = 86400000;  // session lifetime (24 h)
inline constexpr std::int64_t kInactiviteMaxMs = 300000;   // inactivity limit (5 min)

// One login (`SessionWifi`).
struct SessionWifi {
  std::string token;             // 64 hex digits; empty for a session reloaded from the state file
  std::string jeton_sha256;      // SHA-256 of the token, 64 hex; what lookups compare and the file keeps
  std::string compte_id;         // the account's `id`; empty when it had no text id
  std::string identifiant;       // the account's `identifiant`; empty when absent
  std::string nom_complet;       // the account's `nom_complet`; empty when absent
  std::string role;              // the account's `role`; "operateur" when it had none
  std::string device_label;      // from the login request, at most 80 characters
  std::uint64_t cree_le_ms = 0;  // login time, ms since 1970-01-01 UTC
  std::uint64_t derniere_activite_ms = 0;  // last successful validation (login at first)
  std::uint64_t expire_le_ms = 0;          // cree_le_ms + 24 h
  bool revoquee = false;                   // once true, never valid again
};

// Failed PIN / password guesses from one source address for one identifier. Guessing is bounded per
// (identifier, address), so a device guessing never locks the real user out on another device.
struct TentativesConnexion {
  std::uint32_t echecs = 0;         // consecutive failures since the last success
  std::int64_t bloqueJusquAMs = 0;  // refused without checking until this instant
  std::int64_t dernierEchecMs = 0;  // for evicting the stalest entry when the table is full
};

// All failures on one identifier, whatever the address: a ceiling against guessing from many addresses.
struct PlafondIdentifiant {
  std::int64_t debutFenetreMs = 0;           // start of the current window
  std::uint32_t echecs = 0;                  // failures in this window
  std::vector<std::uint32_t> adressesSures;  // addresses that logged in on this identifier (not capped)
};

// Join attempts (token bucket, in integer milliseconds: one attempt costs one interval).
struct SeauRejoindre {
  std::int64_t creditMs = 0;  // at most burst × interval
  std::int64_t majMs = 0;     // when the credit was last brought up to date
};

inline constexpr std::uint32_t kEchecsLibres = 5;                   // free guesses per (identifier, address)
inline constexpr std::int64_t kPremierDelaiMs = 30000;              // then 30 s, doubling at each failure…
inline constexpr std::int64_t kDelaiMaxMs = 3600000;                // …up to one hour
inline constexpr std::uint32_t kPlafondEchecsIdentifiant = 100;     // failures per identifier per window…
inline constexpr std::int64_t kFenetrePlafondMs = 3600000;          // …of one hour, all addresses together
inline constexpr std::size_t kTentativesMax = 4096;                 // (identifier, address) entries kept
inline constexpr std::size_t kAdressesSuresMax = 16;                // per identifier
inline constexpr std::int64_t kRejoindreRafale = 5;                 // join attempts at once per address…
inline constexpr std::int64_t kRejoindreIntervalleMs = 6000;        // …then one per 6 s
inline constexpr std::int64_t kRejoindreEchecsRafale = 60;          // failed joins at once, all addresses…
inline constexpr std::int64_t kRejoindreEchecsIntervalleMs = 1000;  // …then one per second
inline constexpr std::size_t kSeauxMax = 4096;                      // addresses tracked by the join limit

inline constexpr std::int64_t kAgeOpUuidsMs = 7LL * 86400000;  // applied op_uuids kept for 7 days…
inline constexpr std::size_t kOpUuidsMax = 20000;              // …within this many entries
inline constexpr std::size_t kSessionsParCompte = 10;          // live sessions per account
inline constexpr std::size_t kSessionsMortesMax = 64;          // ended sessions kept for their message
inline constexpr std::size_t kOctetsEnAttenteMax = 8u << 20;   // pending changes not yet pulled

// Derived, not state: the lookups a change would otherwise make by scanning (routes_donnees.cpp), so
// that its cost does not grow with the tables. Each part is rebuilt when found out of step with what it
// indexes (a size that differs, a position that names another id); whatever replaces the tables or the
// applied op_uuids wholesale resets it.
struct IndexEtat {
  struct Table {
    std::size_t taille = 0;                                  // the table's size it was built for
    std::unordered_map<std::string, std::size_t> positions;  // id → first record with that id
  };
  std::unordered_map<std::string, Table> tables;
  std::unordered_map<std::string, std::uint32_t> ops;  // applied op_uuid → times present
  std::size_t opsTaille = 0;                           // applied_op_uuids' size it accounts for
  bool opsValide = false;
};

struct EtatServeurWifi {
  std::string app_nom = "KORVEL";                     // application name, replaced by the snapshot
  std::string app_version = "1.2.0";                  // application version, replaced by the snapshot
  std::string identifiant_paquet = "com.korvel.app";  // package id; names the state-file folder
  Json structure = Json::object();                    // organisation settings, from the snapshot
  Json comptes = Json::array();                       // accounts, from the snapshot or changed here
  Json invitations = Json::array();                   // invitations; their `statut` changed here
  Json tables = Json::object();                       // table name → array of records; changed by mutations
  Json tombstones = Json::array();                    // tombstones; changed by deletions and saves
  std::vector<SessionWifi> sessions;                  // one per login, oldest first; kept in the state file
  std::vector<Json> mutations;               // pending `ChangementEnAttente`, oldest first; emptied by
                                             // a pull; kept in the state file until pulled
  std::deque<std::string> applied_op_uuids;  // op_uuid of applied changes, oldest first; state file
  std::deque<std::int64_t> applied_op_ms;    // when each was applied (same length); state file
  std::size_t octetsEnAttente = 0;           // serialised size of `mutations` (bounded)
  std::uint64_t revision = 1;                // +1 per applied change and per snapshot; state file
  std::string ip = "127.0.0.1";              // address shown to users
  std::uint16_t port = 47820;                // port actually bound
  bool comptes_modifies = false;             // a route changed an account; cleared by a pull
  bool invitations_modifiees = false;        // a route changed an invitation; cleared by a pull
  // Guessing bounds, in memory only. Keys are lower-cased identifiers of existing accounts.
  std::map<std::pair<std::string, std::uint32_t>, TentativesConnexion> tentatives;
  std::map<std::string, PlafondIdentifiant> plafonds;
  std::map<std::uint32_t, SeauRejoindre> seauxRejoindre;  // per source address
  SeauRejoindre seauEchecsRejoindre{kRejoindreEchecsRafale * kRejoindreEchecsIntervalleMs,
                                    0};  // failed
                                         // joins, all addresses
  std::vector<std::string> alertes;      // French texts for the status: a file or snapshot that was not read
  // Derived, not state: the snapshot answer after its `compte` (revision, structure, tables, tombstones),
  // serialised once per revision. Valid while `revisionInstantane` equals `revision`: every change of
  // those fields raises the revision, and the state-file load clears it.
  std::shared_ptr<const std::string> instantaneEnCache;
  std::uint64_t revisionInstantane = 0;
  IndexEtat index;  // derived (see IndexEtat); guarded by the state lock like the rest
  // The log of accepted changes and its writer (journal_etat.hpp); made at first use (journalDe).
  std::shared_ptr<JournalEtat> journal;
};

// JSON of a session as the status and the pull show it: the whole SessionWifi, with `token` = the
// token, or its SHA-256 digest for a session reloaded from the state file (revocable by that value).
Json sessionEnJson(const SessionWifi& s);

// Idle time as in verifierSessionWifi: now − last activity, 0 when the activity is later than now.
std::uint64_t inactiviteMs(const SessionWifi& s, std::int64_t maintenant);

// Active = not revoked, not past its end, idle at most 300000 ms (the status's `sessions`).
bool sessionActive(const SessionWifi& s, std::int64_t maintenant);

// JSON lookup helpers: a field of the wrong type counts as absent.
std::string texteOu(const Json& objet, const char* cle, std::string_view defaut = "");
bool estTexte(const Json& objet, const char* cle);
bool vraiBooleen(const Json& objet, const char* cle);
// A non-negative integer (JSON number without fraction) or nothing.
bool entierNonNegatif(const Json& objet, const char* cle, std::uint64_t& valeur);

}  // namespace korvel::lan
