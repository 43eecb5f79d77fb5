/*
 * Checks a command table that takes a JSON message, finds the named command, tests its arguments
 * against the declared types and only then runs the handler. The fixture registers three small
 * commands, two of which count their runs, so a test can tell a refusal before execution from a
 * handler's own result. Googletest builds a new fixture for each test, so counts and registrations
 * never carry over.
 */
#include "table_commandes.hpp"

#include <gtest/gtest.h>

namespace korvel {
namespace {

struct TableEssai : ::testing::Test {
  TableEssai() {
    // The handlers capture `this`, which is sound because the table holding them is a member of
    // the same fixture.
    table.enregistrer("demarrer", {{"port", TypeArgument::Port}, {"snapshotJson", TypeArgument::Texte}},
                      [this](const nlohmann::json& a) -> Resultat<Reponse> {
                        ++appels;
                        // Reads the port without checking it, relying on the table having already
                        // refused a missing, non-numeric or out-of-range value.
                        return Reponse{std::to_string(a["port"].get<int>())};
                      });
    table.enregistrer("arreter", {}, [this](const nlohmann::json&) -> Resultat<Reponse> {
      ++appels;
      // An empty `Reponse` is a success carrying no value, which is distinct from a failure.
      return Reponse{};
    });
    // This handler does not touch `appels`; if it ran by mistake, its own error text would differ
    // from the expected refusal.
    table.enregistrer(
        "echouer", {{"ouvrir", TypeArgument::Booleen}},
        [](const nlohmann::json&) -> Resultat<Reponse> { return echec("Écriture impossible"); });
  }
  TableCommandes table;
  int appels = 0;
};

TEST_F(TableEssai, RefuseAvantDExecuterLesAppelsMalFormes) {
  struct Cas {
    const char* nom;
    const char* message;
    const char* erreur;
  } cas[] = {
      {"commande inconnue", R"({"commande":"formater_disque","arguments":{}})",
       "Commande inconnue : formater_disque"},
      {"port en texte", R"({"commande":"demarrer","arguments":{"port":"47820","snapshotJson":"{}"}})",
       "Argument invalide pour demarrer : port (entier de 0 à 65535 attendu)"},
      {"port négatif", R"({"commande":"demarrer","arguments":{"port":-1,"snapshotJson":"{}"}})",
       "Argument invalide pour demarrer : port (entier de 0 à 65535 attendu)"},
      {"port trop grand", R"({"commande":"demarrer","arguments":{"port":65536,"snapshotJson":"{}"}})",
       "Argument invalide pour demarrer : port (entier de 0 à 65535 attendu)"},
      {"port fractionnaire", R"({"commande":"demarrer","arguments":{"port":80.5,"snapshotJson":"{}"}})",
       "Argument invalide pour demarrer : port (entier de 0 à 65535 attendu)"},
      {"argument manquant", R"({"commande":"demarrer","arguments":{"port":1}})",
       "Argument manquant pour demarrer : snapshotJson"},
      {"argument nul", R"({"commande":"demarrer","arguments":{"port":1,"snapshotJson":null}})",
       "Argument manquant pour demarrer : snapshotJson"},
      {"texte pour un booléen", R"({"commande":"echouer","arguments":{"ouvrir":"true"}})",
       "Argument invalide pour echouer : ouvrir (booléen attendu)"},
      {"arguments non objet", R"({"commande":"arreter","arguments":[1]})",
       "Arguments invalides pour arreter : objet attendu."},
      {"pas du JSON", "demarrer", "Message du pont mal formé."},
      {"nom absent", R"({"arguments":{}})", "Message du pont mal formé."},
  };
  for (const auto& c : cas) {
    auto r = table.appeler(std::string_view(c.message));
    // Must be fatal, since the next line reads the error, which exists only on failure.
    ASSERT_FALSE(r.ok()) << c.nom;
    EXPECT_EQ(r.erreur(), c.erreur) << c.nom;
  }
  // Stays at zero only if no refused message reached a counting handler.
  EXPECT_EQ(appels, 0);
}

TEST_F(TableEssai, ExecuteLesAppelsBienFormes) {
  // Port 0 is the lowest accepted value, and the undeclared argument `x` is tolerated.
  auto r = table.appeler(
      std::string_view(R"({"commande":"demarrer","arguments":{"port":0,"snapshotJson":"{}","x":1}})"));
  ASSERT_TRUE(r.ok()) << r.erreur();
  EXPECT_EQ(*r.valeur(), "0");

  // 8080.0 passes because it has no fractional part, unlike 80.5 above; an empty text counts as
  // present, unlike null.
  auto entier = table.appeler(
      std::string_view(R"({"commande":"demarrer","arguments":{"port":8080.0,"snapshotJson":""}})"));
  ASSERT_TRUE(entier.ok()) << entier.erreur();

  // Leaving out `arguments` is accepted for a command that declares none, whereas an array there
  // is refused.
  auto rien = table.appeler(std::string_view(R"({"commande":"arreter"})"));
  ASSERT_TRUE(rien.ok());
  EXPECT_FALSE(rien.valeur().has_value());
  // Two runs of `demarrer` plus one of `arreter`.
  EXPECT_EQ(appels, 3);
}

TEST_F(TableEssai, LErreurDUneCommandeRemonteTelleQuelle) {
  // The argument is a true boolean, so validation passes and the error comes from the handler,
  // with no prefix added.
  auto r = table.appeler(std::string_view(R"({"commande":"echouer","arguments":{"ouvrir":true}})"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erreur(), "Écriture impossible");
}

TEST_F(TableEssai, UnNomNeSEnregistreQuUneFois) {
  EXPECT_THROW(
      table.enregistrer("arreter", {}, [](const nlohmann::json&) -> Resultat<Reponse> { return Reponse{}; }),
      std::logic_error);
}

}  // namespace
}  // namespace korvel
