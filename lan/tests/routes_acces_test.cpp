// Routes without a session: info, salt, rejoindre, login (with its guessing bound), logout.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "korvel/lan/fichier_etat.hpp"
#include "korvel/lan/routes.hpp"
#include "outils_test.hpp"

namespace korvel::lan {
namespace {

using test::etatExemple;
// The "now" of these tests, in milliseconds. The routes that depend on time take it as an
// argument, so limits and expiries are tested to the millisecond without waiting.
constexpr std::int64_t T = 1797292800000;

Json corpsDe(const Reponse& r) { return Json::parse(r.corps); }

// GoogleTest builds a new fixture for each test, so sessions, failure counts and invitation limits
// start afresh and tests cannot influence one another.
class RoutesAcces : public ::testing::Test {
 protected:
  // Declared before `etat` on purpose: members are built in order and destroyed in reverse, so the
  // data folder is in place before the state exists and outlives it.
  test::DossierDonnees dossier;  // state saves go to a temporary folder
  EtatServeurWifi etat = etatExemple(T);
};

TEST_F(RoutesAcces, InfoEtNomParDefaut) {
  Reponse r = routeInfo(etat);
  EXPECT_EQ(r.code, 200);
  EXPECT_EQ(r.typeMedia, "application/json; charset=utf-8");
  // Compared as raw text, which also fixes the key order and shows that nothing else is given to a
  // caller without a session.
  EXPECT_EQ(r.corps,
            R"({"app_nom":"KORVEL Pécule Pro","app_version":"1.0.1","mode_principal":true,"revision":2,)"
            R"("structure_nom":"Famille Diallo"})");
  EtatServeurWifi vide;
  EXPECT_EQ(corpsDe(routeInfo(vide))["structure_nom"], "Mon Entreprise");
  // A name of the wrong type is treated like a missing one instead of failing the route.
  vide.structure = {{"nomOrganisme", 12}};
  EXPECT_EQ(corpsDe(routeInfo(vide))["structure_nom"], "Mon Entreprise");
}

// The query arrives raw and the route decodes it: "%20AWA%20" becomes " AWA ", is trimmed and
// matched without regard to case. When the parameter is repeated the first one decides, which is
// why "zzz" then "awa" gives 404 and the reverse order 200. The parameter name must match whole.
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
  // The whole body is compared, so a PIN hash added to this answer by mistake would fail the test.
  EXPECT_EQ(routeSalt(etat, "identifiant=awa").corps,
            R"({"a_mot_de_passe":false,"ok":true,"premier_acces":false,"sel_hex":"aa11"})");
  EXPECT_EQ(corpsDe(routeSalt(etat, "identifiant=ben"))["a_mot_de_passe"], true);
  EXPECT_EQ(corpsDe(routeSalt(etat, "identifiant=omar"))["premier_acces"], true);
}

// Unknown codes give 404, known but unusable ones 400 with their own reason. The empty code takes
// the same path as an unknown one.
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
  // Refusing an expired code also writes its new status into the state, and the flag below records
  // that the invitations changed.
  EXPECT_EQ(etat.invitations[1]["statut"], "expiree");
  EXPECT_TRUE(etat.invitations_modifiees);
}

// The code is trimmed before the lookup. A successful join only reserves the invitation, opening
// no session; it becomes "consommee" at login.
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
  // The account is looked up by `collaborateur_id` first, then by `identifiant` without regard to
  // case, so an unknown id with "LEA" still finds "lea". The invitations added here have no
  // `statut`, and three of them no expiry either, which does not block them.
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

