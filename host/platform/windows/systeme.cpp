// Opening files and links, and locating the user's folders, on Windows.
#include <windows.h>

#include <filesystem>
#include <optional>

#include "../plateforme.hpp"
#include "korvel/texte_windows.hpp"
#include "ligne_commande.hpp"

namespace korvel::plateforme {

namespace {

using korvel::windows::large;

std::string messageSysteme(DWORD code) {
  wchar_t* texte = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&texte), 0, nullptr);
  std::string r;
  if (n && texte) {
    const std::u8string u = std::filesystem::path(std::wstring(texte, n)).u8string();
    r.assign(u.begin(), u.end());
  } else {
    r = "erreur " + std::to_string(code);
  }
  if (texte) ::LocalFree(texte);
  while (!r.empty() && (r.back() == '\n' || r.back() == '\r' || r.back() == ' ' || r.back() == '.'))
    r.pop_back();
  return r;
}

// Read through the wide API: the CRT's narrow getenv answers in the code page, where a user name
// with accents is lost.
std::optional<std::filesystem::path> variable(const wchar_t* nom) {
  const DWORD n = ::GetEnvironmentVariableW(nom, nullptr, 0);
  if (n == 0) return std::nullopt;
  std::wstring v(n, L'\0');
  const DWORD lu = ::GetEnvironmentVariableW(nom, v.data(), n);
  if (lu == 0 || lu >= n) return std::nullopt;
  v.resize(lu);
  return std::filesystem::path(v);
}

}  // namespace

Resultat<Rien> lancerSansAttendre(const std::string& cheminOuUrl) {
  auto ligne = ligneCommandeOuvrir(large(cheminOuUrl));
  if (!ligne) return echec(ligne.erreur());
  // cmd.exe from the system folder, never one found in the working folder or on PATH.
  wchar_t systeme[MAX_PATH];
  const UINT n = ::GetSystemDirectoryW(systeme, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return echec("GetSystemDirectoryW: " + messageSysteme(::GetLastError()));
  const std::wstring cmd = std::wstring(systeme, n) + L"\\cmd.exe";
  std::wstring modifiable = ligne.valeur();  // CreateProcessW may write into its command line
  STARTUPINFOW demarrage{};
  demarrage.cb = sizeof demarrage;
  PROCESS_INFORMATION processus{};
  if (!::CreateProcessW(cmd.c_str(), modifiable.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &demarrage,
                        &processus))
    return echec("CreateProcessW: " + messageSysteme(::GetLastError()));
  // Not waited for: the shell opens the file or address on its own.
  ::CloseHandle(processus.hThread);
  ::CloseHandle(processus.hProcess);
  return Rien{};
}

// The Documents folder is %USERPROFILE%\Documents, else %LOCALAPPDATA% itself, else the working
// folder (dossierBase keeps that order). A relative value names no user folder and is not taken.
EnvironnementDossiers lireEnvironnementDossiers() {
  EnvironnementDossiers env;
  env.personnel = variable(L"USERPROFILE");
  if (env.personnel && !env.personnel->is_absolute()) env.personnel.reset();
  env.donneesLocales = variable(L"LOCALAPPDATA");
  if (env.donneesLocales && !env.donneesLocales->is_absolute()) env.donneesLocales.reset();
  std::error_code ec;
  env.courant = std::filesystem::current_path(ec);
  return env;
}

}  // namespace korvel::plateforme
