/*
 * Runs a function on a new thread with a chosen stack size and joins it, so the function may use
 * the caller's locals by reference.
 */
#include <pthread.h>

#include "../plateforme.hpp"

namespace korvel::plateforme {

namespace {
void* executer(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}
}  // namespace

bool executerSurFilAuxiliaire(std::size_t taillePile, const std::function<void()>& travail) {
  pthread_attr_t attributs;
  if (pthread_attr_init(&attributs) != 0) return false;
  pthread_t fil;
  // A refused stack size skips the creation, and both failures return false without running
  // travail.
  bool cree = pthread_attr_setstacksize(&attributs, taillePile) == 0 &&
              pthread_create(&fil, &attributs, executer, const_cast<std::function<void()>*>(&travail)) == 0;
  pthread_attr_destroy(&attributs);
  if (!cree) return false;
  pthread_join(fil, nullptr);
  return true;
}

}  // namespace korvel::plateforme
