// Routes that need no session: info, salt, rejoindre, login, logout.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "korvel/lan/fichier_etat.hpp"
#include "korvel/lan/routes.hpp"
#include "korvel/lan/sessions.hpp"
#include "korvel/lan/sha256.hpp"
#include "korvel/lan/texte.hpp"

namespace korvel::lan {

namespace {

// The first account whose `identifiant` is a text that, lower-cased, equals `identifiant`.
Json* compteParIdentifiant(Json& comptes, const std::string& identifiant) {
  // estTexte comes first because get_ref needs a string. The pointer returned leads into `comptes`
  // and holds only while that array is not resized or replaced.
  for (auto& c : comptes)
    if (estTexte(c, "identifiant") &&
        minuscules(c["identifiant"].get_ref<const std::string&>()) == identifiant)
      return &c;
  return nullptr;
}

// Shares the search above, which changes nothing: its estTexte test keeps operator[] from adding a
// missing key. The result is const again.
const Json* compteParIdentifiant(const Json& comptes, const std::string& identifiant) {
  return compteParIdentifiant(const_cast<Json&>(comptes), identifiant);
}

// `a_mot_de_passe`, `premier_acces`, `sel_hex` of an account, as the salt and join routes give them.
void ajouterSel(Json& reponse, const Json& compte) {
  // Tells the device whether a password is needed, without sending the hash.
  reponse["a_mot_de_passe"] = !texteOu(compte, "mot_de_passe_hash_hex").empty();
  reponse["premier_acces"] = vraiBooleen(compte, "premier_acces");
  reponse["sel_hex"] = texteOu(compte, "sel_hex");
}

// Takes one token from a bucket refilled with one per `intervalle`, up to `rafale`.
bool prendreJeton(SeauRejoindre& seau, std::int64_t maintenant, std::int64_t rafale,
                  std::int64_t intervalle) {
  // Credit is counted in milliseconds and a token costs `intervalle` of them. With a burst of 5
  // and an interval of 1000, the credit stops at 5000, five tokens. A clock that goes back adds
  // nothing and leaves majMs where it was.
  if (maintenant > seau.majMs) {
    seau.creditMs = std::min(rafale * intervalle, seau.creditMs + (maintenant - seau.majMs));
    seau.majMs = maintenant;
  }
  if (seau.creditMs < intervalle) return false;
  seau.creditMs -= intervalle;
  return true;
}

// Meant for just after a refusal by prendreJeton, when the credit is below `intervalle` and the
// wait therefore positive: 6000 with a credit of 2500 leaves 3500 ms.
std::int64_t attenteJeton(const SeauRejoindre& seau, std::int64_t intervalle) {
  return intervalle - seau.creditMs;
}

Reponse refusRejoindre(std::int64_t attenteMs) {
  // Rounded up so that the device does not come back too early: 3500 ms gives 4 seconds.
  const std::int64_t secondes = std::max<std::int64_t>(1, (attenteMs + 999) / 1000);
  return reponseErreur(429, "Trop d'essais de code d'invitation. Réessayez dans " + std::to_string(secondes) +
                                (secondes > 1 ? " secondes." : " seconde."));
}

std::string messageBlocage(std::int64_t resteMs) {
  // Rounded up as well: 61000 ms gives 2 minutes. freinConnexion calls this only with time left,
  // so the result is at least 1.
  const std::int64_t minutes = (resteMs + 59999) / 60000;
  return "Trop de tentatives de connexion incorrectes pour cet identifiant. Réessayez dans " +
         std::to_string(minutes) + (minutes > 1 ? " minutes." : " minute.");
}

}  // namespace

// Works on a copy, so the stored account keeps its salt and hashes. A new secret field in accounts
// has to be erased here too, since routeLogin sends the result to the device.
Json comptePublic(const Json& compte) {
  Json c = compte;
  if (c.is_object()) {
    c.erase("sel_hex");
    c.erase("pin_hash_hex");
    c.erase("mot_de_passe_hash_hex");
  }
  return c;
}

// Returns how many sessions this call ended; one already revoked is matched but not counted. Only
// memory changes: the caller saves the state, as routeLogout does when the count is above 0. With
// `accepterEmpreinte`, a session may also be named by its stored hash.
int revoquerSessions(EtatServeurWifi& etat, const std::string& jeton, bool accepterEmpreinte) {
  if (jeton.empty()) return 0;
  const std::string empreinte = sha256Hex(jeton);
  int n = 0;
  for (auto& s : etat.sessions) {
    const bool parJeton = egauxTempsConstant(s.jeton_sha256, empreinte);
    const bool parEmpreinte = accepterEmpreinte && egauxTempsConstant(s.jeton_sha256, jeton);
    if (parJeton || parEmpreinte) {
      if (!s.revoquee) ++n;
      s.revoquee = true;
    }
  }
  return n;
}

// Removes only sessions that are no longer active, and only those beyond kSessionsMortesMax. It
// may rebuild the vector, so pointers and indexes into etat.sessions do not survive the call.
void elaguerSessions(EtatServeurWifi& etat, std::int64_t maintenant) {
  std::vector<std::size_t> finies;
  for (std::size_t i = 0; i < etat.sessions.size(); ++i)
    if (!sessionActive(etat.sessions[i], maintenant)) finies.push_back(i);
  if (finies.size() <= kSessionsMortesMax) return;
  // The most recently used ended sessions stay, so that their device is told why.
  std::stable_sort(finies.begin(), finies.end(), [&](std::size_t a, std::size_t b) {
    return etat.sessions[a].derniere_activite_ms > etat.sessions[b].derniere_activite_ms;
  });
  // Marked by position, so that the sessions kept stay in their original order although `finies`
  // was sorted by activity. With a limit of 3 and 5 ended sessions, finies[3] and finies[4] go.
  std::vector<bool> retirer(etat.sessions.size(), false);
  for (std::size_t k = kSessionsMortesMax; k < finies.size(); ++k) retirer[finies[k]] = true;
  std::vector<SessionWifi> gardees;
  gardees.reserve(etat.sessions.size());
  for (std::size_t i = 0; i < etat.sessions.size(); ++i)
    if (!retirer[i]) gardees.push_back(std::move(etat.sessions[i]));
  etat.sessions = std::move(gardees);
}

// repondreSansAttendre keeps this answer until the revision changes, so whatever is returned here
// must not change without it.
Reponse routeInfo(const EtatServeurWifi& etat) {
  return reponseJson(200, Json{{"app_nom", etat.app_nom},
                               {"app_version", etat.app_version},
                               {"mode_principal", true},
                               {"revision", etat.revision},
                               {"structure_nom", texteOu(etat.structure, "nomOrganisme", "Mon Entreprise")}});
}

Reponse routeSalt(const EtatServeurWifi& etat, std::string_view requete) {
  std::string valeur;
  std::size_t debut = 0;
  // "<=" lets an empty query make one pass; after the last piece, `debut` is size + 1 and the loop
  // ends.
  while (debut <= requete.size()) {
    std::size_t fin = requete.find('&', debut);
    if (fin == std::string_view::npos) fin = requete.size();
    const std::string_view morceau = requete.substr(debut, fin - debut);
    const std::size_t egal = morceau.find('=');
    // Without "=", `egal` is npos and the whole piece is the name.
    const std::string_view nom = morceau.substr(0, egal);
    if (nom == "identifiant") {
      // The split comes before the decoding, so an encoded "&" stays inside the value. The first
      // `identifiant` decides, even when it has no value.
      if (egal != std::string_view::npos) valeur = decoderComposantUrl(morceau.substr(egal + 1));
      break;
    }
    debut = fin + 1;
  }
  // Lower-cased here because compteParIdentifiant lower-cases only the stored side.
  const std::string identifiant = minuscules(rogner(valeur));
  const Json* compte = compteParIdentifiant(etat.comptes, identifiant);
  if (!compte) return reponseErreur(404, "Identifiant collaborateur introuvable sur l'appareil maître.");
  if (!vraiBooleen(*compte, "actif"))
    return reponseErreur(403, "Ce compte a été révoqué par le Propriétaire.");
  Json r{{"ok", true}};
  ajouterSel(r, *compte);
  return reponseJson(200, r);
}

// Reserves an invitation and returns what the device needs to log in; routeLogin is what marks it
// consumed. Except for an expired invitation, a refusal leaves the state as it was.
Reponse routeRejoindre(EtatServeurWifi& etat, const Json& corps, std::int64_t maintenant) {
  const std::string code(rogner(texteOu(corps, "code")));
  Json* invitation = nullptr;
  for (auto& inv : etat.invitations) {
    if (estTexte(inv, "code") && egauxTempsConstant(inv["code"].get_ref<const std::string&>(), code)) {
      invitation = &inv;
      break;
    }
  }
  if (!invitation) return reponseErreur(404, "Code d'invitation introuvable sur l'appareil maître.");
  const std::string statut = texteOu(*invitation, "statut");
  // "reservee" is not refused, so a device may send the same code again before its login.
  if (statut == "consommee") return reponseErreur(400, "Cette invitation a déjà été utilisée.");
  if (statut == "annulee") return reponseErreur(400, "Cette invitation a été annulée.");
  std::uint64_t expire = 0;
  // A deadline of 0 means none, and the invitation still holds at the exact millisecond of its
  // deadline. A negative clock is taken as 0, because the cast would turn it into a huge number
  // and expire everything.
  if (entierNonNegatif(*invitation, "expire_le_ms", expire) && expire != 0 &&
      expire < static_cast<std::uint64_t>(maintenant < 0 ? 0 : maintenant)) {
    (*invitation)["statut"] = "expiree";
    etat.invitations_modifiees = true;
    (void)sauverEtat(etat);  // only a status the owner learns at the next pull anyway; the answer stands
    return reponseErreur(
        400, "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.");
  }
  const std::string collaborateur = texteOu(*invitation, "collaborateur_id");
  const std::string identifiantInvite = minuscules(texteOu(*invitation, "identifiant"));
  const Json* compte = nullptr;
  for (const auto& c : etat.comptes) {
    // The id or the lower-cased identifier is enough; the first account in list order that matches
    // either one is taken.
    if ((estTexte(c, "id") && c["id"].get_ref<const std::string&>() == collaborateur) ||
        minuscules(texteOu(c, "identifiant")) == identifiantInvite) {
      compte = &c;
      break;
    }
  }
  if (!compte) return reponseErreur(404, "Compte collaborateur associé introuvable.");
  if (!vraiBooleen(*compte, "actif")) return reponseErreur(403, "Ce compte collaborateur a été révoqué.");
  // Copied before the change, to put the invitation back if the save fails.
  const Json invitationAvant = *invitation;
  const bool modifieesAvant = etat.invitations_modifiees;
  (*invitation)["statut"] = "reservee";
  etat.invitations_modifiees = true;
  if (auto r = sauverEtat(etat); !r) {
    *invitation = invitationAvant;
    // Put back to its former value, not to false: an earlier change may still be waiting under
    // this flag.
    etat.invitations_modifiees = modifieesAvant;
    return reponseErreur(500, "Invitation non enregistrée par l'appareil maître (" + r.erreur() + ").");
  }
  Json r{{"ok", true},
         {"identifiant", texteOu(*compte, "identifiant")},
         {"nom_complet", texteOu(*compte, "nom_complet")},
         {"role", texteOu(*compte, "role", "operateur")}};
  ajouterSel(r, *compte);
  return reponseJson(200, r);
}

// Puts two limits in front of routeRejoindre: one bucket per address, charged at each try whatever
// its outcome, and one shared by all addresses, charged only for failed codes.
Reponse routeRejoindreLimitee(EtatServeurWifi& etat, const Json& corps, std::int64_t maintenant,
                              std::uint32_t source) {
  auto it = etat.seauxRejoindre.find(source);
  if (it == etat.seauxRejoindre.end()) {
    if (etat.seauxRejoindre.size() >= kSeauxMax) {
      // Full: forget the address that has waited longest (its bucket is the fullest).
      auto vieux =
          std::min_element(etat.seauxRejoindre.begin(), etat.seauxRejoindre.end(),
                           [](const auto& a, const auto& b) { return a.second.majMs < b.second.majMs; });
      etat.seauxRejoindre.erase(vieux);
    }
    // A new address starts with a full bucket, so its first kRejoindreRafale tries pass at once.
    it = etat.seauxRejoindre
             .emplace(source, SeauRejoindre{kRejoindreRafale * kRejoindreIntervalleMs, maintenant})
             .first;
  }
  if (!prendreJeton(it->second, maintenant, kRejoindreRafale, kRejoindreIntervalleMs))
    return refusRejoindre(attenteJeton(it->second, kRejoindreIntervalleMs));
  // Failed codes from every address together: many addresses do not multiply the guessing rate.
  SeauRejoindre essai = etat.seauEchecsRejoindre;
  // The token is taken from a copy, since the outcome is not known yet. Dropping the copy loses no
  // refill: majMs is unchanged in the original, so the next call counts that time again.
  if (!prendreJeton(essai, maintenant, kRejoindreEchecsRafale, kRejoindreEchecsIntervalleMs))
    return refusRejoindre(attenteJeton(essai, kRejoindreEchecsIntervalleMs));
  Reponse r = routeRejoindre(etat, corps, maintenant);
  // Only a 404 is charged. A used, cancelled or expired invitation answers 400 and costs the
  // shared bucket nothing.
  if (r.code == 404) etat.seauEchecsRejoindre = essai;
  return r;
}

namespace {

// Whether `source` may try a secret on `identifiant` now; else the refusal.
std::optional<Reponse> freinConnexion(EtatServeurWifi& etat, const std::string& identifiant,
                                      std::uint32_t source, std::int64_t maintenant) {
  // First brake: the delay earned by this address on this identifier. It holds even for an address
  // that has logged in before.
  if (auto it = etat.tentatives.find({identifiant, source});
      it != etat.tentatives.end() && it->second.bloqueJusquAMs > maintenant)
    return reponseErreur(403, messageBlocage(it->second.bloqueJusquAMs - maintenant));
  if (auto it = etat.plafonds.find(identifiant); it != etat.plafonds.end()) {
    PlafondIdentifiant& p = it->second;
    const std::int64_t finFenetre = p.debutFenetreMs + kFenetrePlafondMs;
    // Second brake: the failures of all addresses on one identifier. An address that already
    // logged in to it is exempt, so failures made elsewhere do not shut out a device in use.
    const bool sure =
        std::find(p.adressesSures.begin(), p.adressesSures.end(), source) != p.adressesSures.end();
    // Once the window is over the count no longer blocks, even though it is reset only at the next
    // failure.
    if (finFenetre > maintenant && p.echecs >= kPlafondEchecsIdentifiant && !sure)
      return reponseErreur(403, messageBlocage(finFenetre - maintenant));
  }
  return std::nullopt;
}

void noterEchecConnexion(EtatServeurWifi& etat, const std::string& identifiant, std::uint32_t source,
                         std::int64_t maintenant) {
  const std::pair<std::string, std::uint32_t> cle{identifiant, source};
  // Room is made only for a new key; a known one is updated in place. The entry whose last failure
  // is oldest goes, and its delay with it.
  if (!etat.tentatives.contains(cle) && etat.tentatives.size() >= kTentativesMax) {
    auto vieux = std::min_element(
        etat.tentatives.begin(), etat.tentatives.end(),
        [](const auto& a, const auto& b) { return a.second.dernierEchecMs < b.second.dernierEchecMs; });
    etat.tentatives.erase(vieux);
  }
  TentativesConnexion& t = etat.tentatives[cle];
  ++t.echecs;
  t.dernierEchecMs = maintenant;
  if (t.echecs >= kEchecsLibres) {
    // 30 s after the fifth failure, doubling at each further one, at most one hour.
    const std::uint32_t rang = std::min<std::uint32_t>(t.echecs - kEchecsLibres, 20);
    // From 30 s, a rank of 1 gives 60 s and 6 gives 1920 s; 7 would give 3840 s and is cut to the
    // hour. Limiting the rank to 20 keeps the shift bounded however many failures add up.
    t.bloqueJusquAMs = maintenant + std::min<std::int64_t>(kDelaiMaxMs, kPremierDelaiMs << rang);
  }
  PlafondIdentifiant& p = etat.plafonds[identifiant];
  // The window is fixed, not sliding: it opens at the first failure after the previous one has
  // ended, and later failures do not extend it.
  if (p.debutFenetreMs + kFenetrePlafondMs <= maintenant) {
    p.debutFenetreMs = maintenant;
    p.echecs = 0;
  }
  ++p.echecs;
}

// Clears the delay of this address only. The shared count of the identifier goes on, so a success
// does not give the other addresses new tries.
void noterSuccesConnexion(EtatServeurWifi& etat, const std::string& identifiant, std::uint32_t source) {
  etat.tentatives.erase({identifiant, source});
  PlafondIdentifiant& p = etat.plafonds[identifiant];
  if (std::find(p.adressesSures.begin(), p.adressesSures.end(), source) == p.adressesSures.end()) {
    // The address added first leaves. Logging in again does not move an address back in the list.
    if (p.adressesSures.size() >= kAdressesSuresMax) p.adressesSures.erase(p.adressesSures.begin());
    p.adressesSures.push_back(source);
  }
}

}  // namespace

// Runs in two stages: checks that leave accounts, invitations and sessions alone, then changes to
// all three that are saved together or undone together. A new check belongs before the copies, a
// new change after them with its own undo.
Reponse routeLogin(EtatServeurWifi& etat, const Json& corps, std::int64_t maintenant, std::uint32_t source) {
  const std::string identifiant = minuscules(rogner(texteOu(corps, "identifiant")));
  const std::string pin = texteOu(corps, "pin_hash_hex");
  const std::string motDePasse = texteOu(corps, "mot_de_passe_hash_hex");
  const std::string nouveauSel = texteOu(corps, "nouveau_sel_hex");
  const std::string nouveauPin = texteOu(corps, "nouveau_pin_hash_hex");
  const std::string nouveauMdp = texteOu(corps, "nouveau_mdp_hash_hex");
  const std::string codeInvite(rogner(texteOu(corps, "code_invite")));
  const std::string appareil =
      estTexte(corps, "device_label")
          ? premiersCaracteres(corps["device_label"].get_ref<const std::string&>(), 80)
          : std::string("Appareil collaborateur");

  // An unknown identifier returns here, before the counters, so `tentatives` and `plafonds` get
  // entries only for identifiers that match an account.
  Json* compte = compteParIdentifiant(etat.comptes, identifiant);
  if (!compte) return reponseErreur(401, "Identifiant introuvable sur l'appareil maître.");
  if (!vraiBooleen(*compte, "actif"))
    return reponseErreur(403, "Ce compte collaborateur a été révoqué par le Propriétaire.");

  // Placed before the secrets are compared: a blocked try learns nothing about them and does not
  // lengthen its delay.
  if (auto refus = freinConnexion(etat, identifiant, source, maintenant)) return *refus;
  auto echecSecret = [&](const char* message) {
    noterEchecConnexion(etat, identifiant, source, maintenant);
    return reponseErreur(401, message);
  };
  // An empty PIN is refused on its own, or it could match an account that has no PIN hash.
  if (pin.empty() || !egauxTempsConstant(pin, texteOu(*compte, "pin_hash_hex")))
    return echecSecret("Code PIN incorrect.");
  const std::string mdpCompte = texteOu(*compte, "mot_de_passe_hash_hex");
  // An account without a password hash gets in with the PIN alone.
  if (!mdpCompte.empty() && !egauxTempsConstant(motDePasse, mdpCompte))
    return echecSecret("Mot de passe incorrect.");

  // Asked only once the current secrets are proven. This 400 is not counted as a failure, so the
  // device can send the login again with the three new values.
  if (vraiBooleen(*compte, "premier_acces")) {
    if (nouveauSel.empty() || nouveauPin.empty() || nouveauMdp.empty())
      return reponseErreur(400,
                           "Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ "
                           "caractères) et votre nouveau PIN à 6 chiffres.");
  }
  // Drawn before the first change, so that a failure here has nothing to undo.
  auto jeton = nouveauJetonWifi();
  if (!jeton) return reponseErreur(500, "Création de session impossible : " + jeton.erreur());
  // Not undone if the save fails below: the secrets were right all the same.
  noterSuccesConnexion(etat, identifiant, source);
  // Kept to undo everything below when the state cannot be saved.
  const Json compteAvant = *compte, invitationsAvant = etat.invitations;
  const bool comptesModifiesAvant = etat.comptes_modifies,
             invitationsModifieesAvant = etat.invitations_modifiees;
  // The whole list is copied because the steps below revoke sessions and may remove some.
  const std::vector<SessionWifi> sessionsAvant = etat.sessions;
  if (vraiBooleen(*compte, "premier_acces")) {
    (*compte)["sel_hex"] = nouveauSel;
    (*compte)["pin_hash_hex"] = nouveauPin;
    (*compte)["mot_de_passe_hash_hex"] = nouveauMdp;
    (*compte)["premier_acces"] = false;
    etat.comptes_modifies = true;
  }
  if (!codeInvite.empty()) {
    // A code that matches no invitation is ignored and the login goes on.
    for (auto& inv : etat.invitations) {
      if (estTexte(inv, "code") &&
          egauxTempsConstant(inv["code"].get_ref<const std::string&>(), codeInvite)) {
        inv["statut"] = "consommee";
        etat.invitations_modifiees = true;
      }
    }
  }
  const auto now = static_cast<std::uint64_t>(maintenant < 0 ? 0 : maintenant);
  SessionWifi s;
  s.token = jeton.valeur();
  s.jeton_sha256 = sha256Hex(s.token);
  s.compte_id = texteOu(*compte, "id");
  s.identifiant = texteOu(*compte, "identifiant");
  s.nom_complet = texteOu(*compte, "nom_complet");
  s.role = texteOu(*compte, "role", "operateur");
  s.device_label = appareil;
  s.cree_le_ms = now;
  s.derniere_activite_ms = now;
  s.expire_le_ms = now + static_cast<std::uint64_t>(kDureeSessionMs);
  // At most kSessionsParCompte live sessions per account: the least recently used one ends.
  std::vector<SessionWifi*> vivantes;
  // These pointers lead into etat.sessions and the push_back below may move its elements, so the
  // revocations have to come first.
  for (auto& autre : etat.sessions)
    if (autre.compte_id == s.compte_id && sessionActive(autre, maintenant)) vivantes.push_back(&autre);
  if (vivantes.size() >= kSessionsParCompte) {
    std::sort(vivantes.begin(), vivantes.end(), [](const SessionWifi* a, const SessionWifi* b) {
      return a->derniere_activite_ms < b->derniere_activite_ms;
    });
    // Leaves one place for the new session, which is not in the list yet. With a limit of 5 and 5
    // live sessions, only i = 0 passes (0 + 5 <= 5): one ends, four stay and the new one makes
    // five.
    for (std::size_t i = 0; i + kSessionsParCompte <= vivantes.size(); ++i) vivantes[i]->revoquee = true;
  }
  etat.sessions.push_back(s);
  // After the revocations, so that the sessions just ended count among those to prune.
  elaguerSessions(etat, maintenant);
  // `compte` still points to the right account, because nothing above resizes etat.comptes. Each
  // part changed since the copies has to be restored here, or memory would differ from what was
  // saved.
  if (auto r = sauverEtat(etat); !r) {
    *compte = compteAvant;
    etat.invitations = invitationsAvant;
    etat.comptes_modifies = comptesModifiesAvant;
    etat.invitations_modifiees = invitationsModifieesAvant;
    etat.sessions = sessionsAvant;
    return reponseErreur(500, "Connexion impossible : l'appareil maître n'a pas pu enregistrer la session (" +
                                  r.erreur() + ").");
  }
  // `s` is a local copy, so its token can still be read after the list was pruned.
  return reponseJson(200, Json{{"ok", true},
                               {"token", s.token},
                               {"compte", comptePublic(*compte)},
                               {"structure", etat.structure},
                               {"revision", etat.revision}});
}

// Passing false means that a session is ended by its token, not by its stored hash.
Reponse routeLogout(EtatServeurWifi& etat, const std::string& jeton) {
  // Always 200 (the device has already dropped its token). Only a logout that ends a session is saved:
  // any other (no token, unknown or ended already) costs no write, so it cannot make the state lock
  // wait on the disk. A failed save is reported on stderr.
  if (revoquerSessions(etat, jeton, false) > 0)
    if (auto r = sauverEtat(etat); !r) std::fprintf(stderr, "korvel-lan: %s\n", r.erreur().c_str());
  return reponseJson(200, Json{{"ok", true}});
}

}  // namespace korvel::lan
