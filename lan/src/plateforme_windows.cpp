// Windows implementation of korvel/lan/plateforme.hpp: Winsock 2, WSAPoll, BCryptGenRandom, and files
// through the wide-character API (every path the rest of the server hands over is UTF-8).
#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h first: windows.h alone would bring the old winsock.h.
#include <bcrypt.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "korvel/lan/plateforme.hpp"
#include "korvel/texte_windows.hpp"

namespace korvel::lan::plateforme {

// State behind one Scruteur, shared by the threads that call it. The mutex guards the socket table
// only: the wake-up socket and its address are set in the constructor and merely read afterwards,
// which is why reveiller and the drain in attendre use them without the lock.
struct Scruteur::Interne {
  struct Interet {
    // The id comes back in the event for this socket. attendre gives 0 to its own wake-up socket,
    // so a watched socket needs a different value.
    std::uint64_t id;
    bool lecture;
    bool ecriture;
  };
  std::mutex verrou;
  std::unordered_map<Socket, Interet> sockets;
  SOCKET reveil = INVALID_SOCKET;  // UDP on 127.0.0.1, sending to itself: WSAPoll watches only sockets
  sockaddr_in adresseReveil{};
};

namespace {

using korvel::windows::etroit;
using korvel::windows::large;

// FormatMessageW allocates the text itself, hence the pointer passed by address and the LocalFree.
// A code the system has no text for gives "error 12345". The trailing line break and full stop are
// cut so that the message can sit inside a longer one: "Access is denied.\r\n" becomes "Access is
// denied".
std::string messageSysteme(DWORD code) {
  wchar_t* texte = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&texte), 0, nullptr);
  std::string r = n && texte ? etroit(std::wstring(texte, n)) : "error " + std::to_string(code);
  if (texte) ::LocalFree(texte);
  while (!r.empty() && (r.back() == '\n' || r.back() == '\r' || r.back() == ' ' || r.back() == '.'))
    r.pop_back();
  return r;
}

std::string erreurAppel(const std::string& appel, DWORD code) { return appel + ": " + messageSysteme(code); }
// Reads the thread's last Winsock error, so it has to run before any other socket call,
// closesocket included, can replace that code.
std::string erreurSocket(const std::string& appel) { return erreurAppel(appel, ::WSAGetLastError()); }

// Winsock is started once for the process and never cleaned up (the server ends with it).
bool winsockPret() {
  // A local static is initialised once even when several threads arrive together. The result is
  // kept, so a failed start is not tried again.
  static const bool pret = [] {
    WSADATA d;
    return ::WSAStartup(MAKEWORD(2, 2), &d) == 0;
  }();
  return pret;
}

SOCKET sk(Socket s) { return static_cast<SOCKET>(s); }

