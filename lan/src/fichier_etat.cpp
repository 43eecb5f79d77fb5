/*
 * Turns the in-memory Wi-Fi server state into one JSON text and back, and picks where that text
 * lives on disk. Saving goes through the journal, which writes the text as a fold; loading reads
 * the state file first, then replays the journal on top. Tables are not part of the file: the
 * pending changes are, and they are replayed onto the tables already in memory. Loading merges
 * rather than overwrites, so what memory holds wins wherever it may be more recent. Problems meant
 * for a person end up in a short list of alerts kept in the state.
 */
#include "korvel/lan/fichier_etat.hpp"

#include <cstdio>

#include "korvel/lan/journal_etat.hpp"
#include "korvel/lan/plateforme.hpp"
#include "korvel/lan/reponse.hpp"
#include "korvel/lan/routes.hpp"
#include "korvel/lan/sha256.hpp"
#include "korvel/lan/texte.hpp"

namespace korvel::lan {

// Works on decoded characters, not bytes, so one refused character gives one "_". For example
// "../x" becomes ".._x", then "_x" once the leading dots are gone. The result holds no path
// separator, so it stays a single folder name.
std::string nomDossierSur(std::string_view texte, std::string_view repli) {
  std::string s;
  for (std::size_t i = 0; i < texte.size();) {
    const char32_t c = lireScalaire(texte, i);
    const bool garde = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == ' ' || c == '_' || c == '-' || c == '.';
    s.push_back(garde ? static_cast<char>(c) : '_');
  }
  std::string_view v = rogner(s);
  while (!v.empty() && v.front() == '.') v.remove_prefix(1);
  while (!v.empty() && v.back() == '.') v.remove_suffix(1);
  // Only an inner ".." can be left here, as in "a..b"; such a name, like an empty one, gives way
  // to the fallback.
  if (v.empty() || v.find("..") != std::string_view::npos) return std::string(repli);
  return std::string(v);
}

// No local data folder gives no path. Callers take that as "keep nothing on disk", not as an
// error.
std::optional<std::string> fichierEtatWifi(std::string_view identifiantPaquet) {
  auto base = plateforme::dossierDonneesLocales();
  if (!base) return std::nullopt;
  const std::string s(1, plateforme::kSeparateur);
  return *base + s + "KORVEL" + s + nomDossierSur(identifiantPaquet, "com.korvel.app") + s +
         "wifi_state.json";
}

// The journal calls this when a fold is asked for, so the text is a picture of the state at that
// moment.
std::string contenuFichierEtat(const EtatServeurWifi& etat) {
  Json sessions = Json::array();
  for (const auto& s : etat.sessions) {
    Json j = sessionEnJson(s);
    j.erase("token");  // never in the clear on disk
    j["jeton_sha256"] = s.jeton_sha256;
    sessions.push_back(std::move(j));
  }
  // The two applied_op lists run in parallel: entry i of one belongs to entry i of the other. The
  // loader ignores the times when the sizes differ.
  Json fichier{{"applied_op_uuids", etat.applied_op_uuids},
               {"applied_op_ms", etat.applied_op_ms},
               {"revision", etat.revision},
               {"sessions", std::move(sessions)},
               {"mutations", etat.mutations}};
  // The key is written only when accounts were changed here; its presence alone makes the loader
  // take the list and set comptes_modifies again.
  if (etat.comptes_modifies) fichier["comptes_maj"] = etat.comptes;
  if (etat.invitations_modifiees) fichier["invitations_maj"] = etat.invitations;
  return jsonCompact(fichier);
}

// Asks for a full fold and waits for its result. Without a data folder it reports success and
// writes nothing.
Resultat<Rien> sauverEtat(EtatServeurWifi& etat) {
  if (!fichierEtatWifi(etat.identifiant_paquet)) return Rien{};
  return journalDe(etat).plier(etat);
}

// Carries over the codes chosen at first access: an account still marked premier_acces takes the
// hashes of the entry with the same id whose premier_acces is false. Other fields, such as a name
// or role in the newer list, are left as they are.
void fusionnerPremiersAcces(Json& comptes, const Json& personnalises) {
  if (!comptes.is_array() || !personnalises.is_array()) return;
  for (auto& compte : comptes) {
    if (!estTexte(compte, "id") || !vraiBooleen(compte, "premier_acces")) continue;
    const std::string& id = compte["id"].get_ref<const std::string&>();
    for (const auto& p : personnalises) {
      if (!estTexte(p, "id") || p["id"].get_ref<const std::string&>() != id) continue;
      auto fait = p.find("premier_acces");
      // The first entry with this id decides. If its first access is not done either, the account
      // stays as it is.
      if (fait == p.end() || !fait->is_boolean() || fait->get<bool>()) break;
      // A key missing from the entry leaves the account's own value in place.
      for (const char* cle : {"sel_hex", "pin_hash_hex", "mot_de_passe_hash_hex"})
        if (estTexte(p, cle)) compte[cle] = p[cle];
      compte["premier_acces"] = false;
      break;
    }
  }
}

// Applies changes in list order, so the last one for an id wins: upsert "a", delete "a", upsert
// "a" ends with a single row "a". An upsert replaces the whole row, with no merge of fields. An
// unknown type changes no row, though its table is created if it was absent.
void rejouerChangements(Json& tables, const std::vector<Json>& changements) {
  for (const auto& m : changements) {
    const std::string table = texteOu(m, "table");
    if (table.empty()) continue;
    Json& lignes = tables[table];
    if (!lignes.is_array()) lignes = Json::array();
    const std::string type = texteOu(m, "type");
    if (type == "upsert" && m.contains("record")) {
      const Json& record = m["record"];
      const std::string id = texteOu(record, "id");
      bool remplace = false;
      for (auto& ligne : lignes) {
        if (texteOu(ligne, "id") == id) {
          ligne = record;
          remplace = true;
          break;
        }
      }
      // An id not seen before goes to the end, so existing rows keep their order.
      if (!remplace) lignes.push_back(record);
    } else if (type == "delete") {
      const std::string id = texteOu(m, "id");
      Json restantes = Json::array();
      for (auto& ligne : lignes)
        if (texteOu(ligne, "id") != id) restantes.push_back(std::move(ligne));
      lignes = std::move(restantes);
    }
  }
}

namespace {

// Keeps the 8 latest alerts: a ninth pushes out the oldest. The line on stderr is printed in every
// case.
void alerter(EtatServeurWifi& etat, std::string texte) {
  std::fprintf(stderr, "korvel-lan: %s\n", texte.c_str());
  etat.alertes.push_back(std::move(texte));
  if (etat.alertes.size() > 8) etat.alertes.erase(etat.alertes.begin());
}

}  // namespace

// Each section is handled on its own, and a missing key or one of the wrong type leaves that part
// of the state untouched. Text that is not a JSON object changes nothing, not even the caches.
void chargerEtatDepuisTexte(EtatServeurWifi& etat, std::string_view texte, std::int64_t maintenant) {
  auto lu = lireJson(texte);
  if (!lu || !lu->is_object()) return;
  etat.instantaneEnCache.reset();  // the tables may change below without a new revision
  etat.index = IndexEtat{};
  const Json& f = *lu;
  // A negative clock is brought to 0, since -1 cast to unsigned would be a huge time and every
  // session would look expired.
  const auto now = static_cast<std::uint64_t>(maintenant < 0 ? 0 : maintenant);
  if (auto it = f.find("sessions"); it != f.end() && it->is_array()) {
    std::vector<SessionWifi> sessions;
    for (const auto& j : *it) {
      std::uint64_t expire = 0;
      if (vraiBooleen(j, "revoquee") || !entierNonNegatif(j, "expire_le_ms", expire) || expire <= now)
        continue;
      SessionWifi s;
      s.jeton_sha256 = texteOu(j, "jeton_sha256");
      if (s.jeton_sha256.empty() && estTexte(j, "token") && !texteOu(j, "token").empty())
        s.jeton_sha256 = sha256Hex(texteOu(j, "token"));  // a file written by another implementation
      // A SHA-256 digest in hex is 64 characters long.
      if (s.jeton_sha256.size() != 64) continue;          // unverifiable: dropped
      s.compte_id = texteOu(j, "compte_id");
      s.identifiant = texteOu(j, "identifiant", "collab");
      s.nom_complet = texteOu(j, "nom_complet");
      s.role = texteOu(j, "role", "lecteur");
      s.device_label = texteOu(j, "device_label");
      entierNonNegatif(j, "cree_le_ms", s.cree_le_ms);
      entierNonNegatif(j, "derniere_activite_ms", s.derniere_activite_ms);
      s.expire_le_ms = expire;
      // Loaded again while the process runs (a second start): the copy in memory is at least as recent
      // (its token, its last activity, which validations do not save) and is kept instead.
      for (const auto& enMemoire : etat.sessions)
        if (enMemoire.jeton_sha256 == s.jeton_sha256) s = enMemoire;
      // Tested after the copy from memory was taken, so a session revoked in memory does not come
      // back from a file that still lists it as valid.
      if (s.revoquee) continue;
      sessions.push_back(std::move(s));
    }
    etat.sessions = std::move(sessions);
  }
  if (auto it = f.find("applied_op_uuids"); it != f.end() && it->is_array()) {
    // Each op_uuid with the time it was applied; a file without the times (older, or written by
    // another implementation) keeps them for a full period from now.
    const Json* instants = nullptr;
    // The times are used only when there is one per uuid; the same index reads both lists below.
    if (auto t = f.find("applied_op_ms"); t != f.end() && t->is_array() && t->size() == it->size())
      instants = &*t;
    etat.applied_op_uuids.clear();
    etat.applied_op_ms.clear();
    for (std::size_t i = 0; i < it->size(); ++i) {
      // A skipped entry is left out of both lists, which keeps them the same length.
      if (!(*it)[i].is_string()) continue;
      std::int64_t quand = maintenant;
      if (instants && (*instants)[i].is_number_integer()) quand = (*instants)[i].get<std::int64_t>();
      etat.applied_op_uuids.push_back((*it)[i].get<std::string>());
      etat.applied_op_ms.push_back(quand);
    }
    oublierOpUuidsAnciens(etat, maintenant);
  }
  std::uint64_t revision = 0;
  // The revision only goes up, because answers are cached by revision.
  if (entierNonNegatif(f, "revision", revision) && revision > etat.revision) etat.revision = revision;
  // Pending changes: the memory copy is always at least as recent as the file (each change is saved
  // before its answer), so the file's list is taken only when memory has none.
  if (auto it = f.find("mutations"); it != f.end() && it->is_array() && etat.mutations.empty()) {
    for (const auto& m : *it)
      if (m.is_object()) {
        etat.mutations.push_back(m);
        // Counts the compact size of each pending change; the journal takes the same kind of size
        // off when it undoes one.
        etat.octetsEnAttente += jsonCompact(m).size();
      }
    rejouerChangements(etat.tables, etat.mutations);
  }
  if (auto it = f.find("comptes_maj"); it != f.end() && it->is_array() && !etat.comptes_modifies) {
    // The snapshot applied just before is the owner's list: only the first accesses made here are
    // taken from the file's older copy (without a list from the owner, the copy is all there is).
    if (etat.comptes.is_array() && !etat.comptes.empty()) {
      fusionnerPremiersAcces(etat.comptes, *it);
    } else {
      // With no list from the owner, an empty one included, the file's copy is taken whole.
      etat.comptes = *it;
    }
    // Set after a merge too, so that the next fold writes the accounts again.
    etat.comptes_modifies = true;
  }
  if (auto it = f.find("invitations_maj"); it != f.end() && it->is_array() && !etat.invitations_modifiees) {
    etat.invitations = *it;
    etat.invitations_modifiees = true;
  }
}

namespace {

// An absent file is a normal first start and stays silent. Read errors and bad JSON both lead to
// the rename and the alert below.
void chargerFichier(EtatServeurWifi& etat, const std::string& chemin, std::int64_t maintenant) {
  plateforme::supprimerTemporairesOrphelins(chemin);
  std::string contenu, erreur;
  switch (plateforme::lireFichier(chemin, contenu, erreur)) {
    case plateforme::Lecture::Absent:
      return;
    case plateforme::Lecture::Erreur:
      break;
    case plateforme::Lecture::Lu: {
      auto lu = lireJson(contenu, &erreur);
      if (lu && lu->is_object()) {
        chargerEtatDepuisTexte(etat, contenu, maintenant);
        return;
      }
      // The parse succeeded here, so it left no error text to show in the alert.
      if (lu) erreur = "ce n'est pas un objet JSON";
      break;
    }
  }
  // Unreadable: kept aside for a person to look at, never silently replaced by the next save.
  const std::string cote = chemin + ".illisible-" + std::to_string(maintenant);
  // A failed rename does not stop the start: it is only told in the alert, and the file stays
  // under its own name.
  auto deplace = plateforme::renommer(chemin, cote);
  alerter(etat, "Fichier d'état Wi-Fi illisible (" + erreur +
                    ") : sessions et modifications en attente non "
                    "reprises ; " +
                    (deplace ? "copie conservée sous " + cote : "copie non déplacée : " + deplace.erreur()) +
                    ".");
}

}  // namespace

// The file must come before the log: the log skips each op_uuid the file already lists, and
// applies the others on top of it.
void chargerEtat(EtatServeurWifi& etat, std::int64_t maintenant) {
  auto chemin = fichierEtatWifi(etat.identifiant_paquet);
  if (!chemin) return;
  chargerFichier(etat, *chemin, maintenant);
  chargerJournal(etat, maintenant);  // the changes accepted since the file was last written
}

void alerterInstantaneIllisible(EtatServeurWifi& etat, const std::string& erreur) {
  alerter(etat, "Instantané des données illisible, ignoré : " + erreur);
}

// Keeps at most one such alert, replaced at each call; an empty list just clears it. With 7
// elements the text gives the count 7, the first 5, then " ; …".
void alerterElementsEcartes(EtatServeurWifi& etat, const std::vector<std::string>& ecartes) {
  constexpr std::string_view kDebut = "Éléments de l'instantané écartés";
  // The old alert is found by its first words, so the text built below has to start with kDebut.
  std::erase_if(etat.alertes, [&](const std::string& a) { return a.starts_with(kDebut); });
  if (ecartes.empty()) return;
  std::string texte = std::string(kDebut) + " (le reste est appliqué) : " + std::to_string(ecartes.size());
  for (std::size_t i = 0; i < ecartes.size() && i < 5; ++i) texte += (i == 0 ? " — " : " ; ") + ecartes[i];
  if (ecartes.size() > 5) texte += " ; …";
  alerter(etat, texte + ".");
}

}  // namespace korvel::lan
