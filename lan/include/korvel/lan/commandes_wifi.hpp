#pragma once
// The seven native commands of the local-network mode, as plain functions for the host's
// command bridge. Answers are JSON texts with keys in ascending byte order; a failure is an Erreur
// whose French text rejects the call.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvel/lan/etat_serveur.hpp"
#include "korvel/lan/wifi_runtime.hpp"
#include "korvel/magasin_fichiers.hpp"
#include "korvel/resultat.hpp"

namespace korvel::lan {

// `demarrer_serveur_wifi`: applies the snapshot (when it reads, lireInstantane) and loads the state file,
// then starts the listener unless it runs already; answers `statutWifi`. Errors: the three start errors
// of the listener.
Resultat<std::string> demarrerServeurWifi(WifiRuntime& rt, const MagasinFichiers& magasin, std::uint16_t port,
                                          const std::string& snapshotJson);

// `arreter_serveur_wifi`: clears the running flag and closes the listener within one pause.
void arreterServeurWifi(WifiRuntime& rt);

// `etat_serveur_wifi`: `statutWifi` as JSON text.
std::string etatServeurWifi(WifiRuntime& rt);

// `maj_snapshot_wifi`: {"ok":true,"revision":n} (with "ecartes": their number when lireInstantane left
// elements out; they are listed in the status's `alertes`), or "Snapshot JSON invalide : " + the
// parser's message when the text cannot be read at all.
Resultat<std::string> majSnapshotWifi(WifiRuntime& rt, const std::string& snapshotJson);

// `tirer_mutations_wifi`: the pull result as JSON text. Nothing is taken out: the same changes come
// back at every pull until `confirmer_mutations_wifi` names them, so a pull whose receiver dies before
// storing them loses nothing.
std::string tirerMutationsWifi(WifiRuntime& rt);

// `confirmer_mutations_wifi`: `accuseJson` is {"op_uuids": [...], "comptes": digest, "invitations":
// digest} (each key optional). Answers {"ok":true,"restantes":n,"revision":r}; errors: "Accusé de
// réception invalide : …" and "Accusé de réception non enregistré : …" (nothing confirmed then).
Resultat<std::string> confirmerMutationsWifi(WifiRuntime& rt, const std::string& accuseJson);

// `revoquer_session_wifi`: revokes the session(s) of `token` (or of its digest, for a reloaded session).
void revoquerSessionWifi(WifiRuntime& rt, const std::string& token);

// Reads a snapshot text so that one element the server cannot hold never stops the rest: when the whole
// text does not parse (a lone surrogate "\ud800" in a text, a record nested deeper than
// kProfondeurJsonMax…), each top-level key, each account, invitation and tombstone and each record of
// each table is read on its own; those that fail are left out and described in `ecartes` (French).
// Nothing when the text is not a JSON object even so (cut, not JSON); *erreur then says why. No lock.
std::optional<Json> lireInstantane(std::string_view texte, std::vector<std::string>& ecartes,
                                   std::string* erreur = nullptr);

// The pieces, with WifiRuntime::verrou held by the caller:

// `appliquerInstantane`. `instantane` should be an object; other values change nothing
// but the revision.
void appliquerInstantane(EtatServeurWifi& etat, const Json& instantane);

// At a start: the revision raised to the clock in microseconds if below it, so that none a device
// kept from an earlier state is ever given again to other data.
void depasserRevisionsAnterieures(EtatServeurWifi& etat, std::int64_t maintenantMs);

// `statutWifi`: {actif, ip, port, revision, sessions (active ones), url_base}.
Json statutWifi(const EtatServeurWifi& etat, bool actif, std::int64_t maintenant);

// The pull: the pending changes (left in place), the changed accounts and invitations while their flags
// are set, the active sessions, the revision, and `accuse` = {"comptes", "invitations"}: the SHA-256 of
// the accounts and invitations handed over (null when not handed), for the confirmation.
Json tirerMutations(EtatServeurWifi& etat, std::int64_t maintenant);

// The confirmation of a pull: drops the pending changes whose op_uuid is listed; clears the accounts
// (invitations) flag when the digest matches what is held now, so a change made after the pull stays
// flagged. Saved at once; when the save fails everything is put back and the error returned, so the
// changes are handed over again rather than lost. Answers {"ok", "restantes", "revision"}.
Resultat<Json> confirmerMutations(EtatServeurWifi& etat, const Json& accuse, std::int64_t maintenant);

}  // namespace korvel::lan
