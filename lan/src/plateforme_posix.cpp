// POSIX / Linux implementation of korvel/lan/plateforme.hpp: BSD sockets, epoll, eventfd, getrandom.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "korvel/lan/plateforme.hpp"

namespace korvel::lan::plateforme {

namespace {

// The code is passed in, not read here, because a close made between the failure and the message
// could change errno.
std::string erreurAppel(const std::string& appel, int code) { return appel + ": " + std::strerror(code); }

int fd(Socket s) { return static_cast<int>(s); }

}  // namespace

// Listens on all IPv4 interfaces. The socket is still blocking when returned; rendreNonBloquant
// changes that. Each failing step closes the socket and names itself in the error.
Resultat<Socket> ouvrirEcoute(std::uint16_t port) {
  const std::string adresse = "0.0.0.0:" + std::to_string(port);
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return echec(erreurAppel("socket", errno));
  // SO_REUSEADDR lets a restarted server bind again while old connections are still in TIME_WAIT.
  int un = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &un, sizeof un);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(port);
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    const int e = errno;
    ::close(s);
    return echec(erreurAppel("bind(" + adresse + ")", e));
  }
  if (::listen(s, 1024) != 0) {
    const int e = errno;
    ::close(s);
    return echec(erreurAppel("listen(" + adresse + ")", e));
  }
  return static_cast<Socket>(s);
}

// Tells which port the kernel chose when the socket was opened on port 0.
Resultat<std::uint16_t> portLocal(Socket s) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  if (::getsockname(fd(s), reinterpret_cast<sockaddr*>(&a), &n) != 0)
    return echec(erreurAppel("getsockname", errno));
  return static_cast<std::uint16_t>(ntohs(a.sin_port));
}

// Reads the flags first, since F_SETFL replaces the whole set and would clear the others.
Resultat<Rien> rendreNonBloquant(Socket s) {
  const int drapeaux = ::fcntl(fd(s), F_GETFL);
  if (drapeaux < 0) return echec(erreurAppel("fcntl(F_GETFL)", errno));
  if (::fcntl(fd(s), F_SETFL, drapeaux | O_NONBLOCK) != 0) return echec(erreurAppel("fcntl(F_SETFL)", errno));
  return Rien{};
}

// The new socket is already non-blocking. Both addresses are given in host byte order, with 0 when
// the address is not IPv4. The output arguments are written only when the result is Connexion.
Acceptation accepter(Socket ecoute, Socket& connexion, std::uint32_t& adressePair,
                     std::uint32_t& adresseLocale) {
  sockaddr_in pair{};
  socklen_t n = sizeof pair;
  int c = ::accept4(fd(ecoute), reinterpret_cast<sockaddr*>(&pair), &n, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (c >= 0) {
    connexion = c;
    adressePair = pair.sin_family == AF_INET ? ntohl(pair.sin_addr.s_addr) : 0;
    sockaddr_in local{};
    n = sizeof local;
    adresseLocale =
        ::getsockname(c, reinterpret_cast<sockaddr*>(&local), &n) == 0 && local.sin_family == AF_INET
            ? ntohl(local.sin_addr.s_addr)
            : 0;
    return Acceptation::Connexion;
  }
  // An empty queue is the normal end of an accept loop. Other failures, such as a peer gone before
  // being accepted or no descriptor left, come back as Erreur.
  if (errno == EAGAIN || errno == EWOULDBLOCK) return Acceptation::AucuneEnAttente;
  return Acceptation::Erreur;
}

// Above 0 is a byte count, 0 means the peer closed its side, -1 nothing to read for now, -2 a real
// error. A call cut by a signal is simply made again.
long lire(Socket s, char* tampon, std::size_t taille) {
  for (;;) {
    ssize_t n = ::recv(fd(s), tampon, taille, 0);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? -1 : -2;
  }
}

// May send less than asked: the caller keeps the rest for later. -1 means the send buffer is full,
// -2 an error. MSG_NOSIGNAL turns a write to a closed connection into that error; without it
// SIGPIPE would end the process by default.
long ecrire(Socket s, const char* donnees, std::size_t taille) {
  for (;;) {
    ssize_t n = ::send(fd(s), donnees, taille, MSG_NOSIGNAL);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? -1 : -2;
  }
}

// Closes only the sending side: the peer sees the end of the stream, and its last bytes can still
// be read.
void fermerEcriture(Socket s) { ::shutdown(fd(s), SHUT_WR); }
void fermer(Socket s) { ::close(fd(s)); }

// Finds which local address would be used to reach ip. Connecting a UDP socket sends no packet; it
// only makes the kernel choose a route and a source address, which getsockname then reads. A text
// that is not an IPv4 address, or a target without a route, gives nothing.
std::optional<std::uint32_t> adresseLocaleVers(const char* ip, std::uint16_t port) {
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return std::nullopt;
  std::optional<std::uint32_t> r;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  sockaddr_in cible{};
  cible.sin_family = AF_INET;
  cible.sin_port = htons(port);
  socklen_t n = sizeof local;
  if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
      ::inet_pton(AF_INET, ip, &cible.sin_addr) == 1 &&
      ::connect(s, reinterpret_cast<sockaddr*>(&cible), sizeof cible) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&local), &n) == 0 && local.sin_family == AF_INET) {
    r = ntohl(local.sin_addr.s_addr);
  }
  ::close(s);
  return r;
}

