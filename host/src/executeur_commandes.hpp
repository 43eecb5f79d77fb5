#pragma once
// Runs the page's calls without freezing the window: a command that may block (a listener to
// wait for, a file to write) runs on one worker thread, in the order the calls came; the others
// run at once on the window's thread. Every answer is delivered on the window's thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

#include "table_commandes.hpp"

namespace korvel {

class ExecuteurCommandes {
 public:
  using Repondre = std::function<void(Resultat<Reponse>)>;
  // Hands a task to the window's thread (thread-safe; never runs it inline).
  using VersFilPrincipal = std::function<void(std::function<void()>)>;

  ExecuteurCommandes(const TableCommandes& table, VersFilPrincipal versFilPrincipal);
  // Finishes the calls already accepted, then stops the worker.
  ~ExecuteurCommandes();
  ExecuteurCommandes(const ExecuteurCommandes&) = delete;
  ExecuteurCommandes& operator=(const ExecuteurCommandes&) = delete;

  // On the window's thread. A malformed call or a quick command is answered before this returns.
  void soumettre(std::string_view message, Repondre repondre);

 private:
  struct Travail {
    AppelPrepare appel;
    Repondre repondre;
  };
  void boucle();

  const TableCommandes& m_table;
  VersFilPrincipal m_versFilPrincipal;
  std::mutex m_verrou;
  std::condition_variable m_condition;
  std::deque<Travail> m_file;
  bool m_arret = false;
  std::thread m_fil;
};

}  // namespace korvel
