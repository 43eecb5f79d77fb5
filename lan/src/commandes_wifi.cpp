#include "korvel/lan/commandes_wifi.hpp"

#include <cstdio>
#include <set>
#include <utility>

#include "korvel/lan/fichier_etat.hpp"
#include "korvel/lan/journal_etat.hpp"
#include "korvel/lan/reponse.hpp"
#include "korvel/lan/routes.hpp"
#include "korvel/lan/serveur.hpp"
#include "korvel/lan/sessions.hpp"
#include "korvel/lan/sha256.hpp"
#include "korvel/lan/texte.hpp"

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

// A light scan of JSON text, to cut a snapshot into its elements without building them: where each value
// ends (nesting counted, never recursed), and the members of an object or the elements of an array.
// Each piece found is then read, and checked, by lireJson on its own.
constexpr std::size_t kFin = std::string_view::npos;

std::size_t blancs(std::string_view t, std::size_t i) {
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
  return i;
}

std::size_t finTexte(std::string_view t, std::size_t i) {  // t[i] is the opening quote
  for (++i; i < t.size(); ++i) {
    if (t[i] == '\\') {
      ++i;
    } else if (t[i] == '"') {
      return i + 1;
    }
  }
  return kFin;
}

std::size_t finValeur(std::string_view t, std::size_t i) {
  if (i >= t.size()) return kFin;
  if (t[i] == '"') return finTexte(t, i);
  if (t[i] == '{' || t[i] == '[') {
    std::size_t profondeur = 0;
    while (i < t.size()) {
      const char c = t[i];
      if (c == '"') {
        i = finTexte(t, i);
        if (i == kFin) return kFin;
        continue;
      }
      if (c == '{' || c == '[') {
        ++profondeur;
      } else if ((c == '}' || c == ']') && --profondeur == 0) {
        return i + 1;
      }
      ++i;
    }
    return kFin;
  }
  std::size_t j = i;
  while (j < t.size() && std::string_view(",]} \t\n\r").find(t[j]) == std::string_view::npos) ++j;
  return j == i ? kFin : j;
}

// Calls surElement(key text or empty, value text) for each member of the object (ouvrant '{') or each
// element of the array ('[') that `t` holds whole; false when `t` is not such a value.
template <typename F>
bool parcourir(std::string_view t, char ouvrant, F&& surElement) {
  const char fermant = ouvrant == '{' ? '}' : ']';
  std::size_t i = blancs(t, 0);
  if (i >= t.size() || t[i] != ouvrant) return false;
  i = blancs(t, i + 1);
  if (i < t.size() && t[i] == fermant) return blancs(t, i + 1) == t.size();
  for (;;) {
    std::string_view cle;
    if (ouvrant == '{') {
      if (i >= t.size() || t[i] != '"') return false;
      const std::size_t finCle = finTexte(t, i);
      if (finCle == kFin) return false;
      cle = t.substr(i, finCle - i);
      i = blancs(t, finCle);
      if (i >= t.size() || t[i] != ':') return false;
      i = blancs(t, i + 1);
    }
    const std::size_t fin = finValeur(t, i);
    if (fin == kFin) return false;
    surElement(cle, t.substr(i, fin - i));
    i = blancs(t, fin);
    if (i < t.size() && t[i] == ',') {
      i = blancs(t, i + 1);
      continue;
    }
    return i < t.size() && t[i] == fermant && blancs(t, i + 1) == t.size();
  }
}

// Why an element was left out, in a few French words.
std::string raisonEcart(const std::string& erreur) {
  return erreur.starts_with("profondeur") ? "imbrication trop profonde"
                                          : "texte JSON invalide (caractère isolé ou séquence incorrecte)";
}

// The `id` of an element that does not read, when its text shows one plainly: for the owner to find it.
std::string idVisible(std::string_view element) {
  const std::size_t cle = element.find("\"id\"");
  if (cle == std::string_view::npos) return "";
  std::size_t i = blancs(element, cle + 4);
  if (i >= element.size() || element[i] != ':') return "";
  i = blancs(element, i + 1);
  if (i >= element.size() || element[i] != '"') return "";
  const std::size_t fin = element.find('"', i + 1);
  if (fin == std::string_view::npos || fin - i - 1 > 128) return "";
  const std::string id = utf8AvecRemplacement(element.substr(i + 1, fin - i - 1));
  return id.find('\\') == std::string::npos ? premiersCaracteres(id, 40) : "";
}

