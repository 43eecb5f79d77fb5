#include <windows.h>

#include "../plateforme.hpp"

namespace korvel::plateforme {

namespace {
DWORD WINAPI executer(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return 0;
}
}  // namespace

bool executerSurFilAuxiliaire(std::size_t taillePile, const std::function<void()>& travail) {
  // The size is reserved, not committed: the thread only takes the pages it touches.
  HANDLE fil = ::CreateThread(nullptr, taillePile, executer, const_cast<std::function<void()>*>(&travail),
                              STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!fil) return false;
  ::WaitForSingleObject(fil, INFINITE);
  ::CloseHandle(fil);
  return true;
}

}  // namespace korvel::plateforme
