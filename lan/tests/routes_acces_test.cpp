// Routes without a session: info, salt, rejoindre, login (with its guessing bound), logout.
#include <gtest/gtest.h>

#include "korvel/lan/routes.hpp"
#include "outils_test.hpp"

namespace korvel::lan {
namespace {

using test::etatExemple;
constexpr std::int64_t T = 1797292800000;

Json corpsDe(const Reponse& r) { return Json::parse(r.corps); }

class RoutesAcces : public ::testing::Test {
 protected:
  test::DossierDonnees dossier;  // state saves go to a temporary folder
  EtatServeurWifi etat = etatExemple(T);
};

TEST_F(RoutesAcces, InfoEtNomParDefaut) {
  Reponse r = routeInfo(etat);
  EXPECT_EQ(r.code, 200);
  EXPECT_EQ(r.typeMedia, "application/json; charset=utf-8");
  EXPECT_EQ(r.corps,
            R"({"app_nom":"KORVEL Pécule Pro","app_version":"1.0.1","mode_principal":true,"revision":2,)"
            R"("structure_nom":"Famille Diallo"})");
  EtatServeurWifi vide;
  EXPECT_EQ(corpsDe(routeInfo(vide))["structure_nom"], "Mon Entreprise");
  vide.structure = {{"nomOrganisme", 12}};
  EXPECT_EQ(corpsDe(routeInfo(vide))["structure_nom"], "Mon Entreprise");
}

TEST_F(RoutesAcces, Salt) {
  struct Cas {
    const char* requete;
    int code;
    const char* erreur;
  } cas[] = {
      {"identifiant=awa", 200, nullptr},
      {"x=1&identifiant=%20AWA%20", 200, nullptr},
      {"identifiant=AWA&identifiant=zzz", 200, nullptr},
      {"identifiant=zzz&identifiant=awa", 404,
       "Identifiant collaborateur introuvable sur l'appareil maître."},
      {"identifiant=BEN", 200, nullptr},
      {"identifiant=zoe", 403, "Ce compte a été révoqué par le Propriétaire."},
      {"", 404, "Identifiant collaborateur introuvable sur l'appareil maître."},
      {"identifiants=awa", 404, "Identifiant collaborateur introuvable sur l'appareil maître."},
  };
  for (const auto& c : cas) {
    Reponse r = routeSalt(etat, c.requete);
    EXPECT_EQ(r.code, c.code) << c.requete;
    if (c.erreur) {
      EXPECT_EQ(r.corps, Json({{"ok", false}, {"erreur", c.erreur}}).dump()) << c.requete;
    }
  }
  EXPECT_EQ(routeSalt(etat, "identifiant=awa").corps,
            R"({"a_mot_de_passe":false,"ok":true,"premier_acces":false,"sel_hex":"aa11"})");
  EXPECT_EQ(corpsDe(routeSalt(etat, "identifiant=ben"))["a_mot_de_passe"], true);
  EXPECT_EQ(corpsDe(routeSalt(etat, "identifiant=omar"))["premier_acces"], true);
}

TEST_F(RoutesAcces, RejoindreErreurs) {
  struct Cas {
    const char* code;
    int statut;
    const char* erreur;
  } cas[] = {
      {"NOPE", 404, "Code d'invitation introuvable sur l'appareil maître."},
      {"", 404, "Code d'invitation introuvable sur l'appareil maître."},
      {"INV-CONSO", 400, "Cette invitation a déjà été utilisée."},
      {"INV-ANNULEE", 400, "Cette invitation a été annulée."},
      {"INV-EXP", 400, "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire."},
  };
  for (const auto& c : cas) {
    Reponse r = routeRejoindre(etat, Json{{"code", c.code}}, T);
    EXPECT_EQ(r.code, c.statut) << c.code;
    EXPECT_EQ(corpsDe(r)["erreur"], c.erreur) << c.code;
  }
  EXPECT_EQ(etat.invitations[1]["statut"], "expiree");
  EXPECT_TRUE(etat.invitations_modifiees);
}

TEST_F(RoutesAcces, RejoindreReserveEtRepond) {
  Reponse r = routeRejoindre(etat, Json{{"code", "  INV-ACTIVE "}, {"device_label", "ignoré"}}, T);
  ASSERT_EQ(r.code, 200);
  EXPECT_EQ(r.corps, R"({"a_mot_de_passe":false,"identifiant":"awa","nom_complet":"Nom awa","ok":true,)"
                     R"("premier_acces":false,"role":"operateur","sel_hex":"aa11"})");
  EXPECT_EQ(etat.invitations[0]["statut"], "reservee");
  EXPECT_TRUE(etat.invitations_modifiees);
  // A reserved invitation passes again; only the expiry decides.
  EXPECT_EQ(routeRejoindre(etat, Json{{"code", "INV-ACTIVE"}}, T).code, 200);
}

TEST_F(RoutesAcces, RejoindreCompteAssocie) {
  etat.invitations.push_back({{"code", "PAR-ID"}, {"collaborateur_id", "c-inconnu"}, {"identifiant", "LEA"}});
  etat.invitations.push_back({{"code", "ORPHELINE"}, {"collaborateur_id", "x"}, {"identifiant", "x"}});
  etat.invitations.push_back({{"code", "REVOQUE"}, {"collaborateur_id", "c-zoe"}});
  etat.invitations.push_back({{"code", "ZERO"}, {"collaborateur_id", "c-awa"}, {"expire_le_ms", 0}});
  EXPECT_EQ(corpsDe(routeRejoindre(etat, Json{{"code", "PAR-ID"}}, T))["identifiant"], "lea");
  EXPECT_EQ(corpsDe(routeRejoindre(etat, Json{{"code", "ORPHELINE"}}, T))["erreur"],
            "Compte collaborateur associé introuvable.");
  Reponse r = routeRejoindre(etat, Json{{"code", "REVOQUE"}}, T);
  EXPECT_EQ(r.code, 403);
  EXPECT_EQ(corpsDe(r)["erreur"], "Ce compte collaborateur a été révoqué.");
  EXPECT_EQ(routeRejoindre(etat, Json{{"code", "ZERO"}}, T).code, 200);  // expire_le_ms 0: no expiry
}

TEST_F(RoutesAcces, LoginErreurs) {
  struct Cas {
    const char* nom;
    Json corps;
    int code;
    const char* erreur;
  } cas[] = {
      {"inconnu",
       {{"identifiant", "x"}, {"pin_hash_hex", "p"}},
       401,
       "Identifiant introuvable sur l'appareil maître."},
      {"révoqué",
       {{"identifiant", "zoe"}, {"pin_hash_hex", "pin-zoe"}},
       403,
       "Ce compte collaborateur a été révoqué par le Propriétaire."},
      {"PIN vide", {{"identifiant", "awa"}}, 401, "Code PIN incorrect."},
      {"PIN faux", {{"identifiant", "awa"}, {"pin_hash_hex", "x"}}, 401, "Code PIN incorrect."},
      {"PIN d'un autre type", {{"identifiant", "awa"}, {"pin_hash_hex", 5}}, 401, "Code PIN incorrect."},
      {"mot de passe absent",
       {{"identifiant", "ben"}, {"pin_hash_hex", "pin-ben"}},
       401,
       "Mot de passe incorrect."},
      {"premier accès sans nouveaux secrets",
       {{"identifiant", "omar"}, {"pin_hash_hex", "pin-omar"}},
       400,
       "Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ caractères) et votre "
       "nouveau "
       "PIN à 6 chiffres."},
  };
  for (const auto& c : cas) {
    Reponse r = routeLogin(etat, c.corps, T);
    EXPECT_EQ(r.code, c.code) << c.nom;
    EXPECT_EQ(corpsDe(r)["erreur"], c.erreur) << c.nom;
  }
  EXPECT_TRUE(etat.sessions.empty());
  EXPECT_FALSE(etat.comptes_modifies);
  EXPECT_EQ(etat.comptes[3]["premier_acces"], true);
}

TEST_F(RoutesAcces, LoginCreeUneSession) {
  Reponse r = routeLogin(etat,
                         Json{{"identifiant", "  BEN "},
                              {"pin_hash_hex", "pin-ben"},
                              {"mot_de_passe_hash_hex", "mdp-ben"},
                              {"device_label", std::string(100, 'x')}},
                         T);
  ASSERT_EQ(r.code, 200) << r.corps;
  Json j = corpsDe(r);
  EXPECT_EQ(j["token"].get<std::string>().size(), 64u);
  EXPECT_EQ(j["compte"]["id"], "c-ben");
  EXPECT_FALSE(j["compte"].contains("pin_hash_hex"));
  EXPECT_FALSE(j["compte"].contains("sel_hex"));
  EXPECT_FALSE(j["compte"].contains("mot_de_passe_hash_hex"));
  EXPECT_EQ(j["structure"]["nomOrganisme"], "Famille Diallo");
  EXPECT_EQ(j["revision"], 2);
  ASSERT_EQ(etat.sessions.size(), 1u);
  const SessionWifi& s = etat.sessions[0];
  EXPECT_EQ(s.identifiant, "Ben");
  EXPECT_EQ(s.role, "gestionnaire");
  EXPECT_EQ(s.device_label.size(), 80u);
  EXPECT_EQ(s.cree_le_ms, static_cast<std::uint64_t>(T));
  EXPECT_EQ(s.expire_le_ms, static_cast<std::uint64_t>(T + 86400000));
  // A second login makes a second session; the first stays.
  test::connecter(etat, "ben", T);
  EXPECT_EQ(etat.sessions.size(), 2u);
  EXPECT_FALSE(etat.sessions[0].revoquee);
  // No device label: the default one.
  test::connecter(etat, "awa", T);
  Reponse sansLabel =
      routeLogin(etat, Json{{"identifiant", "awa"}, {"pin_hash_hex", "pin-awa"}, {"device_label", 3}}, T);
  ASSERT_EQ(sansLabel.code, 200);
  EXPECT_EQ(etat.sessions.back().device_label, "Appareil collaborateur");
}

TEST_F(RoutesAcces, LoginPremierAccesPersonnalise) {
  Reponse r = routeLogin(etat,
                         Json{{"identifiant", "omar"},
                              {"pin_hash_hex", "pin-omar"},
                              {"nouveau_sel_hex", "s2"},
                              {"nouveau_pin_hash_hex", "p2"},
                              {"nouveau_mdp_hash_hex", "m2"}},
                         T);
  ASSERT_EQ(r.code, 200) << r.corps;
  EXPECT_EQ(corpsDe(r)["compte"]["premier_acces"], false);
  EXPECT_FALSE(corpsDe(r)["compte"].contains("pin_hash_hex"));
  EXPECT_EQ(etat.comptes[3]["pin_hash_hex"], "p2");
  EXPECT_EQ(etat.comptes[3]["sel_hex"], "s2");
  EXPECT_EQ(etat.comptes[3]["mot_de_passe_hash_hex"], "m2");
  EXPECT_TRUE(etat.comptes_modifies);
}

TEST_F(RoutesAcces, LoginConsommeLesInvitationsDuCode) {
  etat.invitations[1]["code"] = "INV-ACTIVE";  // an expired one with the same code
  ASSERT_EQ(
      routeLogin(
          etat, Json{{"identifiant", "awa"}, {"pin_hash_hex", "pin-awa"}, {"code_invite", " INV-ACTIVE "}}, T)
          .code,
      200);
  EXPECT_EQ(etat.invitations[0]["statut"], "consommee");
  EXPECT_EQ(etat.invitations[1]["statut"], "consommee");
  EXPECT_TRUE(etat.invitations_modifiees);
}

TEST_F(RoutesAcces, LoginBorneLesEssaisParIdentifiant) {
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(
        corpsDe(routeLogin(etat, Json{{"identifiant", "awa"}, {"pin_hash_hex", "faux"}}, T + i))["erreur"],
        "Code PIN incorrect.");
  // Blocked, even with the right PIN, for five minutes; another identifier is not affected.
  Reponse bloque = routeLogin(etat, Json{{"identifiant", "AWA"}, {"pin_hash_hex", "pin-awa"}}, T + 10);
  EXPECT_EQ(bloque.code, 403);
  EXPECT_EQ(corpsDe(bloque)["erreur"],
            "Trop de tentatives de connexion incorrectes pour cet identifiant. Réessayez dans 5 minutes.");
  EXPECT_EQ(routeLogin(etat, Json{{"identifiant", "lea"}, {"pin_hash_hex", "pin-lea"}}, T + 10).code, 200);
  // After the block, one more wrong guess blocks again at once.
  EXPECT_EQ(routeLogin(etat, Json{{"identifiant", "awa"}, {"pin_hash_hex", "faux"}}, T + 4 + 300000).code,
            401);
  EXPECT_EQ(routeLogin(etat, Json{{"identifiant", "awa"}, {"pin_hash_hex", "pin-awa"}}, T + 5 + 300000).code,
            403);
  // A right PIN after the block succeeds and clears the count.
  EXPECT_EQ(routeLogin(etat, Json{{"identifiant", "awa"}, {"pin_hash_hex", "pin-awa"}}, T + 4 + 600000).code,
            200);
  EXPECT_EQ(routeLogin(etat, Json{{"identifiant", "awa"}, {"pin_hash_hex", "faux"}}, T + 700000).code, 401);
  EXPECT_EQ(routeLogin(etat, Json{{"identifiant", "awa"}, {"pin_hash_hex", "pin-awa"}}, T + 700001).code,
            200);
}

TEST_F(RoutesAcces, LogoutRevoqueSansValider) {
  const std::string jeton = test::connecter(etat, "awa", T);
  EXPECT_EQ(routeLogout(etat, "").corps, R"({"ok":true})");
  EXPECT_EQ(routeLogout(etat, "inconnu").corps, R"({"ok":true})");
  EXPECT_FALSE(etat.sessions[0].revoquee);
  EXPECT_EQ(routeLogout(etat, jeton).code, 200);
  EXPECT_TRUE(etat.sessions[0].revoquee);
  // The digest alone does not log a device out (only the owner's command accepts it).
  const std::string autre = test::connecter(etat, "awa", T);
  routeLogout(etat, etat.sessions[1].jeton_sha256);
  EXPECT_FALSE(etat.sessions[1].revoquee);
}

}  // namespace
}  // namespace korvel::lan