SOCKET nouveauSocket(int type, int protocole) {
  if (!winsockPret()) return INVALID_SOCKET;
  // Not inherited by a program the host starts (the close-on-exec of the POSIX version).
  return ::WSASocketW(AF_INET, type, protocole, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

bool nonBloquant(SOCKET s) {
  u_long un = 1;
  return ::ioctlsocket(s, FIONBIO, &un) == 0;
}

// Goes through UTF-16 because a path built from a narrow string would be read in the ANSI code
// page, which garbles accented names.
std::filesystem::path cheminLarge(const std::string& utf8) { return std::filesystem::path(large(utf8)); }

// Closes its handle at the end of the scope, so early returns need no cleanup. Code that closes
// the handle by hand must put INVALID_HANDLE_VALUE back, or it would be closed twice. CreateFileW
// fails with that same value, so a failed open needs no special case.
struct Poignee {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Poignee() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};

std::optional<std::string> variable(const wchar_t* nom) {
  // Called without a buffer, it returns the size including the terminator; the second call returns
  // the length without it. For a value of 4 characters n is 5 and lu is 4.
  const DWORD n = ::GetEnvironmentVariableW(nom, nullptr, 0);
  if (n == 0) return std::nullopt;
  std::wstring v(n, L'\0');
  const DWORD lu = ::GetEnvironmentVariableW(nom, v.data(), n);
  // An empty variable (n = 1, lu = 0) is treated like a missing one. lu >= n means the value grew
  // between the two calls and did not fit.
  if (lu == 0 || lu >= n) return std::nullopt;
  v.resize(lu);
  return etroit(v);
}

}  // namespace

// Listens on every IPv4 interface. With port 0 the system picks a free port, which portLocal can
// then read. The socket is returned in blocking mode: rendreNonBloquant has to follow before
// accepter can answer AucuneEnAttente.
Resultat<Socket> ouvrirEcoute(std::uint16_t port) {
  const std::string adresse = "0.0.0.0:" + std::to_string(port);
  SOCKET s = nouveauSocket(SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return echec(erreurSocket("WSASocketW"));
  // Windows' SO_REUSEADDR would let another program take the port from under us; the exclusive use is
  // its safe form (a listener may still bind beside connections in TIME_WAIT).
  BOOL un = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&un), sizeof un);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(port);
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    // The message is built before closesocket, which may overwrite the last error.
    const std::string e = erreurSocket("bind(" + adresse + ")");
    ::closesocket(s);
    return echec(e);
  }
  if (::listen(s, 1024) != 0) {
    const std::string e = erreurSocket("listen(" + adresse + ")");
    ::closesocket(s);
    return echec(e);
  }
  return static_cast<Socket>(s);
}

Resultat<std::uint16_t> portLocal(Socket s) {
  sockaddr_in a{};
  int n = sizeof a;
  if (::getsockname(sk(s), reinterpret_cast<sockaddr*>(&a), &n) != 0)
    return echec(erreurSocket("getsockname"));
  return static_cast<std::uint16_t>(ntohs(a.sin_port));
}

Resultat<Rien> rendreNonBloquant(Socket s) {
  if (!nonBloquant(sk(s))) return echec(erreurSocket("ioctlsocket(FIONBIO)"));
  return Rien{};
}

Acceptation accepter(Socket ecoute, Socket& connexion, std::uint32_t& adressePair,
                     std::uint32_t& adresseLocale) {
  sockaddr_in pair{};
  int n = sizeof pair;
  SOCKET c = ::accept(sk(ecoute), reinterpret_cast<sockaddr*>(&pair), &n);
  if (c == INVALID_SOCKET) {
    // On a non-blocking listener an empty queue is the normal end of an accept loop, not a
    // failure. It also happens when another loop took the connection first.
    return ::WSAGetLastError() == WSAEWOULDBLOCK ? Acceptation::AucuneEnAttente : Acceptation::Erreur;
  }
  ::SetHandleInformation(reinterpret_cast<HANDLE>(c), HANDLE_FLAG_INHERIT, 0);
  if (!nonBloquant(c)) {
    ::closesocket(c);
    return Acceptation::Erreur;
  }
  connexion = static_cast<Socket>(c);
  adressePair = pair.sin_family == AF_INET ? ntohl(pair.sin_addr.s_addr) : 0;
  sockaddr_in local{};
  // accept has overwritten n with the length of the peer's address, so it is set again before
  // getsockname.
  n = sizeof local;
  adresseLocale =
      ::getsockname(c, reinterpret_cast<sockaddr*>(&local), &n) == 0 && local.sin_family == AF_INET
          ? ntohl(local.sin_addr.s_addr)
          : 0;
  return Acceptation::Connexion;
}

// Returns the number of bytes read, 0 when the peer has finished sending, -1 when nothing is
// available yet and -2 on a real error. The size is capped at 1 GiB because recv takes an int.
long lire(Socket s, char* tampon, std::size_t taille) {
  const int n = ::recv(sk(s), tampon, static_cast<int>(std::min<std::size_t>(taille, 1 << 30)), 0);
  if (n >= 0) return n;
  return ::WSAGetLastError() == WSAEWOULDBLOCK ? -1 : -2;
}