// Reads each element of an array on its own into `sortie`, nested at most `profondeur` levels (what is
// left below the array's place in the snapshot, so the accounts written back to the state file read
// again); those that fail are described in `ecartes` under `lieu` ("comptes", "table …"). False when
// `texte` is not an array.
bool lireElements(std::string_view texte, const std::string& lieu, Json& sortie,
                  std::vector<std::string>& ecartes, int profondeur) {
  sortie = Json::array();
  std::size_t rang = 0;
  return parcourir(texte, '[', [&](std::string_view, std::string_view element) {
    ++rang;
    std::string erreur;
    if (auto e = lireJson(element, &erreur, profondeur)) {
      sortie.push_back(std::move(*e));
      return;
    }
    const std::string id = idVisible(element);
    ecartes.push_back(lieu + ", élément n° " + std::to_string(rang) +
                      (id.empty() ? "" : " (id « " + id + " »)") + " : " + raisonEcart(erreur));
  });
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

WifiRuntime::~WifiRuntime() {
  enMarche = false;
  {
    std::lock_guard<std::mutex> v(verrouServeur);
    serveur.reset();
    anciens.clear();
  }
  if (!etat.journal) return;
  {
    // At stop the log is folded into the state file: the next start reads one file.
    std::lock_guard<std::mutex> v(verrou);
    if (auto r = sauverEtat(etat); !r) std::fprintf(stderr, "korvel-lan: %s\n", r.erreur().c_str());
  }
  etat.journal->arreter();
}

std::optional<Json> lireInstantane(std::string_view texte, std::vector<std::string>& ecartes,
                                   std::string* erreur) {
  if (auto lu = lireJson(texte, erreur)) return lu;  // the usual case: the whole text at once
  Json instantane = Json::object();
  const bool objet = parcourir(texte, '{', [&](std::string_view cleTexte, std::string_view valeur) {
    std::string pourquoi;
    auto cle = lireJson(cleTexte, &pourquoi);
    if (!cle || !cle->is_string()) {
      ecartes.push_back("une clé de l'instantané : " + raisonEcart(pourquoi));
      return;
    }
    const std::string nom = cle->get<std::string>();
    const bool liste = nom == "comptes" || nom == "invitations" || nom == "tombstones";
    if (nom == "tables") {
      Json tables = Json::object();
      const bool lues = parcourir(valeur, '{', [&](std::string_view tableTexte, std::string_view lignes) {
        auto table = lireJson(tableTexte);
        if (!table || !table->is_string()) {
          ecartes.push_back("un nom de table : " + raisonEcart(""));
          return;
        }
        Json& cible = tables[table->get<std::string>()];
        // The snapshot object, "tables", the table's array: three levels above each record.
        if (!lireElements(lignes, "table " + table->get<std::string>(), cible, ecartes,
                          kProfondeurJsonMax - 3)) {
          cible = Json::array();  // as a table that is not an array is taken
          ecartes.push_back("table " + premiersCaracteres(table->get<std::string>(), 40) +
                            " : pas une liste lisible, prise vide");
        }
      });
      if (!lues) {
        ecartes.push_back("« tables » : " + raisonEcart(""));
        return;
      }
      instantane["tables"] = std::move(tables);
    } else if (Json elements; liste && lireElements(valeur, nom, elements, ecartes, kProfondeurJsonMax - 2)) {
      instantane[nom] = std::move(elements);
    } else if (auto v = lireJson(valeur, &pourquoi, kProfondeurJsonMax - 1)) {
      instantane[nom] = std::move(*v);
    } else {
      ecartes.push_back("« " + premiersCaracteres(nom, 40) + " » : " + raisonEcart(pourquoi));
    }
  });
  if (!objet) {
    ecartes.clear();
    return std::nullopt;  // *erreur holds the parser's message on the whole text
  }
  return instantane;
}

void appliquerInstantane(EtatServeurWifi& etat, const Json& s) {
  if (s.is_object()) {
    if (estTexte(s, "app_nom")) etat.app_nom = s["app_nom"].get<std::string>();
    if (estTexte(s, "app_version")) etat.app_version = s["app_version"].get<std::string>();
    if (estTexte(s, "identifiant_paquet"))
      etat.identifiant_paquet = s["identifiant_paquet"].get<std::string>();
    if (auto it = s.find("structure"); it != s.end() && it->is_object()) etat.structure = *it;
    if (auto it = s.find("comptes"); it != s.end() && it->is_array()) {
      // The owner's list, with the first accesses it has not stored yet: its deactivations count at once.
      Json comptes = *it;
      if (etat.comptes_modifies) fusionnerPremiersAcces(comptes, etat.comptes);
      etat.comptes = std::move(comptes);
      for (auto& session : etat.sessions) {
        const Json* compte = nullptr;
        for (const auto& c : etat.comptes)
          if (estTexte(c, "id") && c["id"].get_ref<const std::string&>() == session.compte_id) {
            compte = &c;
            break;
          }
        if (!compte || !vraiBooleen(*compte, "actif")) session.revoquee = true;
      }
    }
    if (auto it = s.find("invitations"); it != s.end() && it->is_array() && !etat.invitations_modifiees)
      etat.invitations = *it;
    if (auto it = s.find("tables"); it != s.end() && it->is_object()) {
      Json tables = Json::object();
      // A table value that is not an array (never made by the interface) is taken as an empty table.
      for (auto& [nom, lignes] : it->items()) tables[nom] = lignes.is_array() ? lignes : Json::array();
      rejouerChangements(tables, etat.mutations);
      etat.tables = std::move(tables);
      etat.index.tables.clear();
    }
    if (auto it = s.find("tombstones"); it != s.end() && it->is_array()) etat.tombstones = *it;
  }
  if (etat.revision != UINT64_MAX) ++etat.revision;
}

void depasserRevisionsAnterieures(EtatServeurWifi& etat, std::int64_t maintenantMs) {
  // A device that holds revision R is answered "unchanged" when asked with R, so a revision must
  // never come back with other data: not after the state file was lost or kept aside, nor from a
  // state started afresh in another folder. Revisions go up by one a change, far slower than a
  // microsecond clock, so a start puts them past the clock (2^53, the device's bound, is centuries
  // away).
  if (maintenantMs <= 0) return;
  const auto plancher = static_cast<std::uint64_t>(maintenantMs) * 1000U;
  if (etat.revision < plancher) etat.revision = plancher;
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
  std::lock_guard<std::mutex> vs(rt.verrouServeur);
  std::string erreur;
  std::vector<std::string> ecartes;
  if (auto instantane = lireInstantane(snapshotJson, ecartes, &erreur)) {
    std::lock_guard<std::mutex> v(rt.verrou);
    appliquerInstantane(rt.etat, *instantane);
    alerterElementsEcartes(rt.etat, ecartes);
    chargerEtat(rt.etat, maintenant(rt));
    depasserRevisionsAnterieures(rt.etat, maintenant(rt));
  } else {
    // Started with the state it has, as before, but not silently.
    std::lock_guard<std::mutex> v(rt.verrou);
    alerterInstantaneIllisible(rt.etat, erreur);
  }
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

Resultat<std::string> majSnapshotWifi(WifiRuntime& rt, const std::string& snapshotJson) {
  std::string erreur;
  std::vector<std::string> ecartes;
  auto instantane = lireInstantane(snapshotJson, ecartes, &erreur);
  if (!instantane) return echec("Snapshot JSON invalide : " + erreur);
  std::lock_guard<std::mutex> v(rt.verrou);
  // The tables are about to be replaced: changes still waiting for their sync are settled first, so that
  // one whose sync fails is undone on the tables it changed, not on the owner's new ones.
  JournalEtat& journal = journalDe(rt.etat);
  (void)journal.attendre(journal.dernier(), rt.etat, true);
  appliquerInstantane(rt.etat, *instantane);
  alerterElementsEcartes(rt.etat, ecartes);
  Json reponse{{"ok", true}, {"revision", rt.etat.revision}};
  if (!ecartes.empty()) reponse["ecartes"] = ecartes.size();
  return jsonCompact(reponse);
}

std::string tirerMutationsWifi(WifiRuntime& rt) {
  for (int essai = 0;; ++essai) {
    std::string tirage;
    std::uint64_t sequence = 0;
    JournalEtat* journal = nullptr;
    {
      std::lock_guard<std::mutex> v(rt.verrou);
      tirage = jsonCompact(tirerMutations(rt.etat, maintenant(rt)));
      journal = &journalDe(rt.etat);
      sequence = journal->dernier();
    }
    // Handed over only once durable: the owner must never store a change the server could lose. Made
    // again if a failed sync undid some of it.
    if (!journal->attendre(sequence, rt.etat, false)) return tirage;
    if (essai == 3) {
      // Syncs keep failing: nothing pending is handed over this time (the next pull asks again).
      auto t = lireJson(tirage);
      if (!t) return tirage;
      (*t)["mutations"] = Json::array();
      return jsonCompact(*t);
    }
  }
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