// No identifier gets more than three wrong PINs here, fewer than the five that start a delay, so
// each case reaches its own message. Adding failures for "awa" could turn the later ones into 403.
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
  // A refused login must leave nothing behind. For "omar" (index 3) the PIN was right, yet the
  // account still waits for its first access because the new secrets were missing.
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
  // The account in the answer is a copy for the device: the PIN hash, salt and password hash must
  // stay on the server.
  EXPECT_FALSE(j["compte"].contains("pin_hash_hex"));
  EXPECT_FALSE(j["compte"].contains("sel_hex"));
  EXPECT_FALSE(j["compte"].contains("mot_de_passe_hash_hex"));
  EXPECT_EQ(j["structure"]["nomOrganisme"], "Famille Diallo");
  EXPECT_EQ(j["revision"], 2);
  ASSERT_EQ(etat.sessions.size(), 1u);
  const SessionWifi& s = etat.sessions[0];
  // The session takes the spelling stored in the account, not the "  BEN " that was typed.
  EXPECT_EQ(s.identifiant, "Ben");
  EXPECT_EQ(s.role, "gestionnaire");
  // The label comes from the device, so it is cut: 100 characters sent, 80 kept.
  EXPECT_EQ(s.device_label.size(), 80u);
  EXPECT_EQ(s.cree_le_ms, static_cast<std::uint64_t>(T));
  // A session lasts 24 hours: 24 x 60 x 60 x 1000 = 86400000 ms.
  EXPECT_EQ(s.expire_le_ms, static_cast<std::uint64_t>(T + 86400000));
  // A second login makes a second session; the first stays.
  test::connecter(etat, "ben", T);
  EXPECT_EQ(etat.sessions.size(), 2u);
  EXPECT_FALSE(etat.sessions[0].revoquee);
  // No device label: the default one.
  test::connecter(etat, "awa", T);
  // A label that is not a string is handled like a missing one, and the login still succeeds.
  Reponse sansLabel =
      routeLogin(etat, Json{{"identifiant", "awa"}, {"pin_hash_hex", "pin-awa"}, {"device_label", 3}}, T);
  ASSERT_EQ(sansLabel.code, 200);
  EXPECT_EQ(etat.sessions.back().device_label, "Appareil collaborateur");
}

// The provisional PIN proves who is logging in, and the new salt, PIN hash and password hash
// replace the old ones in that same call. The answer already shows `premier_acces` false, so it is
// built after the account is updated.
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
  // Consumption goes by code, not by the first match or by status: both entries sharing the code
  // end as "consommee", even the expired one.
  EXPECT_EQ(etat.invitations[0]["statut"], "consommee");
  EXPECT_EQ(etat.invitations[1]["statut"], "consommee");
  EXPECT_TRUE(etat.invitations_modifiees);
}

constexpr std::uint32_t kTelephoneAwa = 0xC0A8010A;  // 192.168.1.10
constexpr std::uint32_t kIntrus = 0xC0A80163;        // 192.168.1.99

// One login attempt with its source address and moment, so a test can play several devices over
// minutes or hours. The address is in host byte order, like the constants above.
Reponse essai(EtatServeurWifi& etat, const char* pin, std::uint32_t source, std::int64_t quand,
              const char* identifiant = "awa") {
  return routeLogin(etat, Json{{"identifiant", identifiant}, {"pin_hash_hex", pin}}, quand, source);
}

// Failures are counted per pair of identifier and address. The five failures fall at T to T + 4,
// so the first delay runs from T + 4 and ends at T + 30004. Refused attempts neither lengthen it
// nor count as failures.
TEST_F(RoutesAcces, LoginBorneLesEssaisParIdentifiantEtAdresse) {
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(corpsDe(essai(etat, "faux", kIntrus, T + i))["erreur"], "Code PIN incorrect.") << i;
  // The guessing address is held back, even with the right PIN; the real phone is not.
  Reponse bloque = essai(etat, "pin-awa", kIntrus, T + 10);
  EXPECT_EQ(bloque.code, 403);
  // 29994 ms remain at T + 10, and the message rounds that up to a whole minute.
  EXPECT_EQ(corpsDe(bloque)["erreur"],
            "Trop de tentatives de connexion incorrectes pour cet identifiant. Réessayez dans 1 minute.");
  // This success clears only the phone's own count; the guessing address is still held in the
  // cases below.
  EXPECT_EQ(essai(etat, "pin-awa", kTelephoneAwa, T + 10).code, 200);
  // The delay grows: 30 s after the 5th failure, 60 s after the 6th, 120 s after the 7th.
  struct Cas {
    // Each hold runs from the failure that caused it: the 6th at T + 30004 holds until T + 90004,
    // the 7th there until T + 210004. After the success at that moment, one more failure starts no
    // hold, so the right PIN passes 1 ms later.
    std::int64_t quand;
    const char* pin;
    int code;
  } suite[] = {
      {T + 4 + 29999, "faux", 403},  // still within 30 s: refused without being checked
      {T + 4 + 30000, "faux", 401},  // 6th failure: 60 s
      {T + 30004 + 59999, "pin-awa", 403},
      {T + 30004 + 60000, "faux", 401},  // 7th: 120 s
      {T + 90004 + 119999, "faux", 403},
      {T + 90004 + 120000, "pin-awa", 200},  // a success clears the count for that address
      {T + 210005, "faux", 401},
      {T + 210006, "pin-awa", 200},
  };
  for (const auto& c : suite) EXPECT_EQ(essai(etat, c.pin, kIntrus, c.quand).code, c.code) << c.quand - T;
  // Another identifier is never affected.
  EXPECT_EQ(essai(etat, "pin-lea", kIntrus, T + 11, "lea").code, 200);
}

