// The korvel-serveur-wifi harness as a process: prints the status, serves, pulls, stops on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "korvel/lan/etat_serveur.hpp"
#include "outils_test.hpp"

// Starts the harness as a real child process, talks to it over HTTP, stops it with a signal and
// judges it by its exit status and by the file of pulled changes. The first line a child prints is
// its JSON status; the tests read it before sending any request, so it doubles as the signal that
// the server is up. The last two tests launch children through a shared helper and tie them to
// scope guards, and they restart the harness on the same data folder to see what survived a
// SIGKILL.
extern char** environ;

namespace korvel::lan {
namespace {

TEST(Harnais, StatutServiceTirageEtArretSurSigterm) {
  test::DossierDonnees dossier;
  const std::string instantane = dossier.chemin() + "/instantane.json";
  const std::string tirage = dossier.chemin() + "/tirage.jsonl";
  // The temporary stream is closed at the end of this statement, so the snapshot is complete on
  // disk before the child opens it.
  std::ofstream(instantane) << test::instantaneExemple(1797292800000).dump();
  const std::uint16_t port = test::portLibre();
  int tube[2];
  ASSERT_EQ(::pipe(tube), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout becomes the write end of the pipe; it has no use for the read end.
  posix_spawn_file_actions_adddup2(&actions, tube[1], 1);
  posix_spawn_file_actions_addclose(&actions, tube[0]);
  const std::string portTexte = std::to_string(port);
  const char* argv[] = {
      KORVEL_HARNAIS, "--port",       portTexte.c_str(),     "--snapshot", instantane.c_str(),
      "--tirer-vers", tirage.c_str(), "--intervalle-tirage", "100",        nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, KORVEL_HARNAIS, &actions, nullptr, const_cast<char**>(argv), environ), 0);
  // The parent must also close its own write end: while one stays open, read never reports end of
  // file, and a child that died without printing would block the loop below.
  posix_spawn_file_actions_destroy(&actions);
  ::close(tube[1]);
  std::string ligne;
  char c;
  while (::read(tube[0], &c, 1) == 1 && c != '\n') ligne += c;
  ::close(tube[0]);
  // If the child died before printing, the line is empty and parse throws, which fails the test
  // here.
  Json statut = Json::parse(ligne);
  EXPECT_EQ(statut["actif"], true);
  EXPECT_EQ(statut["port"], port);

  EXPECT_EQ(Json::parse(test::get(port, "/api/wifi/info").corps)["structure_nom"], "Famille Diallo");
  const std::string jeton =
      Json::parse(test::post(port, "/api/wifi/login", R"({"identifiant":"awa","pin_hash_hex":"pin-awa"})")
                      .corps)["token"];
  EXPECT_EQ(
      test::post(port, "/api/wifi/mutate",
                 R"({"type":"upsert","table":"budget_depenses_perso","op_uuid":"h-1","record":{"id":"h"}})",
                 jeton)
          .code,
      200);

  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int etat = 0;
  const auto debut = std::chrono::steady_clock::now();
  // WNOHANG makes waitpid return 0 while the child runs and its pid once it has been reaped, so a
  // child that ignores SIGTERM fails the deadline instead of hanging the test.
  while (::waitpid(pid, &etat, WNOHANG) == 0) {
    ASSERT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(30)) << "no exit after SIGTERM";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // SIGTERM's default action would end the process by signal and make WIFEXITED false; a true
  // value with code 0 means the harness handled the signal and left by itself.
  EXPECT_TRUE(WIFEXITED(etat));
  EXPECT_EQ(WEXITSTATUS(etat), 0);
  std::ifstream lu(tirage);
  std::string premiere;
  std::getline(lu, premiere);
  EXPECT_EQ(Json::parse(premiere)["op_uuid"], "h-1");  // pulled, at the latest by the last pull
  EXPECT_FALSE(test::echanger(port, "GET / HTTP/1.1\r\n\r\n", 500).recue);  // port released
}

// Runs argv with stdout on a pipe; returns the pid and the first line written (empty on failure).
std::pair<pid_t, std::string> lancer(const std::vector<std::string>& args,
                                     const std::vector<std::string>& env = {}) {
  int tube[2];
  if (::pipe(tube) != 0) return {0, ""};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, tube[1], 1);
  posix_spawn_file_actions_addclose(&actions, tube[0]);
  std::vector<char*> argv;
  // The pointers refer to the strings of args, which outlive the spawn call; the list must end
  // with a null pointer.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The caller's entries come first, then the inherited environment without its XDG_DATA_HOME, so
  // the child never sees two values for it. The inherited one is dropped even when env gives no
  // replacement.
  std::vector<std::string> envTextes = env;
  for (char** e = environ; *e; ++e)
    if (!std::string_view(*e).starts_with("XDG_DATA_HOME=")) envTextes.emplace_back(*e);
  // Pointers are taken once envTextes is complete: adding a string later could reallocate the
  // vector and leave them dangling.
  std::vector<char*> envp;
  for (auto& e : envTextes) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  // The p variant looks the program up in PATH, which unshare and nsenter need. It returns an
  // error number, 0 on success.
  const int r = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(tube[1]);
  std::string ligne;
  char c;
  while (r == 0 && ::read(tube[0], &c, 1) == 1 && c != '\n') ligne += c;
  ::close(tube[0]);
  return {r == 0 ? pid : 0, ligne};
}

// Returns the raw wait status, not the exit code. Comparing it with 0 still checks both a normal
// exit and code 0, because death by signal leaves a nonzero status.
int attendreFin(pid_t pid) {
  int etat = 0;
  ::waitpid(pid, &etat, 0);
  return etat;
}

// Kills (SIGKILL) and reaps a child at the end of its scope, whatever the test's outcome.
struct Enfant {
  // 0 means nothing to kill. A test that has already reaped its child sets this back to 0, since
  // the system may give the pid to another process.
  pid_t pid = 0;
  ~Enfant() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

// A full disk, for real: the data folder is a 160 KiB tmpfs in a private mount namespace, held by a
// process that sleeps; the harness runs inside it (nsenter). No change may be answered "ok" unless it is
// in the state file: after SIGKILL and a restart, exactly the acknowledged changes come back.
TEST(Harnais, DisquePleinAucunOkSansLeChangementSurLeDisque) {
  // Declared before the guards, so destroyed after them: the children are gone when the folder is
  // removed.
  test::DossierDonnees dossier;
  const std::string montage = dossier.chemin() + "/tmpfs";
  std::filesystem::create_directories(montage);
  // Both unshare and the final exec replace the process without forking, so the returned pid is
  // the one that keeps the namespace alive. "pret" is printed after a successful mount, and
  // private propagation keeps the mount out of the host's view.
  auto [gardien, pret] =
      lancer({"unshare", "-m", "--propagation", "private", "sh", "-c",
              "mount -t tmpfs -o size=160k tmpfs '" + montage + "' && echo pret && exec sleep 600"});
  Enfant gardeMontage{gardien};
  if (gardien == 0 || pret != "pret") GTEST_SKIP() << "no private mount namespace with tmpfs here";
  const std::string instantane = dossier.chemin() + "/instantane.json";
  const std::string tirage = dossier.chemin() + "/tirage.jsonl";
  std::ofstream(instantane) << test::instantaneExemple(1797292800000).dump();
  const std::uint16_t port = test::portLibre();
  // nsenter with -m alone also executes its command without forking, so the SIGKILL below reaches
  // the harness itself. The snapshot and the pull file lie outside the tmpfs and do not compete
  // for its space.
  const std::vector<std::string> harnais = {
      "nsenter",      "-t",     std::to_string(gardien), "-m",         "--",
      KORVEL_HARNAIS, "--port", std::to_string(port),    "--snapshot", instantane};
  const std::vector<std::string> env = {"XDG_DATA_HOME=" + montage};
  auto [serveur, statut] = lancer(harnais, env);
  Enfant gardeServeur{serveur};
  ASSERT_NE(serveur, 0);
  ASSERT_TRUE(Json::parse(statut)["actif"].get<bool>()) << statut;

  const std::string jeton =
      Json::parse(test::post(port, "/api/wifi/login", R"({"identifiant":"awa","pin_hash_hex":"pin-awa"})")
                      .corps)["token"];
  std::set<std::string> acquittes;
  int refuses = 0;
  // The notes alone come to 60 × 3000 = 180000 bytes, more than the 160 × 1024 = 163840 the tmpfs
  // holds, so the disk must fill before the loop ends.
  for (int i = 0; i < 60; ++i) {
    const std::string op = "plein-" + std::to_string(i);
    Json m{{"type", "upsert"},
           {"table", "budget_depenses_perso"},
           {"op_uuid", op},
           {"record", {{"id", "p" + std::to_string(i)}, {"note", std::string(3000, 'n')}}}};
    auto r = test::post(port, "/api/wifi/mutate", m.dump(), jeton);
    if (r.code == 200) {
      acquittes.insert(op);
    } else {
      EXPECT_EQ(r.code, 503) << r.brut;
      EXPECT_EQ(r.entetes["Content-Type"], "text/plain") << r.brut;
      ++refuses;
    }
  }
  // Both outcomes are required: had every change been refused, the final comparison would pass on
  // two empty sets.
  EXPECT_GT(acquittes.size(), 0u);
  EXPECT_GT(refuses, 0) << "the disk never filled up";

  ::kill(serveur, SIGKILL);
  attendreFin(serveur);
  gardeServeur.pid = 0;
  // The first run had no pull option, so every acknowledged change is still waiting for this one.
  auto harnaisTirage = harnais;
  for (const char* a : {"--tirer-vers", tirage.c_str(), "--intervalle-tirage", "100"})
    harnaisTirage.push_back(a);
  auto [reprise, statut2] = lancer(harnaisTirage, env);
  ASSERT_NE(reprise, 0);
  ::kill(reprise, SIGTERM);  // the last pull hands over every pending change
  EXPECT_EQ(attendreFin(reprise), 0) << statut2;
  std::set<std::string> rendus;
  std::ifstream lu(tirage);
  for (std::string ligne; std::getline(lu, ligne);)
    rendus.insert(Json::parse(ligne)["op_uuid"].get<std::string>());
  // A missing op is an acknowledged change that was lost; an extra one is a refused change that
  // was kept all the same.
  EXPECT_EQ(rendus, acquittes);
  std::cout << "disque plein : " << acquittes.size() << " ok, " << refuses << " refusés (503), "
            << rendus.size() << " rendus après SIGKILL et redémarrage\n";
}

// Killed after writing a pulled change to its file but before confirming it: the next run pulls it again
// (the server kept it) and does not write it twice.
TEST(Harnais, TueAvantConfirmationNeDoublePasLeFichier) {
  test::DossierDonnees dossier;
  const std::string instantane = dossier.chemin() + "/instantane.json";
  const std::string tirage = dossier.chemin() + "/tirage.jsonl";
  std::ofstream(instantane) << test::instantaneExemple(1797292800000).dump();
  const std::uint16_t port = test::portLibre();
  // The list stops at the interval option on purpose: each run appends its own value.
  const std::vector<std::string> harnais = {
      KORVEL_HARNAIS, "--port", std::to_string(port), "--snapshot", instantane,
      "--tirer-vers", tirage,   "--intervalle-tirage"};
  const std::vector<std::string> env = {"XDG_DATA_HOME=" + dossier.chemin()};
  auto lent = harnais;
  lent.push_back("600000");  // no pull before the kill
  auto [premier, statut] = lancer(lent, env);
  Enfant gardePremier{premier};
  ASSERT_NE(premier, 0);
  // Logs in on every call, so the same helper serves both runs without carrying a token across the
  // restart.
  const auto envoyer = [&](const std::string& op) {
    const std::string jeton =
        Json::parse(test::post(port, "/api/wifi/login", R"({"identifiant":"awa","pin_hash_hex":"pin-awa"})")
                        .corps)["token"];
    const Json m{
        {"type", "upsert"}, {"table", "budget_depenses_perso"}, {"op_uuid", op}, {"record", {{"id", op}}}};
    return test::post(port, "/api/wifi/mutate", m.dump(), jeton).code;
  };
  ASSERT_EQ(envoyer("k-1"), 200) << statut;
  ::kill(premier, SIGKILL);
  attendreFin(premier);
  gardePremier.pid = 0;
  // What the killed run had written before its confirmation.
  std::ofstream(tirage, std::ios::app)
      << R"({"op_uuid":"k-1","table":"budget_depenses_perso","type":"upsert"})" << '\n';

  auto rapide = harnais;
  rapide.push_back("100");
  auto [second, statut2] = lancer(rapide, env);
  Enfant gardeSecond{second};
  ASSERT_NE(second, 0);
  // Shows that the second run does pull: without k-2, a file holding just k-1 could also mean that
  // nothing was pulled.
  ASSERT_EQ(envoyer("k-2"), 200) << statut2;
  ::kill(second, SIGTERM);
  EXPECT_EQ(attendreFin(second), 0);
  gardeSecond.pid = 0;
  std::vector<std::string> ops;
  std::ifstream lu(tirage);
  for (std::string ligne; std::getline(lu, ligne);)
    ops.push_back(Json::parse(ligne)["op_uuid"].get<std::string>());
  // A vector rather than a set, so that a k-1 written twice would show as a third entry.
  EXPECT_EQ(ops, (std::vector<std::string>{"k-1", "k-2"}));
}

}  // namespace
}  // namespace korvel::lan
