/*
 * Does the tests' system work through Winsock and the wide-character Win32 API, converting UTF-8
 * names and values with `large` on the way in and `etroit` on the way out. Sockets travel as ints
 * and are cast back to SOCKET at each call. Both process helpers start their child through
 * lancerCmd, one waiting for it to end and the other keeping it for the whole run.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "korvel/texte_windows.hpp"
#include "systeme_test.hpp"

namespace korvel::lan::test::systeme {

const char* const kVariableDonnees = "LOCALAPPDATA";
const char* const kVariablePersonnelle = "USERPROFILE";
const bool kModesPosix = false;

namespace {

using korvel::windows::etroit;
using korvel::windows::large;

// The server starts Winsock on its first socket; a test may open one before any server exists.
void winsock() {
  // The static's initialiser runs once, even with several threads, so calling this before each
  // socket doesn't repeat WSAStartup.
  static const bool pret = [] {
    WSADATA d;
    return ::WSAStartup(MAKEWORD(2, 2), &d) == 0;
  }();
  (void)pret;
}

}  // namespace

std::string creerDossierTemporaire(const std::string& prefixe) {
  static std::atomic<unsigned> compteur{0};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int essai = 0; essai < 100; ++essai) {
    // CreateDirectoryW fails on a name that exists, so success means the folder is new; each retry
    // takes the next counter value. Prefix "t", process 412, counter 0 and tick 1234567 give
    // "t412-0-34567".
    const std::filesystem::path p =
        base / (large(prefixe) + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                std::to_wstring(compteur.fetch_add(1)) + L"-" + std::to_wstring(::GetTickCount64() % 100000));
    if (::CreateDirectoryW(p.c_str(), nullptr)) return etroit(p.wstring());
  }
  throw std::runtime_error("CreateDirectoryW");
}

std::optional<std::string> lireVariable(const char* nom) {
  const std::wstring n = large(nom);
  const DWORD taille = ::GetEnvironmentVariableW(n.c_str(), nullptr, 0);
  if (taille == 0) return std::nullopt;
  // The size query counts the terminating null, the second call doesn't: for "abc" `taille` is 4
  // and `lu` is 3, and the resize drops the extra character.
  std::wstring v(taille, L'\0');
  const DWORD lu = ::GetEnvironmentVariableW(n.c_str(), v.data(), taille);
  v.resize(lu);
  return etroit(v);
}
void definirVariable(const char* nom, const std::string& valeur) {
  ::SetEnvironmentVariableW(large(nom).c_str(), large(valeur).c_str());
}
void retirerVariable(const char* nom) { ::SetEnvironmentVariableW(large(nom).c_str(), nullptr); }

int socketTcp() {
  winsock();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  return s == INVALID_SOCKET ? -1 : static_cast<int>(s);
}
void fermerSocket(int s) { ::closesocket(static_cast<SOCKET>(s)); }

int attendreLisible(int s, int delaiMs) {
  WSAPOLLFD p{static_cast<SOCKET>(s), POLLRDNORM, 0};
  const int n = ::WSAPoll(&p, 1, delaiMs);
  return n < 0 ? -1 : n;
}

long lireSansAttendre(int s, char* tampon, std::size_t taille) {
  u_long disponible = 0;
  if (::ioctlsocket(static_cast<SOCKET>(s), FIONREAD, &disponible) != 0) return -1;
  // Zero bytes pending means either nothing yet or a closed peer. A poll without delay tells them
  // apart: only when it reports 1 is recv called, which then returns 0 at end of stream instead of
  // blocking.
  if (disponible == 0 && attendreLisible(s, 0) != 1) return -1;
  const int n = ::recv(static_cast<SOCKET>(s), tampon, static_cast<int>(taille), 0);
  return n < 0 ? -1 : n;
}

void petitTamponReception(int s, int octets) {
  ::setsockopt(static_cast<SOCKET>(s), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&octets),
               sizeof octets);
}

long identifiantProcessus() { return static_cast<long>(::GetCurrentProcessId()); }

namespace {
PROCESS_INFORMATION lancerCmd(const wchar_t* commande) {
  wchar_t systeme[MAX_PATH];
  const UINT n = ::GetSystemDirectoryW(systeme, MAX_PATH);
  const std::wstring cmd = std::wstring(systeme, n) + L"\\cmd.exe";
  // CreateProcessW may write into its command line, so it gets a mutable string. The caller owns
  // both handles in the result and must close them.
  std::wstring ligne = std::wstring(L"cmd.exe /C ") + commande;
  STARTUPINFOW demarrage{};
  demarrage.cb = sizeof demarrage;
  PROCESS_INFORMATION p{};
  if (!::CreateProcessW(cmd.c_str(), ligne.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &demarrage, &p))
    throw std::runtime_error("CreateProcessW");
  return p;
}
}  // namespace

std::optional<std::string> sortieCommande(const std::string& ligne) {
  FILE* f = ::_wpopen(large(ligne).c_str(), L"rb");
  if (!f) return std::nullopt;
  std::string sortie;
  char tampon[4096];
  for (std::size_t n; (n = std::fread(tampon, 1, sizeof tampon, f)) > 0;) sortie.append(tampon, n);
  const int etat = ::_pclose(f);
  // A command that exits with 1 after printing something still returns its output.
  if (etat == 9009 || (etat == 1 && sortie.empty())) return std::nullopt;  // cmd: command not found
  return sortie;
}

long processusVivant() {
  // One waiting child for the whole run, ended with the tests.
  static struct Enfant {
    // Started on the first call; later calls return the same identifier. At about one echo a
    // second, 3600 echoes last around an hour.
    PROCESS_INFORMATION p = lancerCmd(L"ping -n 3600 127.0.0.1 >NUL");
    ~Enfant() {
      ::TerminateProcess(p.hProcess, 0);
      ::CloseHandle(p.hThread);
      ::CloseHandle(p.hProcess);
    }
  } enfant;
  return static_cast<long>(enfant.p.dwProcessId);
}

long processusTermine() {
  PROCESS_INFORMATION p = lancerCmd(L"exit 0");
  ::WaitForSingleObject(p.hProcess, INFINITE);
  ::CloseHandle(p.hThread);
  ::CloseHandle(p.hProcess);  // the identifier is free once no handle holds the process
  return static_cast<long>(p.dwProcessId);
}

}  // namespace korvel::lan::test::systeme
