#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "systeme_harnais.hpp"

namespace korvel::lan::arret {

namespace {
std::mutex verrou;
std::condition_variable signal;
bool demande = false;
bool fini = false;

// Runs on a thread the system creates for the event. For the console closing or the session ending
// the system ends the process as soon as this returns (and after about five seconds anyway): it
// waits for the main thread to have stopped the server and made its last pull.
BOOL WINAPI surEvenement(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      std::unique_lock<std::mutex> v(verrou);
      demande = true;
      signal.notify_all();
      if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        signal.wait_for(v, std::chrono::milliseconds(4500), [] { return fini; });
      return TRUE;
    }
    default:
      return FALSE;
  }
}
}  // namespace

std::vector<std::string> arguments(int, char**) {
  std::vector<std::string> r;
  int n = 0;
  wchar_t** larges = ::CommandLineToArgvW(::GetCommandLineW(), &n);
  if (!larges) return r;
  for (int i = 1; i < n; ++i) {
    const int octets = ::WideCharToMultiByte(CP_UTF8, 0, larges[i], -1, nullptr, 0, nullptr, nullptr);
    std::string a(static_cast<std::size_t>(octets > 0 ? octets - 1 : 0), '\0');
    if (octets > 1) ::WideCharToMultiByte(CP_UTF8, 0, larges[i], -1, a.data(), octets, nullptr, nullptr);
    r.push_back(std::move(a));
  }
  ::LocalFree(larges);
  return r;
}

void preparer() { ::SetConsoleCtrlHandler(surEvenement, TRUE); }

bool attendre(std::optional<long> delaiMs) {
  std::unique_lock<std::mutex> v(verrou);
  if (!delaiMs) {
    signal.wait(v, [] { return demande; });
    return true;
  }
  return signal.wait_for(v, std::chrono::milliseconds(*delaiMs), [] { return demande; });
}

void terminer() {
  std::lock_guard<std::mutex> v(verrou);
  fini = true;
  signal.notify_all();
}

}  // namespace korvel::lan::arret