TEST_F(RoutesAcces, PlafondParIdentifiantEpargneLesAdressesConnues) {
  // The real phone has logged in before; then guesses come from many addresses, 4 each (never blocked
  // per address), until the identifier's ceiling of 100 failures per hour.
  ASSERT_EQ(essai(etat, "pin-awa", kTelephoneAwa, T).code, 200);
  int verifies = 0;
  // 40 addresses with 4 guesses each make 160 attempts. The first 25 addresses use up the ceiling
  // of 100, and the other 60 attempts are refused without a check, so they do not answer 401.
  for (std::uint32_t a = 0; a < 40; ++a)
    for (int i = 0; i < 4; ++i)
      if (essai(etat, "faux", 0x0A000000 + a, T + 1 + a * 4 + i).code == 401) ++verifies;
  EXPECT_EQ(verifies, 100);
  EXPECT_EQ(essai(etat, "pin-awa", 0x0A0000FF, T + 1000).code, 403);         // unknown address: held back
  EXPECT_EQ(essai(etat, "pin-awa", kTelephoneAwa, T + 1000).code, 200);      // known phone: goes through
  // One hour (3600000 ms) after the first failure, which was at T + 1.
  EXPECT_EQ(essai(etat, "pin-awa", 0x0A0000FF, T + 1 + 3600000).code, 200);  // next window
}

TEST_F(RoutesAcces, LimiteDesCodesDInvitationParAdresse) {
  // Five attempts at once, then one every 6 s, per address; another address has its own.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(routeRejoindreLimitee(etat, Json{{"code", "X" + std::to_string(i)}}, T, kIntrus).code, 404)
        << i;
  // A valid code on purpose: the limit is applied before the lookup, so an address that has used
  // its attempts learns nothing about the code.
  Reponse refus = routeRejoindreLimitee(etat, Json{{"code", "INV-ACTIVE"}}, T, kIntrus);
  EXPECT_EQ(refus.code, 429);
  EXPECT_EQ(corpsDe(refus)["erreur"], "Trop d'essais de code d'invitation. Réessayez dans 6 secondes.");
  EXPECT_EQ(etat.invitations[0]["statut"], "active");  // the code was not even looked at
  EXPECT_EQ(routeRejoindreLimitee(etat, Json{{"code", "INV-ACTIVE"}}, T, kTelephoneAwa).code, 200);
  EXPECT_EQ(routeRejoindreLimitee(etat, Json{{"code", "Y"}}, T + 5999, kIntrus).code, 429);
  // Exactly one attempt has come back after 6000 ms, and this call spends it, hence the refusal 1
  // ms later. The refusals at T and T + 5999 did not push that moment back.
  EXPECT_EQ(routeRejoindreLimitee(etat, Json{{"code", "Y"}}, T + 6000, kIntrus).code, 404);
  EXPECT_EQ(routeRejoindreLimitee(etat, Json{{"code", "Y"}}, T + 6001, kIntrus).code, 429);
}