// A constructor cannot return a result, so a failure is kept in m_erreur and told by pret, to be
// asked before use.
Scruteur::Scruteur() {
  m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
  if (m_epoll < 0) {
    m_erreur = erreurAppel("epoll_create1", errno);
    return;
  }
  m_reveil = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (m_reveil < 0) {
    m_erreur = erreurAppel("eventfd", errno);
    return;
  }
  epoll_event e{};
  e.events = EPOLLIN;
  // Id 0 marks the wake-up descriptor, so sockets need an id other than 0 to be told apart from
  // it.
  e.data.u64 = 0;
  ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_reveil, &e);
}

Scruteur::~Scruteur() {
  if (m_reveil >= 0) ::close(m_reveil);
  if (m_epoll >= 0) ::close(m_epoll);
}

Resultat<Rien> Scruteur::pret() const {
  if (!m_erreur.empty()) return echec(m_erreur);
  return Rien{};
}

namespace {
// EPOLLRDHUP goes with reading, to hear of a peer that stops sending. Errors and full hang-ups are
// reported by epoll without being asked for.
std::uint32_t masque(bool lecture, bool ecriture) {
  return (lecture ? EPOLLIN | EPOLLRDHUP : 0u) | (ecriture ? EPOLLOUT : 0u);
}
}  // namespace

// exclusif is for one listening socket watched by several epoll instances: a new connection then
// need not wake them all.
void Scruteur::ajouter(Socket s, std::uint64_t id, bool lecture, bool ecriture, bool exclusif) {
  epoll_event e{};
  // EPOLLEXCLUSIVE accepts only EPOLLIN / EPOLLOUT beside it (no EPOLLRDHUP).
  e.events = exclusif ? (EPOLLEXCLUSIVE | (lecture ? EPOLLIN : 0u) | (ecriture ? EPOLLOUT : 0u))
                      : masque(lecture, ecriture);
  e.data.u64 = id;
  ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd(s), &e);
}

// EPOLL_CTL_MOD replaces both the mask and the id, so the two interests and the id are given in
// full each time. The kernel refuses it for a socket added with EPOLLEXCLUSIVE.
void Scruteur::modifier(Socket s, std::uint64_t id, bool lecture, bool ecriture) {
  epoll_event e{};
  e.events = masque(lecture, ecriture);
  e.data.u64 = id;
  ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd(s), &e);
}

