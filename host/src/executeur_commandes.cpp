/*
 * A submitted message is first checked by the table; a refused or quick call is answered inside
 * soumettre, while a blocking one joins a queue that a single worker drains from the front. The
 * queue and the stop flag are shared between the two threads under one mutex, and each worker
 * result goes back through the hook given to the constructor.
 */
#include "executeur_commandes.hpp"

#include <exception>

namespace korvel {

namespace {

Resultat<Reponse> executerSansLever(const AppelPrepare& appel) {
  try {
    return appel.executer();
  } catch (const std::exception& e) {
    // An exception must not end the worker and leave the page waiting for good.
    return echec(std::string("Erreur interne : ") + e.what());
  }
}

}  // namespace

// The thread starts in the last initializer, once the mutex, queue and flag that boucle uses
// exist; m_fil must stay the last member.
ExecuteurCommandes::ExecuteurCommandes(const TableCommandes& table, VersFilPrincipal versFilPrincipal)
    : m_table(table), m_versFilPrincipal(std::move(versFilPrincipal)), m_fil([this] { boucle(); }) {}

ExecuteurCommandes::~ExecuteurCommandes() {
  {
    std::lock_guard<std::mutex> v(m_verrou);
    m_arret = true;
  }
  m_condition.notify_all();
  // Queued calls still run during this join, so the table and whatever the handlers use must
  // outlive it.
  m_fil.join();
}

void ExecuteurCommandes::soumettre(std::string_view message, Repondre repondre) {
  Resultat<AppelPrepare> appel = m_table.preparer(message);
  if (!appel) return repondre(echec(appel.erreur()));
  if (!appel.valeur().bloquant) return repondre(executerSansLever(appel.valeur()));
  {
    std::lock_guard<std::mutex> v(m_verrou);
    m_file.push_back(Travail{std::move(appel).valeur(), std::move(repondre)});
  }
  m_condition.notify_one();
}

void ExecuteurCommandes::boucle() {
  for (;;) {
    Travail travail;
    {
      std::unique_lock<std::mutex> v(m_verrou);
      m_condition.wait(v, [&] { return m_arret || !m_file.empty(); });
      if (m_file.empty()) return;  // stopping, and nothing left to finish
      travail = std::move(m_file.front());
      m_file.pop_front();
    }
    // The lambda below is not mutable; the pointer lets it move the result out all the same.
    auto resultat = std::make_shared<Resultat<Reponse>>(executerSansLever(travail.appel));
    m_versFilPrincipal(
        [repondre = std::move(travail.repondre), resultat] { repondre(std::move(*resultat)); });
  }
}

}  // namespace korvel