// May accept fewer bytes than given, and the caller must send the rest later. -1 means the send
// buffer is full and the socket should be watched for writing; -2 means the connection failed.
long ecrire(Socket s, const char* donnees, std::size_t taille) {
  const int n = ::send(sk(s), donnees, static_cast<int>(std::min<std::size_t>(taille, 1 << 30)), 0);
  if (n >= 0) return n;
  return ::WSAGetLastError() == WSAEWOULDBLOCK ? -1 : -2;
}

// Ends only the sending side: the peer reads what is still queued and then an end of stream, while
// this side can go on reading. The socket still has to be released with fermer.
void fermerEcriture(Socket s) { ::shutdown(sk(s), SD_SEND); }
void fermer(Socket s) { ::closesocket(sk(s)); }

// Finds which local address the routing table would use to reach ip. Connecting a UDP socket sends
// no packet; it only fixes the route and the source address, which getsockname then reads. The
// result is in host byte order, and empty when ip is not a dotted IPv4 address or no route exists.
std::optional<std::uint32_t> adresseLocaleVers(const char* ip, std::uint16_t port) {
  SOCKET s = nouveauSocket(SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) return std::nullopt;
  std::optional<std::uint32_t> r;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  sockaddr_in cible{};
  cible.sin_family = AF_INET;
  cible.sin_port = htons(port);
  int n = sizeof local;
  if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
      ::inet_pton(AF_INET, ip, &cible.sin_addr) == 1 &&
      ::connect(s, reinterpret_cast<sockaddr*>(&cible), sizeof cible) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&local), &n) == 0 && local.sin_family == AF_INET) {
    r = ntohl(local.sin_addr.s_addr);
  }
  ::closesocket(s);
  return r;
}