void Scruteur::retirer(Socket s) { ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd(s), nullptr); }

// A delay of -1 waits without limit and 0 does not wait. A wait cut by a signal gives n = -1 and
// so an empty list. At most 256 events come per call; the others are still pending for the next
// one.
void Scruteur::attendre(std::vector<Evenement>& evenements, int delaiMs) {
  evenements.clear();
  epoll_event lus[256];
  int n = ::epoll_wait(m_epoll, lus, 256, delaiMs);
  for (int i = 0; i < n; ++i) {
    // Empties the wake-up counter, or epoll would report it again at once. The first read resets
    // it to 0, the next one fails with EAGAIN and ends the loop. The event with id 0 is still
    // passed on to the caller.
    if (lus[i].data.u64 == 0) {
      std::uint64_t v;
      while (::read(m_reveil, &v, sizeof v) > 0) {
      }
    }
    const std::uint32_t ev = lus[i].events;
    // The peer's end of sending is shown as readable: the caller then reads and gets 0.
    evenements.push_back(Evenement{lus[i].data.u64, (ev & (EPOLLIN | EPOLLRDHUP)) != 0, (ev & EPOLLOUT) != 0,
                                   (ev & (EPOLLERR | EPOLLHUP)) != 0});
  }
}

// Can be called from another thread to end a wait in attendre. Several calls before the next wait
// add up in one counter and give a single event.
void Scruteur::reveiller() {
  const std::uint64_t un = 1;
  [[maybe_unused]] auto n = ::write(m_reveil, &un, sizeof un);
}

// A relative XDG_DATA_HOME is ignored, as the XDG rules ask. With HOME=/home/u the result is
// "/home/u/.local/share". With neither variable usable there is no folder, and the state is not
// kept on disk.
std::optional<std::string> dossierDonneesLocales() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg);
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return std::string(home) + "/.local/share";
  return std::nullopt;
}

// Writes a temporary file beside the target, then renames it over the target, so a reader finds
// the old text or the new one, never a part. A failure up to the rename leaves the target as it
// was. A failure to sync the folder is an error too, although the new text is already in place.
Resultat<Rien> ecrireFichierPrive(const std::string& chemin, const std::string& contenu) {
  namespace fs = std::filesystem;
  const fs::path cible(chemin);
  std::error_code ec;
  fs::create_directories(cible.parent_path(), ec);
  if (ec) return echec("mkdir(" + cible.parent_path().string() + "): " + ec.message());
  // The process id and the counter keep names apart between processes and between threads;
  // supprimerTemporairesOrphelins reads the id back from the name.
  static std::atomic<unsigned> compteur{0};
  const std::string temporaire =
      chemin + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(compteur.fetch_add(1));
  int f = ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (f < 0) return echec(erreurAppel("open(" + temporaire + ")", errno));
  std::size_t ecrit = 0;
  // write may take only part of the bytes, so the loop goes on from where it stopped.
  while (ecrit < contenu.size()) {
    ssize_t n = ::write(f, contenu.data() + ecrit, contenu.size() - ecrit);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = errno;
      ::close(f);
      ::unlink(temporaire.c_str());
      return echec(erreurAppel("write(" + temporaire + ")", e));
    }
    ecrit += static_cast<std::size_t>(n);
  }
  ::fchmod(f, 0600);  // also when an older temporary of the same name existed
  // Synced before the rename, and the folder after it: an "ok" given after this survives a power cut.
  if (::fsync(f) != 0) {
    const int e = errno;
    ::close(f);
    ::unlink(temporaire.c_str());
    return echec(erreurAppel("fsync(" + temporaire + ")", e));
  }
  // Some file systems report a failed write only at close, so its result counts before the rename.
  if (::close(f) != 0) {
    const int e = errno;
    ::unlink(temporaire.c_str());
    return echec(erreurAppel("close(" + temporaire + ")", e));
  }
  if (::rename(temporaire.c_str(), chemin.c_str()) != 0) {
    const int e = errno;
    ::unlink(temporaire.c_str());
    return echec(erreurAppel("rename(" + chemin + ")", e));
  }
  const std::string dossier = cible.parent_path().string();
  int d = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return echec(erreurAppel("open(" + dossier + ")", errno));
  const int synchro = ::fsync(d);
  // Kept now, because close may change errno before the message is built.
  const int e = errno;
  ::close(d);
  if (synchro != 0) return echec(erreurAppel("fsync(" + dossier + ")", e));
  return Rien{};
}

