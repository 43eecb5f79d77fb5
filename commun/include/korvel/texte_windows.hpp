#pragma once
// UTF-8 ↔ UTF-16 for the wide-character Windows calls: the program keeps every text in UTF-8 and
// converts only at the system's edge. Windows builds only.
#include <windows.h>

#include <string>

namespace korvel::windows {

inline std::wstring large(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring r(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), r.data(), n);
  return r;
}

inline std::string etroit(const std::wstring& texte) {
  if (texte.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), nullptr, 0,
                                      nullptr, nullptr);
  std::string r(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), r.data(), n, nullptr,
                        nullptr);
  return r;
}

}  // namespace korvel::windows
