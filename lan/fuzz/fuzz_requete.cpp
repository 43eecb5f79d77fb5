// libFuzzer target: request reading (whole and in pieces) and routing, with a state holding accounts,
// invitations, a table and a session whose token is in http.dict, so that every route is reached.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "korvel/lan/commandes_wifi.hpp"
#include "korvel/lan/routage.hpp"
#include "korvel/lan/routes.hpp"
#include "korvel/lan/sha256.hpp"
#include "korvel/magasin_fichiers.hpp"

namespace {

using namespace korvel::lan;
constexpr std::int64_t kMaintenant = 1797292800000;
const std::string kJeton(64, 'f');  // "Bearer ffff…" is in the dictionary

struct Banc {
  korvel::MagasinFichiers magasin{std::span<const korvel::EntreeMagasin>{}};
  FichiersServis fichiers{magasin, "/nonexistent-korvel-fuzz"};
  std::mutex verrou;
  EtatServeurWifi etat;
  ContexteRoutage contexte{
      verrou, etat, fichiers, [] { return kMaintenant; }, nullptr, 0, {{"localhost", "127.0.0.1"}, 47820}};
  int appels = 0;

  void reinitialiser() {
    etat = EtatServeurWifi{};
    appliquerInstantane(
        etat, Json::parse(R"({"comptes":[{"id":"c1","identifiant":"awa","actif":true,"role":"gestionnaire",
          "pin_hash_hex":"p","premier_acces":true,"mot_de_passe_hash_hex":"m"}],
          "invitations":[{"code":"INV","collaborateur_id":"c1","statut":"active","expire_le_ms":1}],
          "tables":{"budget_depenses_perso":[{"id":"r1","version_enregistrement":2}]},"tombstones":[]})"));
    SessionWifi s;
    s.token = kJeton;
    s.jeton_sha256 = sha256Hex(kJeton);
    s.compte_id = "c1";
    s.identifiant = "awa";
    s.role = "gestionnaire";
    s.derniere_activite_ms = kMaintenant;
    s.expire_le_ms = kMaintenant + 1000;
    etat.sessions.push_back(s);
  }
};

Banc& banc() {
  static Banc* b = [] {
    ::unsetenv("XDG_DATA_HOME");  // no state file: nothing is written while fuzzing
    ::unsetenv("HOME");
    auto* n = new Banc;
    n->reinitialiser();
    return n;
  }();
  return *b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  Banc& b = banc();
  if (++b.appels % 2000 == 0) b.reinitialiser();  // bounded growth of sessions and pending changes
  const std::string_view tampon(reinterpret_cast<const char*>(donnees), taille);

  // Reading in pieces of 4096 bytes must agree with reading the whole buffer at once, as long as the
  // header end lies within what the pieces deliver.
  LectureEntete l = lireEntete(tampon);
  for (std::size_t lu = 0; lu < taille;) {
    lu = std::min(taille, lu + kTailleLecture);
    LectureEntete partiel = lireEntete(tampon.substr(0, lu));
    if (partiel.etat != EtatLecture::Partielle) {
      if (partiel.etat == EtatLecture::Complete && l.etat == EtatLecture::Complete &&
          partiel.consomme != l.consomme)
        std::abort();
      break;
    }
  }
  if (l.etat != EtatLecture::Complete) return 0;
  if (l.consomme > taille || l.requete.longueurDeclaree > kLimiteCorps) std::abort();
  RequeteHttp q = std::move(l.requete);
  // The checks made on the header alone, before any body byte is read.
  for (const OctetsReponse& refus :
       {refusAvantCorps(q, b.contexte), exigeSession(q) ? refusSansSession(q, b.contexte) : nullptr})
    if (refus && refus->compare(0, 9, "HTTP/1.1 ") != 0) std::abort();
  q.corps = std::string(tampon.substr(l.consomme, q.longueurDeclaree));
  OctetsReponse r = repondre(q, b.contexte);
  if (!r || r->compare(0, 9, "HTTP/1.1 ") != 0) std::abort();
  // The answer lasts: Content-Length matches the body.
  const std::size_t fin = r->find("\r\n\r\n");
  const std::size_t cl = r->find("Content-Length: ");
  if (fin == std::string::npos || cl == std::string::npos) std::abort();
  if (std::stoull(r->substr(cl + 16)) != r->size() - fin - 4) std::abort();
  // A pull now and then, as the owner's cycle does.
  if (b.appels % 64 == 0) tirerMutations(b.etat, kMaintenant);
  return 0;
}
