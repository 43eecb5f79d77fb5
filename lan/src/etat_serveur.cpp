/*
 * Reads typed fields from JSON without throwing on a missing key or wrong type, and decides
 * whether a session still counts as active.
 */
#include "korvel/lan/etat_serveur.hpp"

namespace korvel::lan {

std::string texteOu(const Json& o, const char* cle, std::string_view defaut) {
  if (o.is_object()) {
    auto it = o.find(cle);
    if (it != o.end() && it->is_string()) return it->get<std::string>();
  }
  return std::string(defaut);
}

bool estTexte(const Json& o, const char* cle) {
  if (!o.is_object()) return false;
  auto it = o.find(cle);
  return it != o.end() && it->is_string();
}

bool vraiBooleen(const Json& o, const char* cle) {
  if (!o.is_object()) return false;
  auto it = o.find(cle);
  return it != o.end() && it->is_boolean() && it->get<bool>();
}

// A non-negative integer may be stored as signed or unsigned, so both are accepted: a signed 5
// gives 5. For -1, 5.0 or a missing key the result is false and `valeur` is untouched.
bool entierNonNegatif(const Json& o, const char* cle, std::uint64_t& valeur) {
  if (!o.is_object()) return false;
  auto it = o.find(cle);
  if (it == o.end()) return false;
  if (it->is_number_unsigned()) {
    valeur = it->get<std::uint64_t>();
    return true;
  }
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
    valeur = static_cast<std::uint64_t>(it->get<std::int64_t>());
    return true;
  }
  return false;
}

Json sessionEnJson(const SessionWifi& s) {
  // A session without its token is identified by the hash instead.
  return Json{{"token", s.token.empty() ? s.jeton_sha256 : s.token},
              {"compte_id", s.compte_id},
              {"identifiant", s.identifiant},
              {"nom_complet", s.nom_complet},
              {"role", s.role},
              {"device_label", s.device_label},
              {"cree_le_ms", s.cree_le_ms},
              {"derniere_activite_ms", s.derniere_activite_ms},
              {"expire_le_ms", s.expire_le_ms},
              {"revoquee", s.revoquee}};
}

std::uint64_t inactiviteMs(const SessionWifi& s, std::int64_t maintenant) {
  const auto now = static_cast<std::uint64_t>(maintenant < 0 ? 0 : maintenant);
  // If the clock moved back, the unsigned difference would wrap to a huge value: last activity
  // 1500 at time 1000 gives 0.
  return s.derniere_activite_ms > now ? 0 : now - s.derniere_activite_ms;
}

bool sessionActive(const SessionWifi& s, std::int64_t maintenant) {
  const auto now = static_cast<std::uint64_t>(maintenant < 0 ? 0 : maintenant);
  // Expiry is strict, inactivity inclusive: a session expiring exactly now is over, one idle for
  // exactly kInactiviteMaxMs is still active.
  return !s.revoquee && s.expire_le_ms > now &&
         inactiviteMs(s, maintenant) <= static_cast<std::uint64_t>(kInactiviteMaxMs);
}

}  // namespace korvel::lan
