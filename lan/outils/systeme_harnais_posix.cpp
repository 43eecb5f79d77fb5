#include <pthread.h>

#include <csignal>
#include <ctime>

#include "systeme_harnais.hpp"

namespace korvel::lan::arret {

namespace {
sigset_t signaux;
}

std::vector<std::string> arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

// SIGTERM and SIGINT are taken synchronously by the waiting thread (blocked before any thread starts,
// so every thread inherits the mask).
void preparer() {
  sigemptyset(&signaux);
  sigaddset(&signaux, SIGTERM);
  sigaddset(&signaux, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signaux, nullptr);
}

bool attendre(std::optional<long> delaiMs) {
  timespec attente{};
  if (delaiMs) attente = {*delaiMs / 1000, (*delaiMs % 1000) * 1000000};
  const int sig = sigtimedwait(&signaux, nullptr, delaiMs ? &attente : nullptr);
  return sig == SIGTERM || sig == SIGINT;
}

void terminer() {}

}  // namespace korvel::lan::arret
