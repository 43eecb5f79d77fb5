/*
 * The test thread plays the window's thread: results posted by the worker sit in BoucleEssai until
 * a test runs them, and Reponses notes each answer with the thread that delivered it. Since
 * delivery is under the test's control, it can look at the state while a command is still held or
 * before an answer is handed over. The table, the loop and the recorded answers are declared
 * before the executor, so they outlive its worker.
 */
#include "executeur_commandes.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <queue>
#include <stdexcept>
#include <thread>

namespace korvel {
namespace {

// Stands in for the window's event loop: tasks posted from the worker wait here until the test
// thread runs them.
class BoucleEssai {
 public:
  // The returned function keeps a pointer to this object and is called from the worker, hence the
  // lock. The loop must outlive the executor that holds it.
  ExecuteurCommandes::VersFilPrincipal poster() {
    return [this](std::function<void()> t) {
      {
        std::lock_guard<std::mutex> v(m_verrou);
        m_taches.push(std::move(t));
      }
      m_condition.notify_all();
    };
  }
  // Runs the next posted task; false if none came (a safety bound, not a timing check).
  bool executerSuivante() {
    std::function<void()> t;
    {
      std::unique_lock<std::mutex> v(m_verrou);
      // The wait ends as soon as a task is there; the full 30 seconds pass only when none comes.
      if (!m_condition.wait_for(v, std::chrono::seconds(30), [&] { return !m_taches.empty(); })) return false;
      t = std::move(m_taches.front());
      m_taches.pop();
    }
    // Run with the lock released: the worker can post meanwhile, and a task that used this loop
    // would not block on its mutex.
    t();
    return true;
  }
  std::size_t enAttente() {
    std::lock_guard<std::mutex> v(m_verrou);
    return m_taches.size();
  }

 private:
  std::mutex m_verrou;
  std::condition_variable m_condition;
  std::queue<std::function<void()>> m_taches;
};

// The entries at one index in both vectors describe the same answer. There is no lock, because
// answers are expected on the test thread only.
struct Reponses {
  std::vector<std::string> textes;
  std::vector<std::thread::id> fils;
  ExecuteurCommandes::Repondre enregistrer() {
    return [this](Resultat<Reponse> r) {
      // An answer without text is recorded as "", and an error gets a prefix that tells it from a
      // normal text.
      textes.push_back(r ? r.valeur().value_or("") : "erreur: " + r.erreur());
      fils.push_back(std::this_thread::get_id());
    };
  }
};

// Both parts are pasted in unescaped, so the arguments must already be JSON text.
std::string message(std::string_view commande, std::string_view arguments = "{}") {
  return R"({"commande":")" + std::string(commande) + R"(","arguments":)" + std::string(arguments) + "}";
}

// The promise works as a gate: the slow handler stays inside its wait until the test opens it.
TEST(ExecuteurCommandes, UneCommandeBloqueeNArretePasLesAutres) {
  std::promise<void> liberer;
  std::shared_future<void> libere = liberer.get_future().share();
  std::thread::id filLente;
  TableCommandes table;
  table.enregistrer(
      "lente", {{"n", TypeArgument::Texte}},
      [&](const nlohmann::json& a) -> Resultat<Reponse> {
        // Written on the worker and read by the test only after executerSuivante, whose mutex
        // orders the two accesses.
        filLente = std::this_thread::get_id();
        libere.wait();
        return Reponse{"lente " + a["n"].get<std::string>()};
      },
      true);
  table.enregistrer("rapide", {},
                    [](const nlohmann::json&) -> Resultat<Reponse> { return Reponse{"rapide"}; });

  BoucleEssai boucle;
  Reponses reponses;
  ExecuteurCommandes executeur(table, boucle.poster());
  executeur.soumettre(message("lente", R"({"n":"1"})"), reponses.enregistrer());
  executeur.soumettre(message("rapide"), reponses.enregistrer());
  // This call names a blocking command but lacks "n", so it is refused before it could be queued.
  executeur.soumettre(message("lente", "{}"), reponses.enregistrer());
  // The quick command and the refused call are answered at once, while the slow one still waits.
  EXPECT_EQ(reponses.textes,
            (std::vector<std::string>{"rapide", "erreur: Argument manquant pour lente : n"}));
  EXPECT_EQ(boucle.enAttente(), 0u);

  // Without this, the executor's destructor would join a worker that never leaves its wait.
  liberer.set_value();
  ASSERT_TRUE(boucle.executerSuivante());
  EXPECT_EQ(reponses.textes.back(), "lente 1");
  EXPECT_NE(filLente, std::this_thread::get_id()) << "the blocking command ran on the window's thread";
  for (auto id : reponses.fils)
    EXPECT_EQ(id, std::this_thread::get_id()) << "answers come on the window's thread";
}

TEST(ExecuteurCommandes, LesCommandesBloquantesGardentLeurOrdreEtSurviventAUneException) {
  TableCommandes table;
  table.enregistrer(
      "ecrire", {{"n", TypeArgument::Texte}},
      [](const nlohmann::json& a) -> Resultat<Reponse> {
        // The exception becomes an error answer in second place, and the worker goes on with "b"
        // and "c".
        if (a["n"] == "casse") throw std::runtime_error("disque plein");
        return Reponse{a["n"].get<std::string>()};
      },
      true);
  BoucleEssai boucle;
  Reponses reponses;
  ExecuteurCommandes executeur(table, boucle.poster());
  for (const char* n : {"a", "casse", "b", "c"})
    executeur.soumettre(message("ecrire", std::string(R"({"n":")") + n + "\"}"), reponses.enregistrer());
  // Each submitted call posts exactly one task, failed or not.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(boucle.executerSuivante());
  EXPECT_EQ(reponses.textes,
            (std::vector<std::string>{"a", "erreur: Erreur interne : disque plein", "b", "c"}));
}

TEST(ExecuteurCommandes, LaFermetureAcheveLesAppelsAcceptes) {
  std::atomic<int> ecrits{0};
  TableCommandes table;
  table.enregistrer(
      "ecrire", {},
      [&](const nlohmann::json&) -> Resultat<Reponse> {
        ++ecrits;
        return Reponse{};
      },
      true);
  BoucleEssai boucle;
  {
    // The inner scope runs the destructor before the checks, and it returns only once the queue is
    // empty.
    ExecuteurCommandes executeur(table, boucle.poster());
    for (int i = 0; i < 3; ++i) executeur.soumettre(message("ecrire"), [](Resultat<Reponse>) {});
  }
  EXPECT_EQ(ecrits.load(), 3);
  // The answers have been posted but not delivered, as nobody runs the loop.
  EXPECT_EQ(boucle.enAttente(), 3u);
}

}  // namespace
}  // namespace korvel
