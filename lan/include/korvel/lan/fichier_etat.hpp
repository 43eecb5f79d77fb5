#pragma once
// The state file: sessions (as token digests), applied op_uuids, revision,
// and also the pending changes and changed accounts/invitations not yet pulled,
// so that nothing a device was told "ok" about is lost when the process ends.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvel/lan/etat_serveur.hpp"
#include "korvel/resultat.hpp"

namespace korvel::lan {

// `nomDossierSur`: keeps ASCII letters and digits, space, "_", "-", "."; any other character becomes
// "_"; trims, drops leading and trailing "."; the fallback when empty or containing "..".
std::string nomDossierSur(std::string_view texte, std::string_view repli);

// <local data folder>/KORVEL/<nomDossierSur(identifiant_paquet, "com.korvel.app")>/wifi_state.json, or
// nothing when the local data folder is unknown (the "LOCALAPPDATA unset" case).
std::optional<std::string> fichierEtatWifi(std::string_view identifiantPaquet);

// The file's JSON text for a state (compact, keys in ascending byte order). Lock held.
std::string contenuFichierEtat(const EtatServeurWifi& etat);

// Save: writes the state file whole and durably (file and folder synced), the log of changes folded
// into it (journal_etat.hpp). No data folder: nothing to write, success. Otherwise the error text, so
// that the caller can undo its change. Lock held.
Resultat<Rien> sauverEtat(EtatServeurWifi& etat);

// Load (at server start, after the snapshot): sessions still valid, op_uuids, revision raised, pending
// changes given back (and replayed on the tables), changed accounts and invitations given back; then
// the log's changes (chargerJournal), and the log folded into the file.
// Missing file: nothing happens. A file that cannot be read or parsed is never dropped silently: it is
// renamed aside (wifi_state.json.illisible-<ms>), the reason goes to stderr and to `etat.alertes`.
// Temporary files left by a process that died mid-save are removed. Lock held.
void chargerEtat(EtatServeurWifi& etat, std::int64_t maintenant);
void chargerEtatDepuisTexte(EtatServeurWifi& etat, std::string_view texte, std::int64_t maintenant);

// Notes in the status (and on stderr) that a snapshot could not be read and was ignored. Lock held.
void alerterInstantaneIllisible(EtatServeurWifi& etat, const std::string& erreur);

// Notes in the status the elements the last snapshot applied had to leave out (lireInstantane), in place
// of what an earlier snapshot left out; nothing more when none was. Lock held.
void alerterElementsEcartes(EtatServeurWifi& etat, const std::vector<std::string>& ecartes);

// Gives the owner's account list `comptes` the first accesses made here and not yet stored by the owner:
// for each account there whose `premier_acces` is still true and whose copy in `personnalises` (same
// `id`) has it false, the new `sel_hex`, `pin_hash_hex`, `mot_de_passe_hash_hex` and `premier_acces`.
// Everything else (role, state, name, the accounts themselves) stays the owner's, as the owner's own
// merge does: a deactivation made since is kept.
void fusionnerPremiersAcces(Json& comptes, const Json& personnalises);

// Replays pending changes on a table map.
void rejouerChangements(Json& tables, const std::vector<Json>& changements);

}  // namespace korvel::lan
