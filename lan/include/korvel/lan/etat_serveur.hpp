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
#include <vector>

namespace korvel::lan {

using Json = nlohmann::json;

inline constexpr std::int64_t kDureeSessionMs = 86400000;  // session lifetime (24 h)
inline constexpr std::int64_t kInactiviteMaxMs = 300000;   // inactivity limit (5 min)
inline constexpr std::size_t kOpUuidsConserves = 1000;     // applied_op_uuids kept after a saved record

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

// Failed PIN / password guesses of one identifier (safe form: guessing is bounded per identifier).
struct TentativesConnexion {
  std::uint32_t echecs = 0;         // consecutive failures since the last success
  std::int64_t bloqueJusquAMs = 0;  // refused without checking until this instant
};

inline constexpr std::uint32_t kEchecsAvantBlocage = 5;  // free guesses per identifier
inline constexpr std::int64_t kDureeBlocageMs = 300000;  // then one guess per 5 minutes

struct EtatServeurWifi {
  std::string app_nom = "KORVEL";                     // application name, replaced by the snapshot
  std::string app_version = "1.2.0";                  // application version, replaced by the snapshot
  std::string identifiant_paquet = "com.korvel.app";  // package id; names the state-file folder
  Json structure = Json::object();                    // organisation settings, from the snapshot
  Json comptes = Json::array();              // accounts, from the snapshot or changed here
  Json invitations = Json::array();          // invitations; their `statut` changed here
  Json tables = Json::object();              // table name → array of records; changed by mutations
  Json tombstones = Json::array();           // tombstones; changed by deletions and saves
  std::vector<SessionWifi> sessions;         // one per login, oldest first; kept in the state file
  std::vector<Json> mutations;               // pending `ChangementEnAttente`, oldest first; emptied by
                                             // a pull; kept in the state file until pulled
  std::deque<std::string> applied_op_uuids;  // op_uuid of applied changes, oldest first; state file
  std::uint64_t revision = 1;                // +1 per applied change and per snapshot; state file
  std::string ip = "127.0.0.1";              // address shown to users
  std::uint16_t port = 47820;                // port actually bound
  bool comptes_modifies = false;             // a route changed an account; cleared by a pull
  bool invitations_modifiees = false;        // a route changed an invitation; cleared by a pull
  std::map<std::string, TentativesConnexion> tentatives;  // lower-cased identifier → failed guesses;
                                                          // only identifiers of existing accounts
  // Derived, not state: the snapshot answer after its `compte` (revision, structure, tables, tombstones),
  // serialised once per revision. Valid while `revisionInstantane` equals `revision`: every change of
  // those fields raises the revision, and the state-file load clears it.
  std::shared_ptr<const std::string> instantaneEnCache;
  std::uint64_t revisionInstantane = 0;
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
