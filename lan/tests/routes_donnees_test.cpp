// Routes with a session: verifierSessionWifi's order of checks and its exact limits, snapshot, mutate.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "korvel/api_wifi.hpp"
#include "korvel/lan/commandes_wifi.hpp"
#include "korvel/lan/routes.hpp"
#include "korvel/lan/sessions.hpp"
#include "outils_test.hpp"

namespace korvel::lan {
namespace {

// Midnight UTC on 2026-12-15, which is why modifie_le and deleted_at are expected to read
// "2026-12-15T00:00:00.000Z".
constexpr std::int64_t T = 1797292800000;

// A response may come in two parts, corps and an optional suite that is null when unused. Parsing
// corps alone would break on a split answer, so corpsDe goes through here.
std::string corpsEntier(const Reponse& r) { return r.corps + (r.suite ? *r.suite : std::string()); }
Json corpsDe(const Reponse& r) { return Json::parse(corpsEntier(r)); }

// Members are initialised from top to bottom: the folder, then the state, then the logins that
// need both. The logins put awa, ben and lea at indices 0, 1 and 2 of etat.sessions, and several
// tests reach into the list by these numbers, so their order matters.
class RoutesDonnees : public ::testing::Test {
 protected:
  test::DossierDonnees dossier;
  EtatServeurWifi etat = test::etatExemple(T);
  std::string awa = test::connecter(etat, "awa", T);  // operateur
  std::string ben = test::connecter(etat, "ben", T);  // gestionnaire
  std::string lea = test::connecter(etat, "lea", T);  // lecteur

