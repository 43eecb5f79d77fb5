// The korvel-serveur-wifi harness as a process: prints the status, serves, pulls, stops on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "korvel/lan/etat_serveur.hpp"
#include "outils_test.hpp"

extern char** environ;

namespace korvel::lan {
namespace {

TEST(Harnais, StatutServiceTirageEtArretSurSigterm) {
  test::DossierDonnees dossier;
  const std::string instantane = dossier.chemin() + "/instantane.json";
  const std::string tirage = dossier.chemin() + "/tirage.jsonl";
  std::ofstream(instantane) << test::instantaneExemple(1797292800000).dump();
  const std::uint16_t port = test::portLibre();
  int tube[2];
  ASSERT_EQ(::pipe(tube), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, tube[1], 1);
  posix_spawn_file_actions_addclose(&actions, tube[0]);
  const std::string portTexte = std::to_string(port);
  const char* argv[] = {
      KORVEL_HARNAIS, "--port",       portTexte.c_str(),     "--snapshot", instantane.c_str(),
      "--tirer-vers", tirage.c_str(), "--intervalle-tirage", "100",        nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, KORVEL_HARNAIS, &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(tube[1]);
  std::string ligne;
  char c;
  while (::read(tube[0], &c, 1) == 1 && c != '\n') ligne += c;
  ::close(tube[0]);
  Json statut = Json::parse(ligne);
  EXPECT_EQ(statut["actif"], true);
  EXPECT_EQ(statut["port"], port);

  EXPECT_EQ(Json::parse(test::get(port, "/api/wifi/info").corps)["structure_nom"], "Famille Diallo");
  const std::string jeton =
      Json::parse(test::post(port, "/api/wifi/login", R"({"identifiant":"awa","pin_hash_hex":"pin-awa"})")
                      .corps)["token"];
  EXPECT_EQ(test::post(port, "/api/wifi/mutate",
                       R"({"type":"upsert","table":"module1","op_uuid":"h-1","record":{"id":"h"}})", jeton)
                .code,
            200);

  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int etat = 0;
  const auto debut = std::chrono::steady_clock::now();
  while (::waitpid(pid, &etat, WNOHANG) == 0) {
    ASSERT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(5)) << "no exit after SIGTERM";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(WIFEXITED(etat));
  EXPECT_EQ(WEXITSTATUS(etat), 0);
  std::ifstream lu(tirage);
  std::string premiere;
  std::getline(lu, premiere);
  EXPECT_EQ(Json::parse(premiere)["op_uuid"], "h-1");  // pulled, at the latest by the last pull
  EXPECT_FALSE(test::echanger(port, "GET / HTTP/1.1\r\n\r\n", 500).recue);  // port released
}

}  // namespace
}  // namespace korvel::lan
