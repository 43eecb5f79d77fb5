/*
 * Backs the tests' scratch folders, environment variables, raw sockets and process identifiers
 * with direct POSIX calls. Variables are changed for the whole test process, so later readers see
 * the new value. A scratch folder that can't be made throws, while a failed socket or read gives
 * -1.
 */
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "systeme_test.hpp"

namespace korvel::lan::test::systeme {

const char* const kVariableDonnees = "XDG_DATA_HOME";
const char* const kVariablePersonnelle = "HOME";
const bool kModesPosix = true;

std::string creerDossierTemporaire(const std::string& prefixe) {
  std::string modele = (std::filesystem::temp_directory_path() / (prefixe + "XXXXXX")).string();
  // mkdtemp fills in the six X in place and creates the folder, so `modele` must be writable and
  // holds the final path afterwards.
  if (!::mkdtemp(modele.data())) throw std::runtime_error("mkdtemp");
  return modele;
}

std::optional<std::string> lireVariable(const char* nom) {
  const char* v = std::getenv(nom);
  if (!v) return std::nullopt;
  return std::string(v);
}
void definirVariable(const char* nom, const std::string& valeur) { ::setenv(nom, valeur.c_str(), 1); }
void retirerVariable(const char* nom) { ::unsetenv(nom); }

int socketTcp() { return ::socket(AF_INET, SOCK_STREAM, 0); }
void fermerSocket(int s) { ::close(s); }

int attendreLisible(int s, int delaiMs) {
  pollfd p{s, POLLIN, 0};
  return ::poll(&p, 1, delaiMs);
}

long lireSansAttendre(int s, char* tampon, std::size_t taille) {
  const ssize_t n = ::recv(s, tampon, taille, MSG_DONTWAIT);
  return n < 0 ? -1 : static_cast<long>(n);
}

void petitTamponReception(int s, int octets) {
  ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &octets, sizeof octets);
}

long identifiantProcessus() { return ::getpid(); }

long processusTermine() {
  // _exit skips the exit handlers and stdio buffers copied from the parent. Until waitpid reaps
  // the child it stays a zombie, and its identifier still counts as existing.
  const pid_t mort = ::fork();
  if (mort == 0) ::_exit(0);
  ::waitpid(mort, nullptr, 0);
  return mort;
}

std::optional<std::string> sortieCommande(const std::string& ligne) {
  FILE* f = ::popen(ligne.c_str(), "r");
  if (!f) return std::nullopt;
  std::string sortie;
  char tampon[4096];
  for (std::size_t n; (n = std::fread(tampon, 1, sizeof tampon, f)) > 0;) sortie.append(tampon, n);
  const int etat = ::pclose(f);
  // The shell exits with 127 when it can't find the command; other exit codes still return what
  // was printed.
  if (!WIFEXITED(etat) || WEXITSTATUS(etat) == 127) return std::nullopt;
  return sortie;
}

long processusVivant() { return ::getppid(); }

}  // namespace korvel::lan::test::systeme
