/*
 * Decides whether a session token still gives access, and produces tokens and timestamps. One
 * function runs the checks without touching the state; refusSession just reports its verdict,
 * while verifierSessionWifi also revokes the session or renews its activity. Tokens are matched by
 * their SHA-256 digest, the form the state holds. No lock is taken here, so callers must guard the
 * state.
 */
#include "korvel/lan/sessions.hpp"

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "korvel/lan/plateforme.hpp"
#include "korvel/lan/sha256.hpp"
#include "korvel/lan/texte.hpp"

namespace korvel::lan {

namespace {

// Where a token leads: the session it names (or none), and the first check it fails, if any; `revoquer`
// when verifierSessionWifi marks the session ended for that failure.
struct Controle {
  std::size_t session = SIZE_MAX;
  // Points into etat.comptes, so it is valid only while that list is unchanged.
  const Json* compte = nullptr;
  const char* refus = nullptr;
  bool revoquer = false;
};

Controle controler(const EtatServeurWifi& etat, const std::string& jeton, std::int64_t maintenant) {
  Controle r;
  if (jeton.empty()) {
    r.refus = "Jeton de session manquant.";
    return r;
  }
  const std::string empreinte = sha256Hex(jeton);
  // The comparison stands left of &&, so an earlier match does not skip it; the first match is
  // kept.
  for (std::size_t i = 0; i < etat.sessions.size(); ++i) {
    // Every session is compared, so the time taken does not tell which one matched.
    if (egauxTempsConstant(etat.sessions[i].jeton_sha256, empreinte) && r.session == SIZE_MAX) r.session = i;
  }
  if (r.session == SIZE_MAX) {
    r.refus = "Session inconnue ou expirée.";
    return r;
  }
  const SessionWifi& s = etat.sessions[r.session];
  // Without the clamp, a negative time would become a huge unsigned value and expire every
  // session.
  const auto now = static_cast<std::uint64_t>(maintenant < 0 ? 0 : maintenant);
  // Tested before the time limits, so a session already revoked for inactivity is afterwards
  // reported as revoked.
  if (s.revoquee) {
    r.refus = "Session révoquée par le Propriétaire.";
    return r;
  }
  // Strict comparison: the session still holds at the exact millisecond of expiry.
  if (s.expire_le_ms < now) {
    r.revoquer = true;
    r.refus = "Session expirée (durée maximale de 24 heures atteinte).";
    return r;
  }
  if (inactiviteMs(s, maintenant) > static_cast<std::uint64_t>(kInactiviteMaxMs)) {
    r.revoquer = true;
    r.refus = "Session expirée après 5 minutes d'inactivité.";
    return r;
  }
  for (const auto& c : etat.comptes) {
    if (estTexte(c, "id") && c["id"].get_ref<const std::string&>() == s.compte_id) {
      r.compte = &c;
      break;
    }
  }
  // Refused without revoking: the session itself is left as it was.
  if (!r.compte) {
    r.refus = "Compte collaborateur introuvable.";
    return r;
  }
  if (!vraiBooleen(*r.compte, "actif")) {
    // Revoking means that reactivating the account does not revive its old sessions.
    r.revoquer = true;
    r.refus = "Ce compte a été révoqué par le Propriétaire.";
  }
  return r;
}

}  // namespace

// Read-only: an expired session is refused but not marked, and an accepted one gains no extra
// time.
std::optional<RefusSession> refusSession(const EtatServeurWifi& etat, const std::string& jeton,
                                         std::int64_t maintenant) {
  const Controle c = controler(etat, jeton, maintenant);
  if (!c.refus) return std::nullopt;
  return RefusSession{401, c.refus};
}

SessionVerifiee verifierSessionWifi(EtatServeurWifi& etat, const std::string& jeton,
                                    std::int64_t maintenant) {
  SessionVerifiee r;
  const Controle c = controler(etat, jeton, maintenant);
  if (c.refus) {
    if (c.revoquer) etat.sessions[c.session].revoquee = true;
    r.code = 401;
    r.message = c.refus;
    return r;
  }
  SessionWifi& s = etat.sessions[c.session];
  // Restarts the inactivity delay; expire_le_ms does not move, so activity cannot extend the
  // maximum duration.
  s.derniere_activite_ms = static_cast<std::uint64_t>(maintenant < 0 ? 0 : maintenant);
  // Points into etat.sessions, so the caller must not keep it once that list can change.
  r.session = &s;
  r.compte = *c.compte;
  r.code = 200;
  return r;
}

// 32 random bytes give 64 hexadecimal characters. If the random source fails, the error is
// returned and no token is made.
Resultat<std::string> nouveauJetonWifi() {
  std::uint8_t octets[32];
  auto r = plateforme::octetsAleatoires(octets, sizeof octets);
  if (!r) return echec(r.erreur());
  return enHexadecimal(octets, sizeof octets);
}

std::string horodatageIso(std::int64_t ms) {
  // Floor division so that instants before 1970 still give a valid civil date.
  std::int64_t jours = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
  // Lies between 0 and 86399999 even for negative input: -1 gives day -1 and 86399999, hence
  // 1969-12-31T23:59:59.999Z.
  std::int64_t resteMs = ms - jours * 86400000;
  // Civil date from a day count (proleptic Gregorian), after H. Hinnant's days_from_civil inverse.
  const std::int64_t z = jours + 719468;
  // An era is 400 years, or 146097 days. Years start on 1 March here, which puts the leap day
  // last. Day 0 gives z = 719468, ere = 4, jde = 135080, ade = 369 and jda = 306.
  const std::int64_t ere = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t jde = z - ere * 146097;
  const std::int64_t ade = (jde - jde / 1460 + jde / 36524 - jde / 146096) / 365;
  const std::int64_t jda = jde - (365 * ade + ade / 4 - ade / 100);
  // Months count from March: jda = 306 gives mp = 10, so 1 January. January and February belong to
  // the next civil year: 369 + 1600 + 1 = 1970.
  const std::int64_t mp = (5 * jda + 2) / 153;
  const std::int64_t jour = jda - (153 * mp + 2) / 5 + 1;
  const std::int64_t mois = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t annee = ade + ere * 400 + (mois <= 2 ? 1 : 0);
  char tampon[128];
  std::snprintf(tampon, sizeof tampon, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lldZ",
                static_cast<long long>(annee), static_cast<long long>(mois), static_cast<long long>(jour),
                static_cast<long long>(resteMs / 3600000), static_cast<long long>(resteMs / 60000 % 60),
                static_cast<long long>(resteMs / 1000 % 60), static_cast<long long>(resteMs % 1000));
  return tampon;
}

// Wall clock, as civil dates need, so it can jump when the system time is set.
std::int64_t maintenantMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace korvel::lan
