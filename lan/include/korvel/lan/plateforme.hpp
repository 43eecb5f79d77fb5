#pragma once
// Every system call of the local-network server, behind one small interface. The POSIX/Linux version
// is src/plateforme_posix.cpp (epoll), the Windows one src/plateforme_windows.cpp (Winsock, WSAPoll,
// BCryptGenRandom, wide-character file calls). Paths are UTF-8 on both. Errors name the failing call:
// "bind(0.0.0.0:47820): …".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvel/resultat.hpp"

namespace korvel::lan::plateforme {

// The separator of this system's paths: the state file is shown as %LOCALAPPDATA%\KORVEL\… on Windows.
#ifdef _WIN32
inline constexpr char kSeparateur = '\\';
#else
inline constexpr char kSeparateur = '/';
#endif

using Socket = std::intptr_t;
inline constexpr Socket kSocketInvalide = -1;

// TCP listener on 0.0.0.0:port (SO_REUSEADDR, backlog 1024), blocking.
Resultat<Socket> ouvrirEcoute(std::uint16_t port);
Resultat<std::uint16_t> portLocal(Socket s);
Resultat<Rien> rendreNonBloquant(Socket s);

enum class Acceptation { Connexion, AucuneEnAttente, Erreur };
// Accepts one connection (returned non-blocking, close-on-exec) from a non-blocking listener, with the
// peer's IPv4 address and the local one it reached (host byte order; 0 when not IPv4).
Acceptation accepter(Socket ecoute, Socket& connexion, std::uint32_t& adressePair,
                     std::uint32_t& adresseLocale);

// > 0 bytes read; 0 end of stream; -1 nothing to read now; -2 error.
long lire(Socket s, char* tampon, std::size_t taille);
// >= 0 bytes written; -1 would block; -2 error (never raises SIGPIPE).
long ecrire(Socket s, const char* donnees, std::size_t taille);
void fermerEcriture(Socket s);  // shutdown of the sending side
void fermer(Socket s);

// The local IPv4 address (host byte order) that a UDP socket bound to 0.0.0.0:0 gets when connected to
// ip:port (nothing is sent), or nothing on any failure or a non-IPv4 address.
std::optional<std::uint32_t> adresseLocaleVers(const char* ip, std::uint16_t port);

// Readiness multiplexer (epoll here). Identifiers are the caller's; 0 is reserved for the wake-up.
class Scruteur {
 public:
  struct Evenement {
    std::uint64_t id;
    bool lecture;
    bool ecriture;
    bool erreur;  // hang-up or error
  };
  Scruteur();
  ~Scruteur();
  Scruteur(const Scruteur&) = delete;
  Scruteur& operator=(const Scruteur&) = delete;

  Resultat<Rien> pret() const;  // whether construction succeeded (epoll_create1, eventfd)
  // Interest in reading and/or writing (both false: only errors). Errors are ignored. `exclusif`: when
  // several multiplexers watch the same socket, one of them is woken per event (EPOLLEXCLUSIVE).
  void ajouter(Socket s, std::uint64_t id, bool lecture, bool ecriture, bool exclusif = false);
  void modifier(Socket s, std::uint64_t id, bool lecture, bool ecriture);
  void retirer(Socket s);
  // Waits at most delaiMs; fills `evenements`. The wake-up is consumed and reported with id 0.
  void attendre(std::vector<Evenement>& evenements, int delaiMs);
  // Wakes a thread blocked in attendre (any thread may call it).
  void reveiller();

 private:
  struct Interne;  // the Windows version's watched sockets (WSAPoll has no kernel-side set)
  int m_epoll = -1;
  int m_reveil = -1;
  [[maybe_unused]] Interne* m_interne = nullptr;
  std::string m_erreur;
};

// %LOCALAPPDATA% on Windows when absolute; here $XDG_DATA_HOME when set to an absolute path, else
// $HOME/.local/share; nothing when neither is set (then there is no state file). UTF-8.
std::optional<std::string> dossierDonneesLocales();

// Writes a whole file atomically and durably (temporary file beside it, synced, renamed, folder synced),
// readable and writable by its owner only (0600), creating the missing folders (0700). Error text names
// the failing call; on any error the previous file is left as it was.
Resultat<Rien> ecrireFichierPrive(const std::string& chemin, const std::string& contenu);

// Temporary files "<chemin>.tmp-<pid>-<n>" of a process that no longer runs (killed mid-save) are removed.
void supprimerTemporairesOrphelins(const std::string& chemin);

enum class Lecture { Lu, Absent, Erreur };
// Reads a whole file; Absent when it does not exist; Erreur with the failing call in `erreur`.
Lecture lireFichier(const std::string& chemin, std::string& contenu, std::string& erreur);

// rename(2) with the failing call named.
Resultat<Rien> renommer(const std::string& de, const std::string& vers);

// Appends to a file (created 0600 when missing) and syncs it before answering.
Resultat<Rien> ajouterDurablement(const std::string& chemin, const std::string& octets);

// A file kept open for appending (the state's log): written, then synced when the caller chooses.
using Fichier = std::intptr_t;
inline constexpr Fichier kFichierInvalide = -1;
// Opens (creates 0600, missing folders 0700) for appending. A file just created has its folder synced,
// so that what is synced into it later is found again after a power cut.
Resultat<Fichier> ouvrirAjout(const std::string& chemin);
Resultat<Rien> ecrireAjout(Fichier f, const std::string& octets);  // every byte, at the end
Resultat<Rien> synchroniser(Fichier f);                            // fsync / FlushFileBuffers
void fermerFichier(Fichier f);
// Whether `chemin` still names the open file `f`: a folder removed or replaced under a running server
// leaves it writing to a file nobody will read. (Windows refuses to remove a folder holding an open file.)
Resultat<Rien> toujoursEnPlace(Fichier f, const std::string& chemin);

// This machine's host name, lower-cased; empty when unknown.
std::string nomMachine();

// Fills `taille` bytes from the system's CSPRNG (getrandom). Error text names the call.
Resultat<Rien> octetsAleatoires(void* tampon, std::size_t taille);

}  // namespace korvel::lan::plateforme
