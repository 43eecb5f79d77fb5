#pragma once
// A value or a French error text, for the edges where a failure is shown to the user.

#include <string>
#include <utility>
#include <variant>

namespace korvel {

struct Erreur {
  std::string message;
};

template <typename T>
class [[nodiscard]] Resultat {
 public:
  Resultat(T valeur) : m_contenu(std::move(valeur)) {}
  Resultat(Erreur erreur) : m_contenu(std::move(erreur)) {}

  bool ok() const { return std::holds_alternative<T>(m_contenu); }
  explicit operator bool() const { return ok(); }
  const T& valeur() const& { return std::get<T>(m_contenu); }
  T&& valeur() && { return std::get<T>(std::move(m_contenu)); }
  const std::string& erreur() const { return std::get<Erreur>(m_contenu).message; }

 private:
  std::variant<T, Erreur> m_contenu;
};

struct Rien {};

inline Erreur echec(std::string message) { return Erreur{std::move(message)}; }

}  // namespace korvel