  // The default time is that of the logins, so the session is not idle. A test that jumps more
  // than five minutes ahead has to log in again first.
  Reponse muter(const std::string& jeton, Json corps, std::int64_t quand = T) {
    return routeMutate(etat, jeton, corps, quand);
  }
  // base_version and force belong beside record, so callers add them to the returned object and
  // not to the record.
  static Json upsert(const std::string& op, Json record) {
    return Json{{"type", "upsert"},
                {"table", "budget_depenses_perso"},
                {"op_uuid", op},
                {"record", std::move(record)}};
  }
};

TEST_F(RoutesDonnees, InactiviteExactement300000Et300001) {
  EXPECT_EQ(routeSnapshot(etat, awa, T + 300000).code, 200);  // idle 300000: accepted, activity renewed
  // The call before moved the last activity to T + 300000, so the limit is now T + 600000 and this
  // call, at T + 600001, is 1 ms late. Refusing also revokes the session, and since revocation is
  // looked at before idleness, the same call repeated gets the other message.
  Reponse r = routeSnapshot(etat, awa, T + 300000 + 300001);
  EXPECT_EQ(r.code, 401);
  EXPECT_EQ(corpsDe(r)["erreur"], "Session expirée après 5 minutes d'inactivité.");
  EXPECT_TRUE(etat.sessions[0].revoquee);
  EXPECT_EQ(corpsDe(routeSnapshot(etat, awa, T + 300000 + 300001))["erreur"],
            "Session révoquée par le Propriétaire.");
}

TEST_F(RoutesDonnees, DureeMaximaleEgaleAcceptéeDepasseeRefusee) {
  // Keep the session active every 5 minutes up to its end.
  std::int64_t t = T;
  // Steps of exactly 300000 ms, the longest idle time accepted: 287 calls, the last at T +
  // 86100000, lead to the one at T + 86400000. The refusal 1 ms after that can then be due to the
  // total duration and not to idleness.
  while (t + 300000 < T + 86400000) {
    t += 300000;
    ASSERT_EQ(routeSnapshot(etat, ben, t).code, 200);
  }
  EXPECT_EQ(routeSnapshot(etat, ben, T + 86400000).code, 200);  // now == expire_le_ms: accepted
  Reponse r = routeSnapshot(etat, ben, T + 86400001);
  EXPECT_EQ(r.code, 401);
  EXPECT_EQ(corpsDe(r)["erreur"], "Session expirée (durée maximale de 24 heures atteinte).");
}

TEST_F(RoutesDonnees, OrdreDesControles) {
  struct Cas {
    const char* nom;
    std::string jeton;
    const char* erreur;
  } cas[] = {
      {"jeton vide", "", "Jeton de session manquant."},
      {"jeton inconnu", std::string(64, 'a'), "Session inconnue ou expirée."},
  };
  for (const auto& c : cas) {
    Reponse r = routeSnapshot(etat, c.jeton, T);
    EXPECT_EQ(r.code, 401) << c.nom;
    EXPECT_EQ(corpsDe(r)["erreur"], c.erreur) << c.nom;
  }
  // Account gone: refused, session left as it was.
  etat.comptes.erase(0);
  EXPECT_EQ(corpsDe(routeSnapshot(etat, awa, T))["erreur"], "Compte collaborateur introuvable.");
  EXPECT_FALSE(etat.sessions[0].revoquee);
  // Account deactivated: refused and revoked.
  etat.comptes[0]["actif"] = "oui";  // ben: not the boolean true
  // Erasing awa moved ben to index 0 of comptes, while the sessions keep their places: his is
  // still at index 1.
  EXPECT_EQ(corpsDe(routeSnapshot(etat, ben, T))["erreur"], "Ce compte a été révoqué par le Propriétaire.");
  EXPECT_TRUE(etat.sessions[1].revoquee);
}

TEST_F(RoutesDonnees, Snapshot) {
  // Has to come before the first routeSnapshot: the serialisation is kept by revision, and a
  // direct push leaves the revision as it is, so a later one could go unnoticed.
  etat.tombstones.push_back({{"table", "epargne_reserves_perso"}, {"id", "z"}});
  Reponse r = routeSnapshot(etat, awa, T);
  ASSERT_EQ(r.code, 200);
  Json j = corpsDe(r);
  EXPECT_EQ(j["compte"]["identifiant"], "awa");
  EXPECT_FALSE(j["compte"].contains("pin_hash_hex"));
  EXPECT_EQ(j["tables"]["budget_depenses_perso"][0]["id"], "r1");
  EXPECT_EQ(j["tombstones"].size(), 1u);
  EXPECT_EQ(j["revision"], etat.revision);
  // j.dump() sorts the keys and adds no spaces, so equality shows that the joined parts form one
  // text in that same form.
  EXPECT_EQ(corpsEntier(r), j.dump());  // keys in ascending byte order, compact
  // Served again from the serialisation kept for this revision, and rebuilt after a change.
  EXPECT_EQ(corpsEntier(routeSnapshot(etat, ben, T)), corpsEntier(routeSnapshot(etat, ben, T)));
  routeMutate(etat, ben,
              {{"type", "upsert"},
               {"table", "budget_depenses_perso"},
               {"op_uuid", "s1"},
               {"record", {{"id", "neuf"}}}},
              T);
  Json apres = corpsDe(routeSnapshot(etat, awa, T));
  EXPECT_EQ(apres["tables"]["budget_depenses_perso"].size(), 2u);
  EXPECT_EQ(apres["revision"], etat.revision);
}

// The role is checked first, then table and op_uuid, then the type and what it requires: lea is
// told about her role though "zzz" is no known type. Rows with the table "t" are refused for other
// reasons although it is not a module table, so the name is checked after those.
TEST_F(RoutesDonnees, MutateRefus) {
  struct Cas {
    const char* nom;
    std::string* jeton;
    Json corps;
    int code;
    const char* erreur;
  } cas[] = {
      {"lecteur, même type inconnu",
       &lea,
       {{"type", "zzz"}},
       403,
       "Rôle Lecteur : accès strictement en lecture seule."},
      {"opérateur supprime",
       &awa,
       {{"type", "delete"}, {"table", "budget_depenses_perso"}, {"op_uuid", "o"}, {"id", "r1"}},
       403,
       "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire."},
      {"table vide",
       &ben,
       {{"type", "upsert"}, {"op_uuid", "o"}},
       400,
       "Paramètres de mutation incomplets (table/op_uuid)."},
      {"op_uuid d'un autre type",
       &ben,
       {{"type", "upsert"}, {"table", "t"}, {"op_uuid", 7}},
       400,
       "Paramètres de mutation incomplets (table/op_uuid)."},
      {"type inconnu",
       &ben,
       {{"type", "patch"}, {"table", "t"}, {"op_uuid", "o"}},
       400,
       "Type de mutation inconnu."},
      {"id à supprimer manquant",
       &ben,
       {{"type", "delete"}, {"table", "t"}, {"op_uuid", "o"}},
       400,
       "Identifiant à supprimer manquant."},
      {"record manquant",
       &ben,
       {{"type", "upsert"}, {"table", "t"}, {"op_uuid", "o"}, {"record", "x"}},
       400,
       "Enregistrement manquant."},
      {"id d'enregistrement manquant", &ben, upsert("o", {{"id", 4}}), 400,
       "Identifiant d'enregistrement manquant."},
  };
  const std::uint64_t revision = etat.revision;
  for (const auto& c : cas) {
    Reponse r = muter(*c.jeton, c.corps);
    EXPECT_EQ(r.code, c.code) << c.nom;
    EXPECT_EQ(corpsDe(r)["erreur"], c.erreur) << c.nom;
  }
  // A refused op_uuid must not be remembered, or the same request once corrected would be taken
  // for a replay. Several rows reuse "o" and depend on this.
  EXPECT_EQ(etat.revision, revision);
  EXPECT_TRUE(etat.mutations.empty());
  EXPECT_TRUE(etat.applied_op_uuids.empty());
}

TEST_F(RoutesDonnees, UpsertVersionsConflitsEtForce) {
  // No base: overwrites, existing version + 1, creation date kept. A device's record is never an
  // example nor a training record, whatever it says: stored, answered and handed to the owner so.
  Reponse r = muter(
      awa, upsert("op-1",
                  {{"id", "r1"}, {"libelle", "Loyer mai"}, {"est_exemple", true}, {"est_formation", true}}));
  ASSERT_EQ(r.code, 200) << r.corps;
  Json j = corpsDe(r);
  EXPECT_EQ(j["record"]["version_enregistrement"], 4);
  EXPECT_EQ(j["record"]["cree_le"], "2026-01-01T00:00:00.000Z");
  EXPECT_EQ(j["record"]["modifie_le"], "2026-12-15T00:00:00.000Z");
  EXPECT_EQ(j["record"]["op_uuid"], "op-1");
  for (const Json* enregistre :
       {&j["record"], &etat.tables["budget_depenses_perso"][0], &etat.mutations.back()["record"]}) {
    EXPECT_EQ((*enregistre)["est_exemple"], false) << *enregistre;
    EXPECT_EQ((*enregistre)["est_formation"], false) << *enregistre;
  }
  EXPECT_EQ(j["revision"], etat.revision);
  // Base equal to the version: accepted.
  Json avecBase = upsert("op-2", {{"id", "r1"}});
  avecBase["base_version"] = 4;
  EXPECT_EQ(corpsDe(muter(ben, avecBase))["record"]["version_enregistrement"], 5);
  // Smaller base: 409 with the current record; nothing changes.
  const std::uint64_t revision = etat.revision;
  Json ancien = upsert("op-3", {{"id", "r1"}, {"libelle", "ancien"}});
  ancien["base_version"] = 2;
  Reponse conflit = muter(ben, ancien);
  EXPECT_EQ(conflit.code, 409);
  Json c = corpsDe(conflit);
  EXPECT_EQ(c["conflit"], true);
  EXPECT_EQ(c["ok"], false);
  EXPECT_EQ(c["erreur"], "Conflit de version : cette fiche a été modifiée ailleurs.");
  EXPECT_EQ(c["current"]["version_enregistrement"], 5);
  EXPECT_EQ(c["revision"], revision);
  EXPECT_EQ(etat.revision, revision);
  // Force: accepted, version + 1.
  ancien["force"] = true;
  EXPECT_EQ(corpsDe(muter(ben, ancien))["record"]["version_enregistrement"], 6);
  // A base beyond the stored version does not set it: stored + 1, so 2^64 - 1 cannot pin the record.
  Json plusGrand = upsert("op-4", {{"id", "r1"}});
  plusGrand["base_version"] = 10;
  EXPECT_EQ(corpsDe(muter(ben, plusGrand))["record"]["version_enregistrement"], 7);
  Json maximal = upsert("op-5", {{"id", "r1"}});
  maximal["base_version"] = UINT64_MAX;
  EXPECT_EQ(corpsDe(muter(ben, maximal))["record"]["version_enregistrement"], 8);
  EXPECT_EQ(corpsDe(muter(ben, upsert("op-6", {{"id", "r1"}})))["record"]["version_enregistrement"], 9);
  EXPECT_EQ(etat.tables["budget_depenses_perso"].size(), 1u);
}

TEST_F(RoutesDonnees, IdempotenceParOpUuid) {
  ASSERT_EQ(muter(awa, upsert("op-1", {{"id", "n1"}})).code, 200);
  const Json tables = etat.tables;
  const std::uint64_t revision = etat.revision;
  // The op_uuid alone decides: the new libelle is dropped without an error, and the answer gives
  // the current revision and no record.
  Reponse r = muter(awa, upsert("op-1", {{"id", "n1"}, {"libelle", "autre"}}));
  EXPECT_EQ(r.corps, Json({{"idempotent", true}, {"ok", true}, {"revision", revision}}).dump());
  EXPECT_EQ(etat.tables, tables);
  EXPECT_EQ(etat.revision, revision);
  EXPECT_EQ(etat.mutations.size(), 1u);
}

TEST_F(RoutesDonnees, TableAbsenteCreeeEtSuppressionAvecTombstone) {
  Json nouveau = upsert("op-1", {{"id", "x1"}});
  nouveau["table"] = "dettes_creances_perso";
  Reponse r = muter(awa, nouveau);
  EXPECT_EQ(corpsDe(r)["record"]["version_enregistrement"], 1);
  EXPECT_EQ(etat.tables["dettes_creances_perso"].size(), 1u);
  // Deletion in an absent table: no table created, tombstone and pending change recorded.
  Reponse d = muter(
      ben, {{"type", "delete"}, {"table", "credits_remboursements_perso"}, {"op_uuid", "op-2"}, {"id", "q"}});
  EXPECT_EQ(d.corps, Json({{"ok", true}, {"revision", etat.revision}}).dump());
  // contains is needed here, since operator[] on a non-const Json would itself create the missing
  // key.
  EXPECT_FALSE(etat.tables.contains("credits_remboursements_perso"));
  ASSERT_EQ(etat.tombstones.size(), 1u);
  EXPECT_EQ(etat.tombstones[0]["deleted_by"], "Ben");
  EXPECT_EQ(etat.tombstones[0]["deleted_at"], "2026-12-15T00:00:00.000Z");
  EXPECT_EQ(etat.mutations.back(), Json({{"op_uuid", "op-2"},
                                         {"type", "delete"},
                                         {"table", "credits_remboursements_perso"},
                                         {"id", "q"},
                                         {"utilisateur", "Ben"}}));
  // A second deletion of the same id replaces the tombstone; a save of that id removes it.
  muter(ben,
        {{"type", "delete"}, {"table", "credits_remboursements_perso"}, {"op_uuid", "op-3"}, {"id", "q"}},
        T + 5);
  // There is one tombstone per table and id: op-3 leaves a single entry with the later time, T +
  // 5, hence ".005Z".
  ASSERT_EQ(etat.tombstones.size(), 1u);
  EXPECT_EQ(etat.tombstones[0]["deleted_at"], "2026-12-15T00:00:00.005Z");
  Json revient = upsert("op-4", {{"id", "q"}});
  revient["table"] = "credits_remboursements_perso";
  muter(ben, revient);
  EXPECT_TRUE(etat.tombstones.empty());
  // Deleting r1 removes it from its table.
  muter(ben, {{"type", "delete"}, {"table", "budget_depenses_perso"}, {"op_uuid", "op-5"}, {"id", "r1"}});
  EXPECT_TRUE(etat.tables["budget_depenses_perso"].empty());
  // Each accepted change adds an entry, op-1 to op-5 in order, and those about the same id "q" are
  // not merged. Index 0 is therefore awa's.
  EXPECT_EQ(etat.mutations.size(), 5u);
  EXPECT_EQ(etat.mutations[0]["utilisateur"], "awa");
  EXPECT_EQ(etat.mutations[0]["type"], "upsert");
}

TEST_F(RoutesDonnees, OpUuidsGardesSeptJoursPasParNombre) {
  test::SansDossierDonnees sansFichier;  // 1200 saves of a growing file would only slow the case down
  ASSERT_EQ(
      muter(ben,
            {{"type", "delete"}, {"table", "budget_depenses_perso"}, {"op_uuid", "del-r1"}, {"id", "r1"}})
          .code,
      200);
  for (int i = 0; i < 1200; ++i)
    ASSERT_EQ(
        muter(ben, upsert("op-" + std::to_string(i), {{"id", "n" + std::to_string(i % 7)}}), T + i).code,
        200);
  muter(ben, upsert("recree", {{"id", "r1"}}), T + 2000);
  // Replayed after 1 200 other changes and six days: still recognised, the record created since stays.
  ben = test::connecter(etat, "ben", T + 6 * 86400000LL);
  // r1 was deleted at T and created again at T + 2000. If del-r1 were not recognised, this replay
  // would delete the new r1 and leave 7 rows, not 8.
  Reponse rejeu = muter(
      ben, {{"type", "delete"}, {"table", "budget_depenses_perso"}, {"op_uuid", "del-r1"}, {"id", "r1"}},
      T + 6 * 86400000LL);
  EXPECT_TRUE(corpsDe(rejeu).contains("idempotent"));
  EXPECT_EQ(etat.tables["budget_depenses_perso"].size(), 8u);  // r1 and n0…n6
  // Past seven days an identifier is forgotten.
  ben = test::connecter(etat, "ben", T + 7 * 86400000LL + 2001);
  EXPECT_FALSE(
      corpsDe(muter(ben, upsert("op-0", {{"id", "n0"}}), T + 7 * 86400000LL + 2001)).contains("idempotent"));
  // Even "recree", the youngest at T + 2000, is one millisecond past seven days by now, which
  // leaves just the op-0 sent again.
  EXPECT_EQ(etat.applied_op_uuids.size(), 1u);
  // And the list has a ceiling however fast changes come.
  for (std::size_t i = 0; i < kOpUuidsMax + 5; ++i) {
    // The two lists go in step, entry i of one giving the time of entry i of the other, so an
    // addition to one needs its twin.
    etat.applied_op_uuids.push_back("x" + std::to_string(i));
    etat.applied_op_ms.push_back(T + 8 * 86400000LL);
  }
  oublierOpUuidsAnciens(etat, T + 8 * 86400000LL);
  // The list held kOpUuidsMax + 6 entries, and the six oldest go: op-0 and x0 to x4. op-0 is less
  // than a day old, so the ceiling removed it and not its age.
  EXPECT_EQ(etat.applied_op_uuids.size(), kOpUuidsMax);
  EXPECT_EQ(etat.applied_op_uuids.front(), "x5");
}

TEST_F(RoutesDonnees, RefuseCeQuUnAppareilNePeutEnvoyer) {
  Json profond = 1;
  // Json::array wraps the value at each turn; plain braces around a single Json can be taken for a
  // copy, which would add no depth.
  for (int i = 0; i < 253; ++i) profond = Json::array({profond});
  auto avecChamp = [](const std::string& cle, Json valeur) {
    Json r{{"id", "z1"}};
    r[cle] = std::move(valeur);
    return r;
  };
  Json tropDeChamps{{"id", "z1"}};
  // With id this makes 201 fields, one more than accepted.
  for (int i = 0; i < 200; ++i) tropDeChamps["c" + std::to_string(i)] = i;
  Json tropGros{{"id", "z1"}};
  // Three texts of 30000 bytes each respect the limit of 32768 per field but together pass 65536,
  // so the total alone can refuse them.
  for (int i = 0; i < 3; ++i) tropGros["t" + std::to_string(i)] = std::string(30000, 'x');
  struct Cas {
    const char* nom;
    Json corps;
    const char* erreur;
  } cas[] = {
      {"comptes",
       {{"type", "upsert"},
        {"table", "comptes"},
        {"op_uuid", "o"},
        {"record", {{"id", "c-awa"}, {"role", "proprietaire"}}}},
       "Table « comptes » refusée : seules les cinq tables des modules peuvent être modifiées depuis un "
       "appareil."},
      {"journal",
       {{"type", "upsert"}, {"table", "journal"}, {"op_uuid", "o"}, {"record", {{"id", "j"}}}},
       "Table « journal » refusée : seules les cinq tables des modules peuvent être modifiées depuis un "
       "appareil."},
      {"suppression hors modules",
       {{"type", "delete"}, {"table", "parametres"}, {"op_uuid", "o"}, {"id", "structure"}},
       "Table « parametres » refusée : seules les cinq tables des modules peuvent être modifiées depuis un "
       "appareil."},
      {"253 tableaux imbriqués", upsert("o", avecChamp("note", profond)),
       "Enregistrement refusé : le champ « note » doit être une valeur simple (texte, nombre, booléen ou "
       "vide)."},
      {"objet imbriqué", upsert("o", avecChamp("meta", {{"a", 1}})),
       "Enregistrement refusé : le champ « meta » doit être une valeur simple (texte, nombre, booléen ou "
       "vide)."},
      {"nom de champ de 65 octets", upsert("o", avecChamp(std::string(65, 'k'), 1)),
       "Enregistrement refusé : nom de champ trop long (64 octets au plus)."},
      {"texte de 32 769 octets", upsert("o", avecChamp("note", std::string(32769, 'x'))),
       "Enregistrement refusé : le champ « note » dépasse 32768 octets."},
      {"201 champs", upsert("o", tropDeChamps), "Enregistrement refusé : plus de 200 champs."},
      {"plus de 64 Kio", upsert("o", tropGros), "Enregistrement refusé : plus de 65536 octets."},
      {"op_uuid de 129 octets", upsert(std::string(129, 'u'), {{"id", "z1"}}),
       "Identifiant d'opération (op_uuid) trop long (128 octets au plus)."},
      {"id de 129 octets", upsert("o", {{"id", std::string(129, 'i')}}),
       "Identifiant d'enregistrement trop long (128 octets au plus)."},
      {"id à supprimer de 129 octets",
       {{"type", "delete"},
        {"table", "budget_depenses_perso"},
        {"op_uuid", "o"},
        {"id", std::string(129, 'i')}},
       "Identifiant à supprimer trop long (128 octets au plus)."},
  };
  const Json tables = etat.tables;
  const std::uint64_t revision = etat.revision;
  for (const auto& c : cas) {
    // ben's role may both write and delete, so these refusals are due to the content and not to
    // his rights.
    Reponse r = muter(ben, c.corps);
    EXPECT_EQ(r.code, 400) << c.nom;
    EXPECT_EQ(corpsDe(r)["erreur"], c.erreur) << c.nom;
  }
  EXPECT_EQ(etat.tables, tables);
  EXPECT_EQ(etat.revision, revision);
  EXPECT_TRUE(etat.mutations.empty());
  EXPECT_TRUE(etat.applied_op_uuids.empty());
  // At the bounds exactly: accepted, and the pending change keeps the record as sent.
  Json limite{
      {"id", std::string(128, 'i')}, {std::string(64, 'k'), std::string(32768, 'x')}, {"vide", nullptr}};
  // 128 bytes for op_uuid and id, 64 for a field name and 32768 for a text are the last accepted
  // sizes, and null counts as a simple value.
  EXPECT_EQ(muter(ben, upsert(std::string(128, 'u'), limite)).code, 200);
  EXPECT_EQ(etat.mutations.back()["record"][std::string(64, 'k')], std::string(32768, 'x'));
}

// The role is read from the session and compared exactly: ben's account stays gestionnaire, yet
// "Gestionnaire", or "gestionnaire " with its final space, gets 403 once in his session. A role
// outside the list is answered like a Lecteur, for saves and deletions alike.
TEST_F(RoutesDonnees, RolesDEcritureParListeBlanche) {
  struct Cas {
    const char* role;
    int upsert, suppression;
  } cas[] = {
      {"operateur", 200, 403},     {"gestionnaire", 200, 200},
      {"proprietaire", 200, 200},  {"Gestionnaire", 403, 403},
      {"Lecteur", 403, 403},       {"OPERATEUR", 403, 403},
      {"admin", 403, 403},         {"", 403, 403},
      {"gestionnaire ", 403, 403},
  };
  // Gives each row its own id and op_uuids; a repeated op_uuid would be answered as a replay,
  // without the change being made.
  int n = 0;
  for (const auto& c : cas) {
    etat.sessions[1].role = c.role;  // ben's session
    const std::string id = "w" + std::to_string(n++);
    EXPECT_EQ(muter(ben, upsert("u-" + id, {{"id", id}})).code, c.upsert) << c.role;
    Reponse d = muter(
        ben, {{"type", "delete"}, {"table", "budget_depenses_perso"}, {"op_uuid", "d-" + id}, {"id", id}});
    EXPECT_EQ(d.code, c.suppression) << c.role;
    if (c.upsert == 403) {
      EXPECT_EQ(corpsDe(d)["erreur"], "Rôle Lecteur : accès strictement en lecture seule.") << c.role;
    }
  }
}

TEST_F(RoutesDonnees, SauvegardeImpossibleAnnuleLeChangement) {
  // The state folder's place is taken by a file: every save fails, as on a full or read-only disk.
  const std::string dossierEtat = dossier.chemin() + "/KORVEL/com.korvel.pecule";
#ifdef _WIN32
  etat.journal.reset();  // Windows removes no folder holding an open file: the log is closed first
#endif
  std::filesystem::remove_all(dossierEtat);
  std::ofstream(dossierEtat) << "bouchon";
  const Json tables = etat.tables, tombstones = etat.tombstones;
  const std::uint64_t revision = etat.revision;
  for (const Json& corps :
       {upsert("p1", {{"id", "r1"}, {"libelle", "Neuf"}}), upsert("p2", {{"id", "neuf"}}),
        Json{{"type", "delete"}, {"table", "budget_depenses_perso"}, {"op_uuid", "p3"}, {"id", "r1"}}}) {
    Reponse r = muter(ben, corps);
    EXPECT_EQ(r.code, 503) << corps;
    EXPECT_EQ(r.typeMedia, "text/plain");  // not JSON: the device keeps the change queued and sends it again
    EXPECT_TRUE(r.corps.starts_with("Modification non enregistrée par l'appareil maître (")) << r.corps;
  }
  EXPECT_EQ(etat.tables, tables);
  EXPECT_EQ(etat.tombstones, tombstones);
  EXPECT_GE(etat.revision, revision);  // raised, never lowered: answers are cached by revision
  EXPECT_TRUE(etat.mutations.empty());
  EXPECT_TRUE(etat.applied_op_uuids.empty());
  // A login is refused too, and leaves no session behind.
  const std::size_t sessions = etat.sessions.size();
  EXPECT_EQ(routeLogin(etat, Json{{"identifiant", "awa"}, {"pin_hash_hex", "pin-awa"}}, T).code, 500);
  EXPECT_EQ(etat.sessions.size(), sessions);
  // Once the disk is back, the same change goes through (not taken for a replay).
  std::filesystem::remove(dossierEtat);
  Reponse r = muter(ben, upsert("p1", {{"id", "r1"}, {"libelle", "Neuf"}}));
  EXPECT_EQ(r.code, 200);
  EXPECT_FALSE(corpsDe(r).contains("idempotent"));
  EXPECT_EQ(etat.mutations.size(), 1u);
}

// Every key an answer carries is one the device contract describes: the interface's types come from the
// same description, so a key added or renamed here without it would go unread there.
template <std::size_t N>
::testing::AssertionResult clesDecrites(const Json& valeur, const std::array<std::string_view, N>& forme) {
  if (!valeur.is_object()) return ::testing::AssertionFailure() << "not an object: " << valeur.dump();
  for (const auto& [cle, _] : valeur.items())
    if (std::find(forme.begin(), forme.end(), cle) == forme.end())
      return ::testing::AssertionFailure() << "undescribed key \"" << cle << "\" in " << valeur.dump();
  return ::testing::AssertionSuccess();
}

TEST_F(RoutesDonnees, ReponsesDecritesParLeContrat) {
  namespace f = api_wifi::formes;
  EXPECT_TRUE(clesDecrites(corpsDe(routeInfo(etat)), f::ReponseInfo));
  EXPECT_TRUE(clesDecrites(corpsDe(routeSalt(etat, "identifiant=awa")), f::ReponseSel));
  EXPECT_TRUE(clesDecrites(corpsDe(routeSalt(etat, "identifiant=personne")), f::ReponseSel));
  EXPECT_TRUE(
      clesDecrites(corpsDe(routeRejoindre(etat, Json{{"code", "INV-ACTIVE"}}, T)), f::ReponseRejoindre));
  EXPECT_TRUE(
      clesDecrites(corpsDe(routeLogin(etat, Json{{"identifiant", "awa"}, {"pin_hash_hex", "pin-awa"}}, T)),
                   f::ReponseConnexion));
  EXPECT_TRUE(clesDecrites(corpsDe(routeSnapshot(etat, awa, T)), f::ReponseInstantane));
  Json ecrit = corpsDe(muter(ben, upsert("o1", {{"id", "n1"}, {"libelle", "Pain"}})));
  EXPECT_TRUE(clesDecrites(ecrit, f::ReponseMutation));
  EXPECT_TRUE(
      clesDecrites(corpsDe(muter(ben, upsert("o1", {{"id", "n1"}}))), f::ReponseMutation));  // idempotent
  Json perime = upsert("o2", {{"id", "r1"}});
  perime["base_version"] = 1;
  Reponse conflit = muter(ben, perime);
  ASSERT_EQ(conflit.code, 409);
  EXPECT_TRUE(clesDecrites(corpsDe(conflit), f::ReponseMutation));
  EXPECT_TRUE(
      clesDecrites(corpsDe(muter(lea, upsert("o3", {{"id", "n2"}}))), f::ReponseMutation));  // refused
  ASSERT_EQ(
      muter(ben,
            Json{{"type", "delete"}, {"table", "budget_depenses_perso"}, {"op_uuid", "o4"}, {"id", "n1"}})
          .code,
      200);

  const Json tirage = tirerMutations(etat, T);
  EXPECT_TRUE(clesDecrites(tirage, f::ReponseTirage));
  EXPECT_TRUE(clesDecrites(tirage["accuse"], f::AccuseTirage));
  ASSERT_EQ(tirage["mutations"].size(), 2u);
  for (const auto& m : tirage["mutations"]) EXPECT_TRUE(clesDecrites(m, f::ChangementTire));
  EXPECT_TRUE(clesDecrites(corpsDe(routeLogout(etat, awa)), f::ReponseSimple));
}

// A payment's effects are the owner's to compute: the server takes it from a writing role as a flat
// record of bounded size, queues it for the owner's pull, and never lets a device delete one.
TEST_F(RoutesDonnees, VersementAjouteParUnAppareil) {
  const std::string table{api_wifi::kTableVersements};
  Json versement{
      {"type", "upsert"},
      {"table", table},
      {"op_uuid", "v-op"},
      {"record", {{"id", "v1"}, {"table", "dettes_creances_perso"}, {"fiche_id", "d1"}, {"montant", 5000}}}};
  ASSERT_EQ(muter(awa, versement).code, 200);
  ASSERT_EQ(etat.mutations.size(), 1u);
  EXPECT_EQ(etat.mutations[0]["table"], table);
  EXPECT_EQ(etat.mutations[0]["record"]["fiche_id"], "d1");
  EXPECT_EQ(etat.mutations[0]["record"]["montant"], 5000);
  EXPECT_EQ(etat.mutations[0]["utilisateur"], "awa");

  Json imbrique = versement;
  imbrique["op_uuid"] = "v-op2";
  imbrique["record"]["montant"] = Json::array({5000});
  Json lecteur = versement;
  lecteur["op_uuid"] = "v-op3";
  struct Cas {
    const char* nom;
    std::string* jeton;
    Json corps;
    int code;
    const char* erreur;
  } cas[] = {
      {"suppression",
       &ben,
       {{"type", "delete"}, {"table", table}, {"op_uuid", "v-op4"}, {"id", "v1"}},
       400,
       "Un versement ne se supprime pas depuis un appareil."},
      {"valeur imbriquée", &awa, imbrique, 400,
       "Enregistrement refusé : le champ « montant » doit être une valeur simple (texte, nombre, booléen ou "
       "vide)."},
      {"lecteur", &lea, lecteur, 403, "Rôle Lecteur : accès strictement en lecture seule."},
  };
  for (const auto& c : cas) {
    Reponse r = muter(*c.jeton, c.corps);
    EXPECT_EQ(r.code, c.code) << c.nom;
    EXPECT_EQ(corpsDe(r)["erreur"], c.erreur) << c.nom;
  }
  EXPECT_EQ(etat.mutations.size(), 1u);
}

}  // namespace
}  // namespace korvel::lan
