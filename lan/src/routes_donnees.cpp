// Routes that need a session: snapshot and mutate, and the API dispatch.
#include <algorithm>

#include "korvel/lan/fichier_etat.hpp"
#include "korvel/lan/routes.hpp"
#include "korvel/lan/sessions.hpp"

namespace korvel::lan {

namespace {

std::uint64_t plusUn(std::uint64_t v) { return v == UINT64_MAX ? v : v + 1; }

bool dejaApplique(const EtatServeurWifi& etat, const std::string& opUuid) {
  return std::find(etat.applied_op_uuids.begin(), etat.applied_op_uuids.end(), opUuid) !=
         etat.applied_op_uuids.end();
}

// Drops every tombstone of (table, id).
void retirerTombstones(EtatServeurWifi& etat, const std::string& table, const std::string& id) {
  Json restants = Json::array();
  for (auto& t : etat.tombstones)
    if (!(texteOu(t, "table") == table && estTexte(t, "id") && t["id"].get_ref<const std::string&>() == id))
      restants.push_back(std::move(t));
  etat.tombstones = std::move(restants);
}

Reponse supprimer(EtatServeurWifi& etat, const Json& corps, const std::string& table,
                  const std::string& opUuid, const std::string& acteur, const std::string& t) {
  const std::string id = texteOu(corps, "id");
  if (id.empty()) return reponseErreur(400, "Identifiant à supprimer manquant.");
  if (auto it = etat.tables.find(table); it != etat.tables.end() && it->is_array()) {
    Json restantes = Json::array();
    for (auto& ligne : *it)
      if (!(estTexte(ligne, "id") && ligne["id"].get_ref<const std::string&>() == id))
        restantes.push_back(std::move(ligne));
    *it = std::move(restantes);
  }
  retirerTombstones(etat, table, id);
  etat.tombstones.push_back(Json{{"table", table}, {"id", id}, {"deleted_at", t}, {"deleted_by", acteur}});
  etat.applied_op_uuids.push_back(opUuid);
  etat.mutations.push_back(
      Json{{"op_uuid", opUuid}, {"type", "delete"}, {"table", table}, {"id", id}, {"utilisateur", acteur}});
  etat.revision = plusUn(etat.revision);
  sauverEtat(etat);
  return reponseJson(200, Json{{"ok", true}, {"revision", etat.revision}});
}

Reponse enregistrer(EtatServeurWifi& etat, const Json& corps, const std::string& table,
                    const std::string& opUuid, const std::string& acteur, const std::string& t, bool force) {
  auto itRecord = corps.find("record");
  if (itRecord == corps.end() || !itRecord->is_object())
    return reponseErreur(400, "Enregistrement manquant.");
  Json record = *itRecord;
  const std::string id = texteOu(record, "id");
  if (id.empty()) return reponseErreur(400, "Identifiant d'enregistrement manquant.");
  std::uint64_t base = 0;
  const bool aBase = entierNonNegatif(corps, "base_version", base);

  Json& lignes = etat.tables[table];
  if (!lignes.is_array()) lignes = Json::array();
  Json* existant = nullptr;
  for (auto& ligne : lignes) {
    if (estTexte(ligne, "id") && ligne["id"].get_ref<const std::string&>() == id) {
      existant = &ligne;
      break;
    }
  }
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
    nouvelleVersion = plusUn(aBase && base > version ? base : version);
    creeLe = texteOu(*existant, "cree_le", t);
  }
  record["version_enregistrement"] = nouvelleVersion;
  record["op_uuid"] = opUuid;
  record["cree_le"] = creeLe;
  record["modifie_le"] = t;
  record["est_formation"] = false;
  if (existant) {
    *existant = record;
  } else {
    lignes.push_back(record);
  }
  retirerTombstones(etat, table, id);
  etat.applied_op_uuids.push_back(opUuid);
  while (etat.applied_op_uuids.size() > kOpUuidsConserves) etat.applied_op_uuids.pop_front();
  etat.mutations.push_back(Json{{"op_uuid", opUuid},
                                {"type", "upsert"},
                                {"table", table},
                                {"record", record},
                                {"utilisateur", acteur}});
  etat.revision = plusUn(etat.revision);
  sauverEtat(etat);
  return reponseJson(200, Json{{"ok", true}, {"record", std::move(record)}, {"revision", etat.revision}});
}

}  // namespace

Reponse routeSnapshot(EtatServeurWifi& etat, const std::string& jeton, std::int64_t maintenant) {
  SessionVerifiee v = verifierSessionWifi(etat, jeton, maintenant);
  if (!v.ok()) return reponseErreur(v.code, v.message);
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
    etat.instantaneEnCache = std::make_shared<const std::string>(std::move(suite));
    etat.revisionInstantane = etat.revision;
  }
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
  if (role == "lecteur") return reponseErreur(403, "Rôle Lecteur : accès strictement en lecture seule.");
  if (type == "delete" && role == "operateur")
    return reponseErreur(403, "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.");
  if (table.empty() || opUuid.empty())
    return reponseErreur(400, "Paramètres de mutation incomplets (table/op_uuid).");
  if (dejaApplique(etat, opUuid))
    return reponseJson(200, Json{{"idempotent", true}, {"ok", true}, {"revision", etat.revision}});
  const std::string t = horodatageIso(maintenant);
  if (type == "delete") return supprimer(etat, corps, table, opUuid, acteur, t);
  if (type == "upsert") return enregistrer(etat, corps, table, opUuid, acteur, t, force);
  return reponseErreur(400, "Type de mutation inconnu.");
}

bool estRouteApi(std::string_view methode, std::string_view chemin) {
  if (methode == "GET")
    return chemin == "/api/wifi/info" || chemin == "/api/wifi/salt" || chemin == "/api/wifi/snapshot";
  if (methode == "POST")
    return chemin == "/api/wifi/rejoindre" || chemin == "/api/wifi/login" || chemin == "/api/wifi/logout" ||
           chemin == "/api/wifi/mutate";
  return false;
}

Json corpsApi(const RequeteHttp& q) {
  if (q.corps.empty()) return Json::object();
  if (auto lu = lireJson(q.corps); lu && lu->is_object()) return std::move(*lu);
  return Json::object();
}

Reponse repondreApi(const RequeteHttp& q, const Json& corps, EtatServeurWifi& etat, std::int64_t maintenant) {
  const std::string_view c = q.chemin;
  if (c == "/api/wifi/info") return routeInfo(etat);
  if (c == "/api/wifi/salt") return routeSalt(etat, q.requete);
  if (c == "/api/wifi/snapshot") return routeSnapshot(etat, q.jeton, maintenant);
  if (c == "/api/wifi/logout") return routeLogout(etat, q.jeton);
  if (c == "/api/wifi/rejoindre") return routeRejoindre(etat, corps, maintenant);
  if (c == "/api/wifi/login") return routeLogin(etat, corps, maintenant);
  return routeMutate(etat, q.jeton, corps, maintenant);
}

}  // namespace korvel::lan
