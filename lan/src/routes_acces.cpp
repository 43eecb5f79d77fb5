// Routes that need no session: info, salt, rejoindre, login, logout.
#include "korvel/lan/fichier_etat.hpp"
#include "korvel/lan/routes.hpp"
#include "korvel/lan/sessions.hpp"
#include "korvel/lan/sha256.hpp"
#include "korvel/lan/texte.hpp"

namespace korvel::lan {

namespace {

// The first account whose `identifiant` is a text that, lower-cased, equals `identifiant`.
Json* compteParIdentifiant(Json& comptes, const std::string& identifiant) {
  for (auto& c : comptes)
    if (estTexte(c, "identifiant") &&
        minuscules(c["identifiant"].get_ref<const std::string&>()) == identifiant)
      return &c;
  return nullptr;
}

const Json* compteParIdentifiant(const Json& comptes, const std::string& identifiant) {
  return compteParIdentifiant(const_cast<Json&>(comptes), identifiant);
}

// `a_mot_de_passe`, `premier_acces`, `sel_hex` of an account, as the salt and join routes give them.
void ajouterSel(Json& reponse, const Json& compte) {
  reponse["a_mot_de_passe"] = !texteOu(compte, "mot_de_passe_hash_hex").empty();
  reponse["premier_acces"] = vraiBooleen(compte, "premier_acces");
  reponse["sel_hex"] = texteOu(compte, "sel_hex");
}

std::string messageBlocage(std::int64_t resteMs) {
  const std::int64_t minutes = (resteMs + 59999) / 60000;
  return "Trop de tentatives de connexion incorrectes pour cet identifiant. Réessayez dans " +
         std::to_string(minutes) + (minutes > 1 ? " minutes." : " minute.");
}

}  // namespace

Json comptePublic(const Json& compte) {
  Json c = compte;
  if (c.is_object()) {
    c.erase("sel_hex");
    c.erase("pin_hash_hex");
    c.erase("mot_de_passe_hash_hex");
  }
  return c;
}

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
  while (debut <= requete.size()) {
    std::size_t fin = requete.find('&', debut);
    if (fin == std::string_view::npos) fin = requete.size();
    const std::string_view morceau = requete.substr(debut, fin - debut);
    const std::size_t egal = morceau.find('=');
    const std::string_view nom = morceau.substr(0, egal);
    if (nom == "identifiant") {
      if (egal != std::string_view::npos) valeur = decoderComposantUrl(morceau.substr(egal + 1));
      break;
    }
    debut = fin + 1;
  }
  const std::string identifiant = minuscules(rogner(valeur));
  const Json* compte = compteParIdentifiant(etat.comptes, identifiant);
  if (!compte) return reponseErreur(404, "Identifiant collaborateur introuvable sur l'appareil maître.");
  if (!vraiBooleen(*compte, "actif"))
    return reponseErreur(403, "Ce compte a été révoqué par le Propriétaire.");
  Json r{{"ok", true}};
  ajouterSel(r, *compte);
  return reponseJson(200, r);
}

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
  if (statut == "consommee") return reponseErreur(400, "Cette invitation a déjà été utilisée.");
  if (statut == "annulee") return reponseErreur(400, "Cette invitation a été annulée.");
  std::uint64_t expire = 0;
  if (entierNonNegatif(*invitation, "expire_le_ms", expire) && expire != 0 &&
      expire < static_cast<std::uint64_t>(maintenant < 0 ? 0 : maintenant)) {
    (*invitation)["statut"] = "expiree";
    etat.invitations_modifiees = true;
    sauverEtat(etat);
    return reponseErreur(
        400, "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.");
  }
  const std::string collaborateur = texteOu(*invitation, "collaborateur_id");
  const std::string identifiantInvite = minuscules(texteOu(*invitation, "identifiant"));
  const Json* compte = nullptr;
  for (const auto& c : etat.comptes) {
    if ((estTexte(c, "id") && c["id"].get_ref<const std::string&>() == collaborateur) ||
        minuscules(texteOu(c, "identifiant")) == identifiantInvite) {
      compte = &c;
      break;
    }
  }
  if (!compte) return reponseErreur(404, "Compte collaborateur associé introuvable.");
  if (!vraiBooleen(*compte, "actif")) return reponseErreur(403, "Ce compte collaborateur a été révoqué.");
  (*invitation)["statut"] = "reservee";
  etat.invitations_modifiees = true;
  sauverEtat(etat);
  Json r{{"ok", true},
         {"identifiant", texteOu(*compte, "identifiant")},
         {"nom_complet", texteOu(*compte, "nom_complet")},
         {"role", texteOu(*compte, "role", "operateur")}};
  ajouterSel(r, *compte);
  return reponseJson(200, r);
}

Reponse routeLogin(EtatServeurWifi& etat, const Json& corps, std::int64_t maintenant) {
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

  Json* compte = compteParIdentifiant(etat.comptes, identifiant);
  if (!compte) return reponseErreur(401, "Identifiant introuvable sur l'appareil maître.");
  if (!vraiBooleen(*compte, "actif"))
    return reponseErreur(403, "Ce compte collaborateur a été révoqué par le Propriétaire.");

  // Guessing bound (safe form): after kEchecsAvantBlocage failures, one guess per kDureeBlocageMs.
  TentativesConnexion& tentatives = etat.tentatives[identifiant];
  if (tentatives.bloqueJusquAMs > maintenant)
    return reponseErreur(403, messageBlocage(tentatives.bloqueJusquAMs - maintenant));
  auto echecSecret = [&](const char* message) {
    ++tentatives.echecs;
    if (tentatives.echecs >= kEchecsAvantBlocage) tentatives.bloqueJusquAMs = maintenant + kDureeBlocageMs;
    return reponseErreur(401, message);
  };
  if (pin.empty() || !egauxTempsConstant(pin, texteOu(*compte, "pin_hash_hex")))
    return echecSecret("Code PIN incorrect.");
  const std::string mdpCompte = texteOu(*compte, "mot_de_passe_hash_hex");
  if (!mdpCompte.empty() && !egauxTempsConstant(motDePasse, mdpCompte))
    return echecSecret("Mot de passe incorrect.");
  etat.tentatives.erase(identifiant);

  if (vraiBooleen(*compte, "premier_acces")) {
    if (nouveauSel.empty() || nouveauPin.empty() || nouveauMdp.empty())
      return reponseErreur(400,
                           "Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ "
                           "caractères) et votre nouveau PIN à 6 chiffres.");
  }
  auto jeton = nouveauJetonWifi();
  if (!jeton) return reponseErreur(500, "Création de session impossible : " + jeton.erreur());
  if (vraiBooleen(*compte, "premier_acces")) {
    (*compte)["sel_hex"] = nouveauSel;
    (*compte)["pin_hash_hex"] = nouveauPin;
    (*compte)["mot_de_passe_hash_hex"] = nouveauMdp;
    (*compte)["premier_acces"] = false;
    etat.comptes_modifies = true;
  }
  if (!codeInvite.empty()) {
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
  etat.sessions.push_back(s);
  sauverEtat(etat);
  return reponseJson(200, Json{{"ok", true},
                               {"token", s.token},
                               {"compte", comptePublic(*compte)},
                               {"structure", etat.structure},
                               {"revision", etat.revision}});
}

Reponse routeLogout(EtatServeurWifi& etat, const std::string& jeton) {
  revoquerSessions(etat, jeton, false);
  sauverEtat(etat);
  return reponseJson(200, Json{{"ok", true}});
}

}  // namespace korvel::lan
