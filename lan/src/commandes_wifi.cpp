/*
 * Links the interface to the LAN server: it starts and stops runs, takes in snapshots of the
 * application's data, and hands back the changes made through the server until the interface
 * confirms them. Changes go through a pull and then a confirmation, and stay in the state until a
 * confirmation has been saved. The functions taking a WifiRuntime lock it, parse or print JSON and
 * leave the work to those on EtatServeurWifi, which expect the lock to be held. When both locks
 * are needed, verrouServeur is taken before verrou.
 */
#include "korvel/lan/commandes_wifi.hpp"

#include <cstdio>
#include <set>
#include <utility>

#include "korvel/lan/fichier_etat.hpp"
#include "korvel/lan/reponse.hpp"
#include "korvel/lan/routes.hpp"
#include "korvel/lan/serveur.hpp"
#include "korvel/lan/sessions.hpp"
#include "korvel/lan/sha256.hpp"

namespace korvel::lan {

namespace {

// Falls back to the real clock when no clock function is set.
std::int64_t maintenant(WifiRuntime& rt) { return rt.horloge ? rt.horloge() : maintenantMs(); }

// What the confirmation of a pull compares: the accounts or invitations as they were handed over.
std::string empreinte(const Json& valeur) { return sha256Hex(jsonCompact(valeur)); }

Json sessionsActives(const EtatServeurWifi& etat, std::int64_t now) {
  Json sessions = Json::array();
  for (const auto& s : etat.sessions)
    if (sessionActive(s, now)) sessions.push_back(sessionEnJson(s));
  return sessions;
}

// Drops the runs that have finished answering (verrouServeur held).
void nettoyerAnciens(WifiRuntime& rt) {
  std::erase_if(rt.anciens, [](const std::unique_ptr<ServeurLan>& s) { return s->termine(); });
}

}  // namespace

WifiRuntime::WifiRuntime() : horloge(maintenantMs) {
#ifdef KORVEL_DOSSIER_DEV
  dossierDev = "../dist";  // the interface's build output beside a development checkout
#endif
}

// The runs were started with a reference to this runtime, so they are destroyed here, while its
// other members still exist.
WifiRuntime::~WifiRuntime() {
  enMarche = false;
  std::lock_guard<std::mutex> v(verrouServeur);
  serveur.reset();
  anciens.clear();
}

// Each key is optional: one that is absent or of the wrong type leaves its field as it was. The
// revision moves on even when nothing was applied.
void appliquerInstantane(EtatServeurWifi& etat, const Json& s) {
  if (s.is_object()) {
    if (estTexte(s, "app_nom")) etat.app_nom = s["app_nom"].get<std::string>();
    if (estTexte(s, "app_version")) etat.app_version = s["app_version"].get<std::string>();
    if (estTexte(s, "identifiant_paquet"))
      etat.identifiant_paquet = s["identifiant_paquet"].get<std::string>();
    if (auto it = s.find("structure"); it != s.end() && it->is_object()) etat.structure = *it;
    // Accounts changed on this side and not yet confirmed win over the snapshot, which would
    // otherwise erase them before the interface had taken them.
    if (auto it = s.find("comptes"); it != s.end() && it->is_array() && !etat.comptes_modifies) {
      etat.comptes = *it;
      for (auto& session : etat.sessions) {
        const Json* compte = nullptr;
        for (const auto& c : etat.comptes)
          if (estTexte(c, "id") && c["id"].get_ref<const std::string&>() == session.compte_id) {
            compte = &c;
            break;
          }
        // A session ends when its account is missing or its `actif` is not exactly true. This step
        // does not clear the mark, so reactivating the account does not bring the session back.
        if (!compte || !vraiBooleen(*compte, "actif")) session.revoquee = true;
      }
    }
    if (auto it = s.find("invitations"); it != s.end() && it->is_array() && !etat.invitations_modifiees)
      etat.invitations = *it;
    if (auto it = s.find("tables"); it != s.end() && it->is_object()) {
      Json tables = Json::object();
      // A table value that is not an array (never made by the interface) is taken as an empty table.
      for (auto& [nom, lignes] : it->items()) tables[nom] = lignes.is_array() ? lignes : Json::array();
      // The snapshot may predate changes still waiting to be confirmed, so they are applied to the
      // new tables before these replace the old ones.
      rejouerChangements(tables, etat.mutations);
      etat.tables = std::move(tables);
    }
    if (auto it = s.find("tombstones"); it != s.end() && it->is_array()) etat.tombstones = *it;
  }
  // Stops at the maximum instead of wrapping to 0, which would look like an older state.
  if (etat.revision != UINT64_MAX) ++etat.revision;
}

Json statutWifi(const EtatServeurWifi& etat, bool actif, std::int64_t now) {
  Json statut{{"actif", actif},
              {"ip", etat.ip},
              {"port", etat.port},
              {"revision", etat.revision},
              {"sessions", sessionsActives(etat, now)},
              {"url_base", actif ? "http://" + etat.ip + ":" + std::to_string(etat.port) : std::string()}};
  if (!etat.alertes.empty()) statut["alertes"] = etat.alertes;  // what was not read, and why
  return statut;
}

// Hands over the pending changes without removing them, so an interface that fails after a pull
// gets them again at the next one. `accuse` carries the fingerprints to send back with the
// confirmation, null for what has not changed.
Json tirerMutations(EtatServeurWifi& etat, std::int64_t now) {
  elaguerSessions(etat, now);
  Json mutations = Json::array();
  for (const auto& m : etat.mutations) mutations.push_back(m);
  return Json{
      {"accuse",
       {{"comptes", etat.comptes_modifies ? Json(empreinte(etat.comptes)) : Json(nullptr)},
        {"invitations", etat.invitations_modifiees ? Json(empreinte(etat.invitations)) : Json(nullptr)}}},
      {"mutations", std::move(mutations)},
      {"comptes_maj", etat.comptes_modifies ? etat.comptes : Json(nullptr)},
      {"invitations_maj", etat.invitations_modifiees ? etat.invitations : Json(nullptr)},
      {"sessions", sessionsActives(etat, now)},
      {"revision", etat.revision}};
}

// Removes the mutations whose op_uuid is listed and clears the account or invitation flag when its
// fingerprint matches. With 5 pending and 3 confirmed, restantes is 2; if the save fails, all 5
// are back.
Resultat<Json> confirmerMutations(EtatServeurWifi& etat, const Json& accuse, std::int64_t) {
  std::set<std::string> confirmees;
  if (auto it = accuse.find("op_uuids"); it != accuse.end() && it->is_array())
    for (const auto& op : *it)
      if (op.is_string()) confirmees.insert(op.get<std::string>());
  const auto concorde = [&](const char* cle, const Json& tenu) {
    return estTexte(accuse, cle) && accuse[cle].get_ref<const std::string&>() == empreinte(tenu);
  };
  // If accounts were edited again between pull and confirmation, the fingerprints differ and the
  // flag stays set, so the newer version goes out with the next pull.
  const bool comptes = etat.comptes_modifies && concorde("comptes", etat.comptes);
  const bool invitations = etat.invitations_modifiees && concorde("invitations", etat.invitations);
  std::vector<Json> gardees;
  std::size_t octets = 0;
  for (const auto& m : etat.mutations)
    if (!confirmees.contains(texteOu(m, "op_uuid"))) {
      gardees.push_back(m);
      octets += jsonCompact(m).size();
    }
  // Computed when called, so the count reflects the list at that moment.
  const auto reponse = [&] {
    return Json{{"ok", true}, {"restantes", etat.mutations.size()}, {"revision", etat.revision}};
  };
  // Nothing new was confirmed, as with a repeated confirmation, so the state is not written again.
  if (gardees.size() == etat.mutations.size() && !comptes && !invitations) return reponse();
  // The new list must be in place before sauverEtat writes the state; the old one is kept to undo
  // it.
  std::vector<Json> avant = std::exchange(etat.mutations, std::move(gardees));
  if (comptes) etat.comptes_modifies = false;
  if (invitations) etat.invitations_modifiees = false;
  if (auto s = sauverEtat(etat); !s) {
    // Not durable: a restart would hand the changes over again, so nothing is confirmed.
    etat.mutations = std::move(avant);
    etat.comptes_modifies = etat.comptes_modifies || comptes;
    etat.invitations_modifiees = etat.invitations_modifiees || invitations;
    return echec("Accusé de réception non enregistré : " + s.erreur());
  }
  // Updated only after a successful save, so the byte count matches the list on both paths.
  etat.octetsEnAttente = octets;
  return reponse();
}

Resultat<std::string> demarrerServeurWifi(WifiRuntime& rt, const MagasinFichiers& magasin, std::uint16_t port,
                                          const std::string& snapshotJson) {
  // Held for the whole start, so that two starts cannot replace the run at the same time. `verrou`
  // is taken in short blocks and is free during the wait for the old listener.
  std::lock_guard<std::mutex> vs(rt.verrouServeur);
  std::string erreur;
  if (auto instantane = lireJson(snapshotJson, &erreur)) {
    std::lock_guard<std::mutex> v(rt.verrou);
    appliquerInstantane(rt.etat, *instantane);
    chargerEtat(rt.etat, maintenant(rt));
  } else {
    // Started with the state it has, as before, but not silently.
    std::lock_guard<std::mutex> v(rt.verrou);
    alerterInstantaneIllisible(rt.etat, erreur);
  }
  // When a run is already active, the call refreshes the state and returns the status; `port` is
  // then not used.
  if (!rt.enMarche) {
    // A previous run closes its listener within one pause: wait for it so that its port can be
    // taken again, and let it finish its last answers on its own.
    if (rt.serveur) {
      rt.serveur->arreter();
      rt.serveur->attendreFermetureEcoute();
      rt.anciens.push_back(std::move(rt.serveur));
    }
    nettoyerAnciens(rt);
    auto demarre = ServeurLan::demarrer(port, rt, magasin);
    // On failure no current run is left and enMarche stays false, but the snapshot has already
    // been applied.
    if (!demarre) return echec(demarre.erreur());
    rt.serveur = std::move(demarre).valeur();
    rt.enMarche = true;
  }
  std::lock_guard<std::mutex> v(rt.verrou);
  return jsonCompact(statutWifi(rt.etat, rt.enMarche, maintenant(rt)));
}

// Asks the run to stop without waiting and keeps its object: the next start waits for its listener
// to close and moves it to `anciens`.
void arreterServeurWifi(WifiRuntime& rt) {
  rt.enMarche = false;
  std::lock_guard<std::mutex> vs(rt.verrouServeur);
  if (rt.serveur) rt.serveur->arreter();
}

std::string etatServeurWifi(WifiRuntime& rt) {
  std::lock_guard<std::mutex> v(rt.verrou);
  return jsonCompact(statutWifi(rt.etat, rt.enMarche, maintenant(rt)));
}

// Parsed before locking, so a long snapshot does not hold up requests. Unlike a start, invalid
// JSON is refused here and the state is left alone.
Resultat<std::string> majSnapshotWifi(WifiRuntime& rt, const std::string& snapshotJson) {
  std::string erreur;
  auto instantane = lireJson(snapshotJson, &erreur);
  if (!instantane) return echec("Snapshot JSON invalide : " + erreur);
  std::lock_guard<std::mutex> v(rt.verrou);
  appliquerInstantane(rt.etat, *instantane);
  return jsonCompact(Json{{"ok", true}, {"revision", rt.etat.revision}});
}

std::string tirerMutationsWifi(WifiRuntime& rt) {
  std::lock_guard<std::mutex> v(rt.verrou);
  return jsonCompact(tirerMutations(rt.etat, maintenant(rt)));
}

Resultat<std::string> confirmerMutationsWifi(WifiRuntime& rt, const std::string& accuseJson) {
  std::string erreur;
  auto accuse = lireJson(accuseJson, &erreur);
  // confirmerMutations gets only an object; the message tells a wrong type from a syntax error.
  if (!accuse || !accuse->is_object())
    return echec("Accusé de réception invalide : " + (accuse ? std::string("objet JSON attendu") : erreur));
  std::lock_guard<std::mutex> v(rt.verrou);
  auto r = confirmerMutations(rt.etat, *accuse, maintenant(rt));
  if (!r) return echec(r.erreur());
  return jsonCompact(r.valeur());
}

void revoquerSessionWifi(WifiRuntime& rt, const std::string& token) {
  std::lock_guard<std::mutex> v(rt.verrou);
  revoquerSessions(rt.etat, token, true);
  // The caller gets no error from a failed save; it is only printed.
  if (auto r = sauverEtat(rt.etat); !r) std::fprintf(stderr, "korvel-lan: %s\n", r.erreur().c_str());
}

}  // namespace korvel::lan