// Removes what a writer stopped midway left beside the file. An error while listing the folder
// just ends the sweep.
void supprimerTemporairesOrphelins(const std::string& chemin) {
  namespace fs = std::filesystem;
  const fs::path cible(chemin);
  const std::string prefixe = cible.filename().string() + ".tmp-";
  std::error_code ec;
  for (fs::directory_iterator it(cible.parent_path(), ec), fin; !ec && it != fin; it.increment(ec)) {
    const std::string nom = it->path().filename().string();
    if (!nom.starts_with(prefixe)) continue;
    // "wifi_state.json.tmp-1234-0" gives 1234, as strtol stops at the dash. Signal 0 sends nothing
    // and only tests that the process exists; any error other than ESRCH, such as EPERM, counts as
    // alive. A name without a number gives 0 and is removed.
    const long pid = std::strtol(nom.c_str() + prefixe.size(), nullptr, 10);
    // A live writer (this process, or another one sharing the folder) keeps its temporary file.
    if (pid > 0 && (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
    ::unlink(it->path().c_str());
  }
}

// Absent is kept apart from Erreur so that a first start does not look like damage. After Erreur,
// contenu may hold only the first part of the file.
Lecture lireFichier(const std::string& chemin, std::string& contenu, std::string& erreur) {
  int f = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
  if (f < 0) {
    if (errno == ENOENT) return Lecture::Absent;
    erreur = erreurAppel("open(" + chemin + ")", errno);
    return Lecture::Erreur;
  }
  contenu.clear();
  char tampon[65536];
  for (;;) {
    ssize_t n = ::read(f, tampon, sizeof tampon);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      erreur = erreurAppel("read(" + chemin + ")", errno);
      ::close(f);
      return Lecture::Erreur;
    }
    if (n == 0) break;
    contenu.append(tampon, static_cast<std::size_t>(n));
  }
  ::close(f);
  return Lecture::Lu;
}

// An existing file named vers is replaced. The folder is not synced here.
Resultat<Rien> renommer(const std::string& de, const std::string& vers) {
  if (::rename(de.c_str(), vers.c_str()) != 0) return echec(erreurAppel("rename(" + de + ")", errno));
  return Rien{};
}

// Opens, appends, syncs and closes in one call. After an error, part of the bytes may remain at
// the end of the file.
Resultat<Rien> ajouterDurablement(const std::string& chemin, const std::string& octets) {
  const int f = ::open(chemin.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (f < 0) return echec(erreurAppel("open(" + chemin + ")", errno));
  std::size_t ecrit = 0;
  while (ecrit < octets.size()) {
    const ssize_t n = ::write(f, octets.data() + ecrit, octets.size() - ecrit);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = errno;
      ::close(f);
      return echec(erreurAppel("write(" + chemin + ")", e));
    }
    ecrit += static_cast<std::size_t>(n);
  }
  if (::fsync(f) != 0) {
    const int e = errno;
    ::close(f);
    return echec(erreurAppel("fsync(" + chemin + ")", e));
  }
  ::close(f);
  return Rien{};
}

// Opens the log for appending and leaves it open for many writes; the caller closes it with
// fermerFichier.
Resultat<Fichier> ouvrirAjout(const std::string& chemin) {
  namespace fs = std::filesystem;
  const fs::path cible(chemin);
  std::error_code ec;
  fs::create_directories(cible.parent_path(), ec);
  if (ec) return echec("mkdir(" + cible.parent_path().string() + "): " + ec.message());
  bool cree = false;
  int f = ::open(chemin.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  // Opening first without O_CREAT tells whether the file is new. Only then does the folder need a
  // sync, without which a power cut could lose the file's name and all that was appended to it.
  if (f < 0 && errno == ENOENT) {
    f = ::open(chemin.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    cree = true;
  }
  if (f < 0) return echec(erreurAppel("open(" + chemin + ")", errno));
  if (cree) {
    const std::string dossier = cible.parent_path().string();
    const int d = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int synchro = d < 0 ? -1 : ::fsync(d);
    // Holds the error of the open or of the fsync, whichever failed, before the closes below can
    // change it.
    const int e = errno;
    if (d >= 0) ::close(d);
    if (synchro != 0) {
      ::close(f);
      return echec(erreurAppel("fsync(" + dossier + ")", e));
    }
  }
  return static_cast<Fichier>(f);
}

// Neither syncs nor closes. After a failure the log may end with part of a line, which is why the
// journal folds before it appends again.
Resultat<Rien> ecrireAjout(Fichier f, const std::string& octets) {
  std::size_t ecrit = 0;
  while (ecrit < octets.size()) {
    const ssize_t n = ::write(static_cast<int>(f), octets.data() + ecrit, octets.size() - ecrit);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno, so "no space left" is reported in its place.
    if (n <= 0) return echec(erreurAppel("write", n < 0 ? errno : ENOSPC));
    ecrit += static_cast<std::size_t>(n);
  }
  return Rien{};
}

// One sync covers all the writes made before it on this file, which is what lets a batch share it.
Resultat<Rien> synchroniser(Fichier f) {
  if (::fsync(static_cast<int>(f)) != 0) return echec(erreurAppel("fsync", errno));
  return Rien{};
}

// Accepts kFichierInvalide, so the journal can call it when no log is open.
void fermerFichier(Fichier f) {
  if (f != kFichierInvalide) ::close(static_cast<int>(f));
}

// Device and inode together identify a file. If the path was renamed over, f still points to the
// old file and the inodes differ; if it was deleted, stat fails. Either way the write is refused.
Resultat<Rien> toujoursEnPlace(Fichier f, const std::string& chemin) {
  struct stat ouvert = {};
  struct stat nomme = {};
  if (::fstat(static_cast<int>(f), &ouvert) != 0) return echec(erreurAppel("fstat(" + chemin + ")", errno));
  if (::stat(chemin.c_str(), &nomme) != 0) return echec(erreurAppel("stat(" + chemin + ")", errno));
  if (ouvert.st_dev != nomme.st_dev || ouvert.st_ino != nomme.st_ino)
    return echec(chemin + " : remplacé pendant que le serveur l'écrivait");
  return Rien{};
}

// Returns an empty name on failure. The last byte of the buffer is never offered to gethostname,
// so a name cut short still ends with a zero.
std::string nomMachine() {
  char nom[256] = {};
  if (::gethostname(nom, sizeof nom - 1) != 0) return {};
  std::string s(nom);
  // Only A to Z are lowered, by hand, so the locale has no effect on the result.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// With flags at 0 the call waits until the kernel's generator is ready. It may give fewer bytes
// than asked, hence the loop. After an error the buffer is only partly filled and must not be
// used.
Resultat<Rien> octetsAleatoires(void* tampon, std::size_t taille) {
  auto* p = static_cast<unsigned char*>(tampon);
  std::size_t lu = 0;
  while (lu < taille) {
    ssize_t n = ::getrandom(p + lu, taille - lu, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return echec(erreurAppel("getrandom", errno));
    lu += static_cast<std::size_t>(n);
  }
  return Rien{};
}

}  // namespace korvel::lan::plateforme