// A failure does not throw: it is kept in m_erreur for pret to report, and the wake-up socket
// stays invalid, a case attendre, reveiller and the destructor each test for.
Scruteur::Scruteur() : m_interne(new Interne) {
  SOCKET r = nouveauSocket(SOCK_DGRAM, IPPROTO_UDP);
  if (r == INVALID_SOCKET) {
    m_erreur = erreurSocket("WSASocketW");
    return;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int n = sizeof a;
  // Port 0 is bound, so getsockname must follow to learn the port really given: that address is
  // where reveiller sends. Non-blocking mode is required by attendre, whose drain loop reads until
  // nothing is left and would otherwise hang there.
  if (::bind(r, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(r, reinterpret_cast<sockaddr*>(&a), &n) != 0 || !nonBloquant(r)) {
    m_erreur = erreurSocket("wake-up socket");
    ::closesocket(r);
    return;
  }
  m_interne->reveil = r;
  m_interne->adresseReveil = a;
}

// No thread may still be inside attendre or reveiller. The watched sockets are not closed here;
// they belong to whoever added them.
Scruteur::~Scruteur() {
  if (m_interne->reveil != INVALID_SOCKET) ::closesocket(m_interne->reveil);
  delete m_interne;
}

Resultat<Rien> Scruteur::pret() const {
  if (!m_erreur.empty()) return echec(m_erreur);
  return Rien{};
}

// Every listener's sockets are level-triggered as with epoll; `exclusif` has no WSAPoll counterpart: every
// loop watching the listener wakes, and the ones that find no connection left go back to waiting.
void Scruteur::ajouter(Socket s, std::uint64_t id, bool lecture, bool ecriture, bool) {
  // Adding a socket already present replaces its id and interests. A wait in progress works on its
  // own copy of the table, so the change counts from the next attendre; reveiller cuts the current
  // wait short.
  std::lock_guard<std::mutex> v(m_interne->verrou);
  m_interne->sockets[s] = Interne::Interet{id, lecture, ecriture};
}

void Scruteur::modifier(Socket s, std::uint64_t id, bool lecture, bool ecriture) {
  std::lock_guard<std::mutex> v(m_interne->verrou);
  // An unknown socket is ignored rather than added, so a late modifier cannot bring back one that
  // retirer took out.
  auto it = m_interne->sockets.find(s);
  if (it != m_interne->sockets.end()) it->second = Interne::Interet{id, lecture, ecriture};
}

// Belongs before fermer: a closed socket left in the table would be reported as POLLNVAL at each
// wait, and Windows may give its number to a new connection. A wait already under way can still
// deliver one last event for this id.
void Scruteur::retirer(Socket s) {
  std::lock_guard<std::mutex> v(m_interne->verrou);
  m_interne->sockets.erase(s);
}

// Copies the table under the lock, then polls without it, so ajouter, modifier and retirer are not
// held up for the length of the wait. evenements stays empty after a timeout.
void Scruteur::attendre(std::vector<Evenement>& evenements, int delaiMs) {
  evenements.clear();
  std::vector<WSAPOLLFD> surveilles;
  // Parallel to surveilles: ids[i] belongs to surveilles[i], so both vectors must be filled
  // together.
  std::vector<std::uint64_t> ids;
  {
    std::lock_guard<std::mutex> v(m_interne->verrou);
    surveilles.reserve(m_interne->sockets.size() + 1);
    ids.reserve(m_interne->sockets.size() + 1);
    if (m_interne->reveil != INVALID_SOCKET) {
      surveilles.push_back(WSAPOLLFD{m_interne->reveil, POLLRDNORM, 0});
      ids.push_back(0);
    }
    for (const auto& [s, interet] : m_interne->sockets) {
      // A socket watched for nothing is left out: WSAPoll would still report its peer's close
      // (POLLHUP), level-triggered, at every wait until a worker is done with it. Its failure is
      // found by the worker's own write instead.
      if (!interet.lecture && !interet.ecriture) continue;
      const SHORT masque =
          static_cast<SHORT>((interet.lecture ? POLLRDNORM : 0) | (interet.ecriture ? POLLWRNORM : 0));
      surveilles.push_back(WSAPOLLFD{sk(s), masque, 0});
      ids.push_back(interet.id);
    }
  }
  // WSAPoll refuses an empty array at once; sleeping keeps the caller's loop at its usual pace.
  // This needs a missing wake-up socket as well as no socket of interest.
  if (surveilles.empty()) {
    ::Sleep(static_cast<DWORD>(delaiMs));
    return;
  }
  const int n = ::WSAPoll(surveilles.data(), static_cast<ULONG>(surveilles.size()), delaiMs);
  if (n <= 0) {
    if (n < 0) ::Sleep(static_cast<DWORD>(std::min(delaiMs, 10)));  // no busy loop on a poll error
    return;
  }
  for (std::size_t i = 0; i < surveilles.size(); ++i) {
    const SHORT ev = surveilles[i].revents;
    if (ev == 0) continue;
    // All waiting datagrams are read, so several reveiller calls merge into one event. Left
    // unread, they would make every later wait return immediately. The wake-up is still passed on
    // to the caller, as a readable event with id 0.
    if (ids[i] == 0) {
      char poubelle[64];
      while (::recv(m_interne->reveil, poubelle, sizeof poubelle, 0) > 0) {
      }
    }
    // POLLHUP also comes with a peer's half-close, which epoll reports as readable (EPOLLRDHUP): reading
    // then tells an end of stream from data, so it counts as readable, not as an error.
    evenements.push_back(Evenement{ids[i], (ev & (POLLRDNORM | POLLHUP)) != 0, (ev & POLLWRNORM) != 0,
                                   (ev & (POLLERR | POLLNVAL)) != 0});
  }
}

// Can be called from any thread. If no wait is running, the datagram stays queued and the next
// attendre returns at once, so the wake-up is not lost.
void Scruteur::reveiller() {
  if (m_interne->reveil == INVALID_SOCKET) return;
  // One byte rather than an empty datagram: recv would return 0 for the latter and stop the drain
  // loop early.
  const char un = 1;
  ::sendto(m_interne->reveil, &un, 1, 0, reinterpret_cast<const sockaddr*>(&m_interne->adresseReveil),
           sizeof m_interne->adresseReveil);
}

std::optional<std::string> dossierDonneesLocales() {
  // LOCALAPPDATA only when it names an absolute folder ("C:\…" or "\\server\share\…"); without it
  // there is no state file, as on a machine whose profile is not set up.
  auto v = variable(L"LOCALAPPDATA");
  // On Windows an absolute path needs both a root name and a root directory, so "C:temp" and
  // "\temp" are refused too.
  if (!v || v->empty() || !cheminLarge(*v).is_absolute()) return std::nullopt;
  return v;
}

// Replaces the file as a whole: the content goes to a temporary file, which is flushed and then
// renamed over the target. A reader sees the old content or the new, not a mixture, and a failure
// before the rename leaves the old file as it was.
Resultat<Rien> ecrireFichierPrive(const std::string& chemin, const std::string& contenu) {
  namespace fs = std::filesystem;
  const fs::path cible = cheminLarge(chemin);
  std::error_code ec;
  fs::create_directories(cible.parent_path(), ec);
  if (ec) return echec("CreateDirectoryW(" + etroit(cible.parent_path().wstring()) + "): " + ec.message());
  // The folder under %LOCALAPPDATA% is the user's own by its inherited access list: no mode to set.
  static std::atomic<unsigned> compteur{0};
  // Sits in the target's folder so that the rename stays on one volume. The process id separates
  // processes and the counter separates threads and calls, as in "etat.json.tmp-4120-0".
  // supprimerTemporairesOrphelins reads the id back from this name, so the two must change
  // together.
  const std::string temporaire = chemin + ".tmp-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                 std::to_string(compteur.fetch_add(1));
  const std::wstring tmp = large(temporaire);
  Poignee f;
  // CREATE_ALWAYS overwrites a leftover from an earlier process that had the same id.
  f.h = ::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f.h == INVALID_HANDLE_VALUE)
    return echec(erreurAppel("CreateFileW(" + temporaire + ")", ::GetLastError()));
  std::size_t ecrit = 0;
  while (ecrit < contenu.size()) {
    DWORD n = 0;
    // WriteFile counts in a DWORD, so larger contents go in pieces: 2.5 GiB takes at least three
    // writes.
    const DWORD morceau = static_cast<DWORD>(std::min<std::size_t>(contenu.size() - ecrit, 1 << 30));
    if (!::WriteFile(f.h, contenu.data() + ecrit, morceau, &n, nullptr) || n == 0) {
      // Saved first, since the cleanup calls can change it. The handle is closed before the
      // deletion because it was opened without sharing, which would make DeleteFileW fail.
      const DWORD e = ::GetLastError();
      ::CloseHandle(f.h);
      f.h = INVALID_HANDLE_VALUE;
      ::DeleteFileW(tmp.c_str());
      return echec(erreurAppel("WriteFile(" + temporaire + ")", e));
    }
    ecrit += n;
  }
  // Flushed before the replace, and the replace written through: an "ok" given after this survives a
  // power cut (Windows has no folder to sync; MOVEFILE_WRITE_THROUGH waits for the rename itself).
  if (!::FlushFileBuffers(f.h)) {
    const DWORD e = ::GetLastError();
    ::CloseHandle(f.h);
    f.h = INVALID_HANDLE_VALUE;
    ::DeleteFileW(tmp.c_str());
    return echec(erreurAppel("FlushFileBuffers(" + temporaire + ")", e));
  }
  ::CloseHandle(f.h);
  // The rename below needs the handle closed for the same reason.
  f.h = INVALID_HANDLE_VALUE;
  if (!::MoveFileExW(tmp.c_str(), cible.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD e = ::GetLastError();
    ::DeleteFileW(tmp.c_str());
    return echec(erreurAppel("MoveFileExW(" + chemin + ")", e));
  }
  return Rien{};
}

// Removes temporary files left by writers that died before their rename. It is best effort: a
// missing folder or a listing error ends the loop silently.
void supprimerTemporairesOrphelins(const std::string& chemin) {
  namespace fs = std::filesystem;
  const fs::path cible = cheminLarge(chemin);
  const std::wstring prefixe = cible.filename().wstring() + L".tmp-";
  std::error_code ec;
  for (fs::directory_iterator it(cible.parent_path(), ec), fin; !ec && it != fin; it.increment(ec)) {
    const std::wstring nom = it->path().filename().wstring();
    if (!nom.starts_with(prefixe)) continue;
    // Parsing stops at the second hyphen: "4120-3" gives 4120. A name without a number there gives
    // 0 and is left alone.
    const unsigned long pid = std::wcstoul(nom.c_str() + prefixe.size(), nullptr, 10);
    if (pid == 0) continue;
    // A live writer (this process, or another one sharing the folder) keeps its temporary file; a
    // process that cannot be asked (another user's) counts as live.
    bool vivant = pid == ::GetCurrentProcessId();
    if (!vivant) {
      HANDLE p = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
      if (p) {
        DWORD code = 0;
        // A process that has ended can still be opened while someone holds a handle to it, so its
        // exit code decides.
        vivant = ::GetExitCodeProcess(p, &code) && code == STILL_ACTIVE;
        ::CloseHandle(p);
      } else {
        // OpenProcess gives ERROR_INVALID_PARAMETER when no process has this id. If the id has
        // been reused by another program, the file is simply kept until a later pass.
        vivant = ::GetLastError() != ERROR_INVALID_PARAMETER;
      }
    }
    if (!vivant) ::DeleteFileW(it->path().c_str());
  }
}

// Absent is kept apart from Erreur so that a caller can treat a file not yet written as a normal
// case. erreur is set only for Erreur, and contenu is to be used only after Lu: a read that fails
// midway leaves the part already read.
Lecture lireFichier(const std::string& chemin, std::string& contenu, std::string& erreur) {
  const std::wstring c = large(chemin);
  Poignee f;
  // Sharing everything, deletion included, lets other programs write, rename or delete the file
  // while it is being read.
  f.h = ::CreateFileW(c.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f.h == INVALID_HANDLE_VALUE) {
    const DWORD e = ::GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return Lecture::Absent;
    erreur = erreurAppel("CreateFileW(" + chemin + ")", e);
    return Lecture::Erreur;
  }
  contenu.clear();
  char tampon[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(f.h, tampon, sizeof tampon, &n, nullptr)) {
      erreur = erreurAppel("ReadFile(" + chemin + ")", ::GetLastError());
      return Lecture::Erreur;
    }
    if (n == 0) break;
    contenu.append(tampon, n);
  }
  return Lecture::Lu;
}

// Replaces an existing target and returns once the move is on disk. Without MOVEFILE_COPY_ALLOWED,
// a move to another volume fails instead of becoming a copy.
Resultat<Rien> renommer(const std::string& de, const std::string& vers) {
  if (!::MoveFileExW(large(de).c_str(), large(vers).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return echec(erreurAppel("MoveFileExW(" + de + ")", ::GetLastError()));
  return Rien{};
}

// Opens, appends, flushes and closes in one call, so success means the bytes are on disk. The file
// is created if needed but its folder is not, unlike in ouvrirAjout.
Resultat<Rien> ajouterDurablement(const std::string& chemin, const std::string& octets) {
  const std::wstring c = large(chemin);
  Poignee f;
  // With FILE_APPEND_DATA alone, each write lands at the end of the file without any seek. Sharing
  // only reads keeps a second writer out while this handle is open.
  f.h = ::CreateFileW(c.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f.h == INVALID_HANDLE_VALUE) return echec(erreurAppel("CreateFileW(" + chemin + ")", ::GetLastError()));
  std::size_t ecrit = 0;
  while (ecrit < octets.size()) {
    DWORD n = 0;
    const DWORD morceau = static_cast<DWORD>(std::min<std::size_t>(octets.size() - ecrit, 1 << 30));
    if (!::WriteFile(f.h, octets.data() + ecrit, morceau, &n, nullptr) || n == 0)
      return echec(erreurAppel("WriteFile(" + chemin + ")", ::GetLastError()));
    ecrit += n;
  }
  if (!::FlushFileBuffers(f.h))
    return echec(erreurAppel("FlushFileBuffers(" + chemin + ")", ::GetLastError()));
  return Rien{};
}

// For a file kept open across many appends: ecrireAjout writes, synchroniser makes the writes
// durable, and the caller ends with fermerFichier, since no Poignee owns this handle.
Resultat<Fichier> ouvrirAjout(const std::string& chemin) {
  namespace fs = std::filesystem;
  const fs::path cible = cheminLarge(chemin);
  std::error_code ec;
  fs::create_directories(cible.parent_path(), ec);
  if (ec) return echec("CreateDirectoryW(" + etroit(cible.parent_path().wstring()) + "): " + ec.message());
  // Windows has no folder to sync: a created file's entry is made durable by the file system's own log.
  HANDLE h = ::CreateFileW(cible.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return echec(erreurAppel("CreateFileW(" + chemin + ")", ::GetLastError()));
  return reinterpret_cast<Fichier>(h);
}

// Success only means that the system has the bytes; they survive a power cut once synchroniser has
// succeeded. Several appends can thus share one flush.
Resultat<Rien> ecrireAjout(Fichier f, const std::string& octets) {
  HANDLE h = reinterpret_cast<HANDLE>(f);
  std::size_t ecrit = 0;
  while (ecrit < octets.size()) {
    DWORD n = 0;
    const DWORD morceau = static_cast<DWORD>(std::min<std::size_t>(octets.size() - ecrit, 1 << 30));
    if (!::WriteFile(h, octets.data() + ecrit, morceau, &n, nullptr) || n == 0)
      return echec(erreurAppel("WriteFile", ::GetLastError()));
    ecrit += n;
  }
  return Rien{};
}

Resultat<Rien> synchroniser(Fichier f) {
  if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(f)))
    return echec(erreurAppel("FlushFileBuffers", ::GetLastError()));
  return Rien{};
}

void fermerFichier(Fichier f) {
  if (f != kFichierInvalide) ::CloseHandle(reinterpret_cast<HANDLE>(f));
}

// The handle from ouvrirAjout does not share deletion, so Windows refuses to rename or delete the
// file while it is open, and there is nothing to check.
Resultat<Rien> toujoursEnPlace(Fichier, const std::string&) { return Rien{}; }

// Host name in lower case, or empty on failure: "PC-Salon" gives "pc-salon". Only ASCII letters
// change, so the bytes of a multi-byte UTF-8 character stay intact.
std::string nomMachine() {
  wchar_t nom[256] = {};
  // In: the room in the buffer. Out: the length without the terminator.
  DWORD n = 255;
  if (!::GetComputerNameExW(ComputerNameDnsHostname, nom, &n)) return {};
  std::string s = etroit(std::wstring(nom, n));
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A size of 0 succeeds without touching the buffer. After a failure part of it may be unfilled, so
// its content must not be used.
Resultat<Rien> octetsAleatoires(void* tampon, std::size_t taille) {
  auto* p = static_cast<unsigned char*>(tampon);
  while (taille > 0) {
    const ULONG morceau = static_cast<ULONG>(std::min<std::size_t>(taille, 1 << 30));
    // The null algorithm handle is valid only together with this flag.
    const NTSTATUS r = ::BCryptGenRandom(nullptr, p, morceau, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (r != 0) return echec("BCryptGenRandom: status " + std::to_string(static_cast<unsigned long>(r)));
    p += morceau;
    taille -= morceau;
  }
  return Rien{};
}

}  // namespace korvel::lan::plateforme
