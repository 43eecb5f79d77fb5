#pragma once
// The few system calls the lan tests make themselves (a scratch folder, environment variables, a raw
// client socket, a process that has ended), one file per system: systeme_test_posix.cpp and
// systeme_test_windows.cpp. Sockets are ints on both (Windows' SOCKET values fit).

#include <optional>
#include <string>

namespace korvel::lan::test::systeme {

// What stands for %LOCALAPPDATA% and %USERPROFILE% here (XDG_DATA_HOME and HOME on POSIX).
extern const char* const kVariableDonnees;
extern const char* const kVariablePersonnelle;

// A new empty folder under the system's temporary folder, its name starting with `prefixe` (UTF-8).
std::string creerDossierTemporaire(const std::string& prefixe);

// UTF-8 names and values, through the wide-character API on Windows.
std::optional<std::string> lireVariable(const char* nom);
void definirVariable(const char* nom, const std::string& valeur);
void retirerVariable(const char* nom);

int socketTcp();  // -1 on failure
void fermerSocket(int s);
// 1 when `s` has something to read (or was closed by the peer), 0 when `delaiMs` ran out, -1 on error.
int attendreLisible(int s, int delaiMs);
// A read that never blocks: > 0 bytes, 0 end of stream, -1 nothing now or an error.
long lireSansAttendre(int s, char* tampon, std::size_t taille);
// Shrinks the socket's receive buffer (a slow reader).
void petitTamponReception(int s, int octets);

long identifiantProcessus();
// The identifier of a process that has run and ended (nothing runs under it any more).
long processusTermine();
// The identifier of another process that runs for as long as this one.
long processusVivant();

// What a command line prints on its standard output, run by the system's shell; nothing when the
// shell could not run the command (not installed).
std::optional<std::string> sortieCommande(const std::string& ligne);

// Whether files carry POSIX permission bits (Windows keeps access lists instead: the state file's
// folder under %LOCALAPPDATA% is the user's own by inheritance).
extern const bool kModesPosix;

}  // namespace korvel::lan::test::systeme