TEST_F(RoutesAcces, EchecsDInvitationBornesToutesAdressesConfondues) {
  // 60 failed codes at once from 12 addresses, then one per second whatever the number of addresses.
  int essais = 0;
  for (std::uint32_t a = 0; a < 30; ++a)
    for (int i = 0; i < 5; ++i)
      if (routeRejoindreLimitee(etat, Json{{"code", "Z"}}, T, 0x0A000000 + a).code == 404) ++essais;
  // 30 addresses with 5 tries each make 150 calls, all within the limit per address. The first 12
  // use the shared 60 (12 x 5); the rest are refused.
  EXPECT_EQ(essais, 60);
  // New addresses here and below, so their own limit cannot interfere: one failure is allowed
  // again after 1000 ms, and the next call finds the shared allowance empty.
  EXPECT_EQ(routeRejoindreLimitee(etat, Json{{"code", "Z"}}, T + 1000, 0x0B000001).code, 404);
  EXPECT_EQ(routeRejoindreLimitee(etat, Json{{"code", "Z"}}, T + 1001, 0x0B000002).code, 429);
}

TEST_F(RoutesAcces, SessionsBorneesParCompteEtEleguees) {
  // 6 000 logins of one account keep 10 live sessions and 64 ended ones; the oldest live one ends first.
  test::SansDossierDonnees sansFichier;  // the file's size is not the point here
  std::vector<std::string> jetons;
  for (int i = 0; i < 6000; ++i) jetons.push_back(test::connecter(etat, "awa", T + i));
  // Ended sessions are kept for a while so their devices can be told why, but both groups are
  // bounded: 10 + 64 = 74 entries remain out of 6000.
  EXPECT_EQ(etat.sessions.size(), kSessionsParCompte + kSessionsMortesMax);
  std::size_t actives = 0;
  for (const auto& s : etat.sessions) actives += sessionActive(s, T + 6000);
  EXPECT_EQ(actives, kSessionsParCompte);
  EXPECT_EQ(routeSnapshot(etat, jetons.back(), T + 6000).code, 200);
  // The live tokens are the last ten, 5990 to 5999, so 5989 is the one ended most recently. Token
  // 0 has left the list of ended sessions, and with it the reason.
  EXPECT_EQ(corpsDe(routeSnapshot(etat, jetons[6000 - 11], T + 6000))["erreur"],
            "Session révoquée par le Propriétaire.");  // ended recently: its reason is still known
  EXPECT_EQ(corpsDe(routeSnapshot(etat, jetons[0], T + 6000))["erreur"], "Session inconnue ou expirée.");
}

TEST_F(RoutesAcces, LogoutRevoqueSansValider) {
  const std::string jeton = test::connecter(etat, "awa", T);
  // A mark after the saved text: a save rewrites the file whole and drops it.
  const std::string fichier = *fichierEtatWifi(etat.identifiant_paquet);
  // The temporary stream is closed at the end of the statement, so the mark is on disk before the
  // next route call.
  auto marquer = [&] { std::ofstream(fichier, std::ios::app) << " marque"; };
  auto marque = [&] {
    std::ifstream in(fichier);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string texte((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return texte.ends_with(" marque");
  };
  marquer();
  EXPECT_EQ(routeLogout(etat, "").corps, R"({"ok":true})");
  EXPECT_EQ(routeLogout(etat, "inconnu").corps, R"({"ok":true})");
  EXPECT_FALSE(etat.sessions[0].revoquee);
  EXPECT_TRUE(marque()) << "a logout that ends no session rewrote the state file";
  EXPECT_EQ(routeLogout(etat, jeton).code, 200);
  EXPECT_TRUE(etat.sessions[0].revoquee);
  EXPECT_FALSE(marque()) << "the ended session was not saved";
  // The save just checked removed the mark, so it is put back before testing that a repeated
  // logout writes nothing.
  marquer();
  EXPECT_EQ(routeLogout(etat, jeton).corps, R"({"ok":true})");  // ended already
  EXPECT_TRUE(marque());
  // The digest alone does not log a device out (only the owner's command accepts it).
  const std::string autre = test::connecter(etat, "awa", T);
  // The first session is ended but still listed, so the new one is at index 1. Its stored digest
  // is sent where a token is expected, and the session must survive.
  routeLogout(etat, etat.sessions[1].jeton_sha256);
  EXPECT_FALSE(etat.sessions[1].revoquee);
}

}  // namespace
}  // namespace korvel::lan
