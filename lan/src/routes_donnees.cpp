// Routes that need a session: snapshot and mutate, and the API dispatch.
#include <algorithm>
#include <optional>

#include "korvel/api_wifi.hpp"
#include "korvel/lan/fichier_etat.hpp"
#include "korvel/lan/journal_etat.hpp"
#include "korvel/lan/routes.hpp"
#include "korvel/lan/sessions.hpp"
#include "korvel/lan/texte.hpp"

namespace korvel::lan {

namespace {

// Stays at the maximum instead of wrapping to 0, which would make a newer revision or version look
// older than all others.
std::uint64_t plusUn(std::uint64_t v) { return v == UINT64_MAX ? v : v + 1; }

// The module tables (the only ones a device may change: accounts, journal and settings stay the
// owner's) and the bounds of a record come from the description the interface's check reads too.
using api_wifi::kChampsMax;
using api_wifi::kEnregistrementMax;
using api_wifi::kIdentifiantMax;  // op_uuid and record id
using api_wifi::kNomChampMax;
using api_wifi::kTablesModules;
using api_wifi::kTexteChampMax;

// The record of (table, id) through the index (rebuilt when out of step), or null.
Json* ligneParId(EtatServeurWifi& etat, const std::string& table, const std::string& id) {
  auto t = etat.tables.find(table);
  if (t == etat.tables.end() || !t->is_array()) return nullptr;
  IndexEtat::Table& index = etat.index.tables[table];
  for (int essai = 0; essai < 2; ++essai) {
    if (essai == 1 || index.taille != t->size()) {
      index.positions.clear();
      for (std::size_t i = 0; i < t->size(); ++i)
        if (estTexte((*t)[i], "id")) index.positions.emplace((*t)[i]["id"].get<std::string>(), i);
      index.taille = t->size();
    }
    auto p = index.positions.find(id);
    if (p == index.positions.end()) return nullptr;
    Json& ligne = (*t)[p->second];
    if (estTexte(ligne, "id") && ligne["id"].get_ref<const std::string&>() == id) return &ligne;
  }
  return nullptr;
}

// After a record was appended to its table.
void indexerAjout(EtatServeurWifi& etat, const std::string& table, const std::string& id) {
  auto t = etat.tables.find(table);
  IndexEtat::Table& index = etat.index.tables[table];
  if (t == etat.tables.end() || index.taille + 1 != t->size()) return;  // out of step: rebuilt at next use
  index.positions.emplace(id, t->size() - 1);
  index.taille = t->size();
}

void indexerOps(EtatServeurWifi& etat) {
  IndexEtat& x = etat.index;
  if (x.opsValide && x.opsTaille == etat.applied_op_uuids.size()) return;
  x.ops.clear();
  for (const auto& op : etat.applied_op_uuids) ++x.ops[op];
  x.opsTaille = etat.applied_op_uuids.size();
  x.opsValide = true;
}

void marquerApplique(EtatServeurWifi& etat, const std::string& opUuid, std::int64_t maintenant) {
  indexerOps(etat);
  etat.applied_op_uuids.push_back(opUuid);
  etat.applied_op_ms.push_back(maintenant);
  ++etat.index.ops[opUuid];
  ++etat.index.opsTaille;
}

// Makes a text sent by a device fit for an error message. The cut at 256 bytes bounds the work but
// may split a character, so the UTF-8 is repaired before the first 40 characters are taken.
std::string extrait(std::string_view texte) {
  return premiersCaracteres(utf8AvecRemplacement(texte.substr(0, 256)), 40);
}

std::optional<Reponse> refusTable(const std::string& table) {
  if (table == api_wifi::kTableVersements) return std::nullopt;  // added only: see routeMutate
  for (auto t : kTablesModules)
    if (t == table) return std::nullopt;
  return reponseErreur(400, "Table « " + extrait(table) +
                                " » refusée : seules les cinq tables des modules "
                                "peuvent être modifiées depuis un appareil.");
}

// A record a device may send: a flat object of scalar values, of bounded size.
std::optional<Reponse> refusEnregistrement(const Json& record) {
  // The count is tested first, so that a record with too many keys is refused without being
  // walked.
  if (record.size() > kChampsMax)
    return reponseErreur(400, "Enregistrement refusé : plus de " + std::to_string(kChampsMax) + " champs.");
  for (const auto& [cle, valeur] : record.items()) {
    // The key is not quoted in this message, unlike in the two below, where its length is already
    // known to be within bounds.
    if (cle.size() > kNomChampMax)
      return reponseErreur(400, "Enregistrement refusé : nom de champ trop long (" +
                                    std::to_string(kNomChampMax) + " octets au plus).");
    // Null passes, as do texts, numbers and booleans.
    if (valeur.is_object() || valeur.is_array() || valeur.is_binary())
      return reponseErreur(400, "Enregistrement refusé : le champ « " + extrait(cle) +
                                    " » doit être une valeur simple (texte, nombre, booléen ou vide).");
    if (valeur.is_string() && valeur.get_ref<const std::string&>().size() > kTexteChampMax)
      return reponseErreur(400, "Enregistrement refusé : le champ « " + extrait(cle) + " » dépasse " +
                                    std::to_string(kTexteChampMax) + " octets.");
  }
  // Needed besides the limits per field: 200 texts of 32768 bytes would each pass, yet total
  // 6553600 bytes against the 65536 allowed here.
  if (jsonCompact(record).size() > kEnregistrementMax)
    return reponseErreur(
        400, "Enregistrement refusé : plus de " + std::to_string(kEnregistrementMax) + " octets.");
  return std::nullopt;
}

}  // namespace

// Not durable: the change is undone and the device is told in plain text, which its client takes as
// "host unreachable", so the change stays in its queue and is sent again.
Reponse reponseNonDurable(const std::string& erreur) {
  return reponseTexte(503, "Modification non enregistrée par l'appareil maître (" + erreur +
                               ") ; elle reste en attente sur l'appareil et sera renvoyée.");
}

namespace {

Reponse nonDurable(const std::string& erreur) { return reponseNonDurable(erreur); }

// Records the change as applied, pending and counted, and appends it to the log. Unless the server
// waits for it after the lock (journalDe(etat).differe()), waits for its sync: on a failure every one of
// those steps is undone and the error returned, and the tables are left alone. `d` says how to undo
// what the caller changes in the tables afterwards, should the sync fail later.
std::optional<std::string> consigner(EtatServeurWifi& etat, const std::string& opUuid, Json changement,
                                     Defaire d, std::int64_t maintenant) {
  std::string texte = jsonCompact(changement);
  const std::size_t taille = texte.size();
  d.opUuid = opUuid;
  d.taille = taille;
  JournalEtat& journal = journalDe(etat);
  // Appended before the state changes: a fold it may start holds the state without this change.
  const auto sequence =
      journal.ajouter(etat, corpsJournal(texte, maintenant, plusUn(etat.revision)), std::move(d));
  if (!sequence) return "écriture précédente en échec, en cours d'annulation";
  marquerApplique(etat, opUuid, maintenant);
  etat.mutations.push_back(std::move(changement));
  etat.octetsEnAttente += taille;
  etat.revision = plusUn(etat.revision);
  if (!journal.differe())
    if (auto erreur = journal.attendre(*sequence, etat, true)) return erreur;
  journal.plierSiGrand(etat);
  return std::nullopt;
}

// What undoes a change of (table, id), taken before it is made.
Defaire avantChangement(EtatServeurWifi& etat, const std::string& table, const std::string& id) {
  Defaire d;
  d.table = table;
  d.id = id;
  d.tableAbsente = !etat.tables.contains(table);
  if (const Json* ligne = ligneParId(etat, table, id)) d.ligneAvant = *ligne;
  for (const auto& t : etat.tombstones)
    if (texteOu(t, "table") == table && estTexte(t, "id") && t["id"].get_ref<const std::string&>() == id)
      d.tombstonesAvant.push_back(t);
  return d;
}

}  // namespace

void oublierOpUuidsAnciens(EtatServeurWifi& etat, std::int64_t maintenant) {
  if (etat.applied_op_ms.size() != etat.applied_op_uuids.size())
    etat.applied_op_ms.resize(etat.applied_op_uuids.size(), maintenant);
  while (!etat.applied_op_uuids.empty() && (etat.applied_op_uuids.size() > kOpUuidsMax ||
                                            etat.applied_op_ms.front() < maintenant - kAgeOpUuidsMs)) {
    if (etat.index.opsValide && etat.index.opsTaille == etat.applied_op_uuids.size()) {
      auto it = etat.index.ops.find(etat.applied_op_uuids.front());
      if (it != etat.index.ops.end() && --it->second == 0) etat.index.ops.erase(it);
      --etat.index.opsTaille;
    }
    etat.applied_op_uuids.pop_front();
    etat.applied_op_ms.pop_front();
  }
}

namespace {

bool dejaApplique(EtatServeurWifi& etat, const std::string& opUuid) {
  indexerOps(etat);
  return etat.index.ops.contains(opUuid);
}

// Drops every tombstone of (table, id).
void retirerTombstones(EtatServeurWifi& etat, const std::string& table, const std::string& id) {
  const auto vise = [&](const Json& t) {
    return texteOu(t, "table") == table && estTexte(t, "id") && t["id"].get_ref<const std::string&>() == id;
  };
  if (std::none_of(etat.tombstones.begin(), etat.tombstones.end(), vise)) return;  // the usual case
  Json restants = Json::array();
  for (auto& t : etat.tombstones)
    if (!(texteOu(t, "table") == table && estTexte(t, "id") && t["id"].get_ref<const std::string&>() == id))
      restants.push_back(std::move(t));
  etat.tombstones = std::move(restants);
}

Reponse supprimer(EtatServeurWifi& etat, const Json& corps, const std::string& table,
                  const std::string& opUuid, const std::string& acteur, const std::string& t,
                  std::int64_t maintenant) {
  const std::string id = texteOu(corps, "id");
  if (id.empty()) return reponseErreur(400, "Identifiant à supprimer manquant.");
  if (id.size() > kIdentifiantMax)
    return reponseErreur(
        400, "Identifiant à supprimer trop long (" + std::to_string(kIdentifiantMax) + " octets au plus).");
  if (auto refus = refusTable(table)) return *refus;
  if (auto erreur = consigner(
          etat, opUuid,
          Json{
              {"op_uuid", opUuid}, {"type", "delete"}, {"table", table}, {"id", id}, {"utilisateur", acteur}},
          avantChangement(etat, table, id), maintenant))
    return nonDurable(*erreur);
  if (auto it = etat.tables.find(table); it != etat.tables.end() && it->is_array()) {
    Json restantes = Json::array();
    for (auto& ligne : *it)
      if (!(estTexte(ligne, "id") && ligne["id"].get_ref<const std::string&>() == id))
        restantes.push_back(std::move(ligne));
    *it = std::move(restantes);
  }
  retirerTombstones(etat, table, id);
  etat.tombstones.push_back(Json{{"table", table}, {"id", id}, {"deleted_at", t}, {"deleted_by", acteur}});
  return reponseJson(200, Json{{"ok", true}, {"revision", etat.revision}});
}

Reponse enregistrer(EtatServeurWifi& etat, const Json& corps, const std::string& table,
                    const std::string& opUuid, const std::string& acteur, const std::string& t, bool force,
                    std::int64_t maintenant) {
  auto itRecord = corps.find("record");
  if (itRecord == corps.end() || !itRecord->is_object())
    return reponseErreur(400, "Enregistrement manquant.");
  Json record = *itRecord;
  const std::string id = texteOu(record, "id");
  if (id.empty()) return reponseErreur(400, "Identifiant d'enregistrement manquant.");
  if (id.size() > kIdentifiantMax)
    return reponseErreur(400, "Identifiant d'enregistrement trop long (" + std::to_string(kIdentifiantMax) +
                                  " octets au plus).");
  if (auto refus = refusTable(table)) return *refus;
  if (auto refus = refusEnregistrement(record)) return *refus;
  std::uint64_t base = 0;
  const bool aBase = entierNonNegatif(corps, "base_version", base);

  Defaire defaire = avantChangement(etat, table, id);
  const bool tableAbsente = defaire.tableAbsente;
  Json& lignes = etat.tables[table];
  if (!lignes.is_array()) lignes = Json::array();
  Json* existant = ligneParId(etat, table, id);
  std::uint64_t nouvelleVersion = 1;
  std::string creeLe = t;
  if (existant) {
    std::uint64_t version = 1;
    if (!entierNonNegatif(*existant, "version_enregistrement", version)) version = 1;
    if (aBase && !force && base < version) {
      return reponseJson(409, Json{{"conflit", true},
                                   {"current", *existant},
                                   {"erreur", "Conflit de version : cette fiche a été modifiée ailleurs."},
                                   {"ok", false},
                                   {"revision", etat.revision}});
    }
    // A base beyond the stored version (never sent by a device that read this record) is not taken:
    // 2^64 - 1 would pin the record's version for good.
    nouvelleVersion = plusUn(version);
    creeLe = texteOu(*existant, "cree_le", t);
  }
  record["version_enregistrement"] = nouvelleVersion;
  record["op_uuid"] = opUuid;
  record["cree_le"] = creeLe;
  record["modifie_le"] = t;
  // Examples are made on the owner's device only: a device's record is never one (an example leaves the
  // figures and "Effacer les exemples" deletes it, also for a role that may not delete). Training
  // records never leave a device, so nothing received is one either.
  record["est_exemple"] = false;
  record["est_formation"] = false;
  if (auto erreur = consigner(etat, opUuid,
                              Json{{"op_uuid", opUuid},
                                   {"type", "upsert"},
                                   {"table", table},
                                   {"record", record},
                                   {"utilisateur", acteur}},
                              std::move(defaire), maintenant)) {
    if (tableAbsente) etat.tables.erase(table);
    return nonDurable(*erreur);
  }
  if (existant) {
    *existant = record;
  } else {
    lignes.push_back(record);
    indexerAjout(etat, table, id);
  }
  retirerTombstones(etat, table, id);
  return reponseJson(200, Json{{"ok", true}, {"record", std::move(record)}, {"revision", etat.revision}});
}

}  // namespace

// The answer is sent in two parts: the account, which differs per session, and the rest, which is
// the same for every device and is cached as text.
Reponse routeSnapshot(EtatServeurWifi& etat, const std::string& jeton, std::int64_t maintenant) {
  SessionVerifiee v = verifierSessionWifi(etat, jeton, maintenant);
  if (!v.ok()) return reponseErreur(v.code, v.message);
  // Only the revision is compared, so a change to the structure, tables or tombstones must come
  // with a new revision for this test to notice it.
  if (!etat.instantaneEnCache || etat.revisionInstantane != etat.revision) {
    // Written key by key (ascending byte order) so that the tables are serialised without a copy.
    std::string suite = ",\"ok\":true,\"revision\":";
    suite += std::to_string(etat.revision);
    suite += ",\"structure\":";
    suite += jsonCompact(etat.structure);
    suite += ",\"tables\":";
    suite += jsonCompact(etat.tables);
    suite += ",\"tombstones\":";
    suite += jsonCompact(etat.tombstones);
    suite += '}';
    // Shared and const: a later rebuild puts a new text in the cache without altering this one.
    etat.instantaneEnCache = std::make_shared<const std::string>(std::move(suite));
    etat.revisionInstantane = etat.revision;
  }
  // Neither part is valid JSON alone. This one opens the object and has no closing brace; the
  // cached one starts with a comma and closes it.
  Reponse r{200, "application/json; charset=utf-8", "{\"compte\":" + jsonCompact(comptePublic(v.compte)),
            etat.instantaneEnCache};
  return r;
}

Reponse routeMutate(EtatServeurWifi& etat, const std::string& jeton, const Json& corps,
                    std::int64_t maintenant) {
  SessionVerifiee v = verifierSessionWifi(etat, jeton, maintenant);
  if (!v.ok()) return reponseErreur(v.code, v.message);
  const std::string role = v.session->role;
  const std::string acteur = v.session->identifiant;
  const std::string type = texteOu(corps, "type");
  const std::string table = texteOu(corps, "table");
  const std::string opUuid = texteOu(corps, "op_uuid");
  const bool force = vraiBooleen(corps, "force");
  // Write roles by allow-list: any other text (a capital, a typo, a role added later) is read-only.
  const bool ecrit = role == "operateur" || role == "gestionnaire" || role == "proprietaire";
  if (!ecrit) return reponseErreur(403, "Rôle Lecteur : accès strictement en lecture seule.");
  if (type == "delete" && role == "operateur")
    return reponseErreur(403, "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.");
  if (table.empty() || opUuid.empty())
    return reponseErreur(400, "Paramètres de mutation incomplets (table/op_uuid).");
  if (opUuid.size() > kIdentifiantMax)
    return reponseErreur(400, "Identifiant d'opération (op_uuid) trop long (" +
                                  std::to_string(kIdentifiantMax) + " octets au plus).");
  journalDe(etat).annulerEnAttente(etat);  // before anything is read: a failed sync's changes go first
  oublierOpUuidsAnciens(etat, maintenant);
  if (dejaApplique(etat, opUuid))
    return reponseJson(200, Json{{"idempotent", true}, {"ok", true}, {"revision", etat.revision}});
  const std::string t = horodatageIso(maintenant);
  if (type != "delete" && type != "upsert") return reponseErreur(400, "Type de mutation inconnu.");
  // A payment's effects (the record's paid amount, its status, a budget entry) are the owner's to
  // compute when it pulls it; a device adds one and never deletes it.
  if (table == api_wifi::kTableVersements && type != "upsert")
    return reponseErreur(400, "Un versement ne se supprime pas depuis un appareil.");
  // Changes not yet pulled are bounded: the state file and its log hold them until the pull.
  if (etat.octetsEnAttente > kOctetsEnAttenteMax)
    return nonDurable("trop de modifications en attente de récupération par l'appareil maître");
  if (type == "delete") return supprimer(etat, corps, table, opUuid, acteur, t, maintenant);
  return enregistrer(etat, corps, table, opUuid, acteur, t, force, maintenant);
}

const api_wifi::RouteApi* routeApi(std::string_view methode, std::string_view chemin) {
  for (const auto& r : api_wifi::kRoutes)
    if (r.methode == methode && r.chemin == chemin) return &r;
  return nullptr;
}

bool estRouteApi(std::string_view methode, std::string_view chemin) {
  return routeApi(methode, chemin) != nullptr;
}

// An empty body, unreadable JSON or a value that is not an object all become an empty object. The
// routes then find their fields missing and give their own refusal.
Json corpsApi(const RequeteHttp& q) {
  if (q.corps.empty()) return Json::object();
  if (auto lu = lireJson(q.corps); lu && lu->is_object()) return std::move(*lu);
  return Json::object();
}

Reponse repondreApi(const RequeteHttp& q, const Json& corps, EtatServeurWifi& etat, std::int64_t maintenant,
                    PagesTables* pages) {
  const std::string_view c = q.chemin;
  if (c == "/api/wifi/info") return routeInfo(etat);
  if (c == "/api/wifi/salt") return routeSalt(etat, q.requete);
  if (c == "/api/wifi/snapshot") return routeSnapshotSelon(etat, q.jeton, maintenant, q.requete);
  if (c == "/api/wifi/table") {
    PagesTables seules;
    return routeTable(etat, pages ? *pages : seules, q.jeton, q.requete, maintenant);
  }
  if (c == "/api/wifi/logout") return routeLogout(etat, q.jeton);
  if (c == "/api/wifi/rejoindre") return routeRejoindreLimitee(etat, corps, maintenant, q.adressePair);
  if (c == "/api/wifi/login") return routeLogin(etat, corps, maintenant, q.adressePair);
  return routeMutate(etat, q.jeton, corps, maintenant);
}

}  // namespace korvel::lan
