#include "korvel/lan/serveur.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <vector>

#include "korvel/lan/plateforme.hpp"
#include "korvel/lan/reponse.hpp"
#include "korvel/lan/requete.hpp"

namespace korvel::lan {

namespace pf = plateforme;

bool adresseUtilisable(std::uint32_t a) {
  return a != 0 && (a >> 24) != 127 && (a >> 16) != 0xA9FE;
}

std::string enNotationPointee(std::uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." +
         std::to_string((a >> 8) & 0xFF) + "." + std::to_string(a & 0xFF);
}

std::string adresseReseauLocal() {
  static constexpr const char* kCandidats[] = {"192.168.1.1",  "192.168.0.1", "192.168.137.1", "192.168.43.1",
                                               "10.0.0.1",     "172.16.0.1",  "8.8.8.8"};
  for (const char* c : kCandidats) {
    auto a = pf::adresseLocaleVers(c, 80);
    if (a && adresseUtilisable(*a)) return enNotationPointee(*a);
  }
  return "127.0.0.1";
}

PlagePorts plagePorts(std::uint16_t portDemande) {
  const std::uint32_t p = portDemande == 0 ? 47820 : portDemande;
  return PlagePorts{p, std::min<std::uint32_t>(p + 10, 65535)};
}

namespace {

using Horodatage = std::chrono::steady_clock::time_point;
constexpr std::uint64_t kIdReveil = 0, kIdEcoute = 1;

enum class Phase { Entete, Corps, Traitement, Ecriture, Vidange };

struct Connexion {
  pf::Socket socket = pf::kSocketInvalide;
  Phase phase = Phase::Entete;
  std::string tampon;          // header bytes, then (after the header) the body
  RequeteHttp requete;         // filled once the header is read
  Horodatage debut;            // accept time
  Horodatage activite;         // last progress (read or write)
  OctetsReponse reponse;       // the answer being written
  std::size_t ecrit = 0;       // bytes of `reponse` already written
  bool abandonnee = false;     // the peer failed while a worker had the request
  bool vidangeNecessaire = false;  // the peer may still be sending: lingering close
};

struct Travail {
  std::uint64_t id;
  pf::Socket socket;
  RequeteHttp requete;
};

struct Achevement {
  std::uint64_t id;
  OctetsReponse reponse;
  std::size_t ecrit;
  bool erreur;
};

long ecrireTout(pf::Socket s, const std::string& octets, std::size_t& ecrit) {
  while (ecrit < octets.size()) {
    long n = pf::ecrire(s, octets.data() + ecrit, octets.size() - ecrit);
    if (n < 0) return n;
    ecrit += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

struct ServeurLan::Interne {
  WifiRuntime& rt;
  OptionsServeur options;
  FichiersServis fichiers;
  ContexteRoutage contexte;
  pf::Scruteur scruteur;
  pf::Socket ecoute = pf::kSocketInvalide;

  std::atomic<bool> arret{false};      // Stop asked
  std::atomic<bool> immediat{false};   // destructor: close everything now
  std::atomic<bool> fini{false};       // the I/O thread has ended
  std::mutex verrouEcoute;             // guards ecouteFermee
  std::condition_variable condEcoute;
  bool ecouteFermee = false;

  // Owned by the I/O thread only:
  std::map<std::uint64_t, Connexion> connexions;  // by id, so in accept order
  std::uint64_t prochainId = 2;
  std::size_t enTraitement = 0;

  // Shared between the I/O thread and the workers, guarded by verrouTravaux:
  std::mutex verrouTravaux;
  std::condition_variable condTravaux;
  std::deque<Travail> travaux;
  std::vector<Achevement> achevements;
  bool travailleursArretes = false;

  std::vector<std::thread> travailleurs;
  std::thread filES;

  Interne(WifiRuntime& r, const MagasinFichiers& magasin)
      : rt(r),
        options(r.options),
        fichiers(magasin, r.dossierDev),
        contexte{r.verrou, r.etat, fichiers, r.horloge} {}

  void boucle();
  void travailleur();
  void accepter();
  void surEvenement(const pf::Scruteur::Evenement& ev);
  void lireConnexion(std::uint64_t id, Connexion& c);
  void transmettre(std::uint64_t id, Connexion& c);
  void ecrireConnexion(std::uint64_t id, Connexion& c);
  void terminer(std::uint64_t id, Connexion& c);
  void fermer(std::uint64_t id);
  void traiterAchevements();
  void verifierDelais();
  void fermerEcoute();
};

void ServeurLan::Interne::fermer(std::uint64_t id) {
  auto it = connexions.find(id);
  if (it == connexions.end()) return;
  scruteur.retirer(it->second.socket);
  pf::fermer(it->second.socket);
  connexions.erase(it);
}

void ServeurLan::Interne::fermerEcoute() {
  if (ecoute == pf::kSocketInvalide) return;
  scruteur.retirer(ecoute);
  pf::fermer(ecoute);
  ecoute = pf::kSocketInvalide;
  std::lock_guard<std::mutex> v(verrouEcoute);
  ecouteFermee = true;
  condEcoute.notify_all();
}

void ServeurLan::Interne::accepter() {
  for (int i = 0; i < 64; ++i) {
    pf::Socket s;
    switch (pf::accepter(ecoute, s)) {
      case pf::Acceptation::AucuneEnAttente:
        return;
      case pf::Acceptation::Erreur:
        // Any other accept error (descriptors exhausted…): pause 60 ms (Part 5.1), listener unwatched.
        scruteur.retirer(ecoute);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        scruteur.ajouter(ecoute, kIdEcoute, true, false);
        return;
      case pf::Acceptation::Connexion:
        break;
    }
    if (connexions.size() >= options.connexionsMax) {
      // Full: the oldest connection still reading (idle or slow) makes room; else the new one goes.
      auto plusVieille = std::find_if(connexions.begin(), connexions.end(), [](const auto& e) {
        return e.second.phase == Phase::Entete || e.second.phase == Phase::Corps ||
               e.second.phase == Phase::Vidange;
      });
      if (plusVieille == connexions.end()) {
        pf::fermer(s);
        continue;
      }
      fermer(plusVieille->first);
    }
    const std::uint64_t id = prochainId++;
    Connexion& c = connexions[id];
    c.socket = s;
    c.debut = c.activite = std::chrono::steady_clock::now();
    scruteur.ajouter(s, id, true, false);
    lireConnexion(id, c);  // the request is often there already
  }
}

void ServeurLan::Interne::transmettre(std::uint64_t id, Connexion& c) {
  RequeteHttp& q = c.requete;
  q.corps = std::move(c.tampon);
  if (q.corps.size() > q.longueurDeclaree) {
    q.corps.resize(q.longueurDeclaree);
    c.vidangeNecessaire = true;
  }
  if (q.longueurDeclaree == kLimiteCorps) c.vidangeNecessaire = true;  // possibly capped: more may come
  c.tampon.clear();
  if (OctetsReponse r = repondreSansAttendre(q, contexte)) {
    c.reponse = std::move(r);
    c.ecrit = 0;
    c.phase = Phase::Ecriture;
    c.activite = std::chrono::steady_clock::now();
    ecrireConnexion(id, c);
    return;
  }
  c.phase = Phase::Traitement;
  scruteur.modifier(c.socket, id, false, false);
  ++enTraitement;
  {
    std::lock_guard<std::mutex> v(verrouTravaux);
    travaux.push_back(Travail{id, c.socket, std::move(q)});
  }
  condTravaux.notify_one();
}

void ServeurLan::Interne::lireConnexion(std::uint64_t id, Connexion& c) {
  char tampon[kTailleLecture];
  for (;;) {
    const long n = pf::lire(c.socket, tampon, sizeof tampon);
    if (n == -1) return;  // nothing more for now
    if (n <= 0) {         // end of stream or error
      if (c.phase == Phase::Corps) {
        transmettre(id, c);  // handled with what arrived
      } else {
        fermer(id);
      }
      return;
    }
    c.activite = std::chrono::steady_clock::now();
    if (c.phase == Phase::Vidange) continue;  // discarded
    c.tampon.append(tampon, static_cast<std::size_t>(n));
    if (c.phase == Phase::Entete) {
      LectureEntete l = lireEntete(c.tampon);
      if (l.etat == EtatLecture::Echec) {
        fermer(id);
        return;
      }
      if (l.etat == EtatLecture::Partielle) continue;
      c.requete = std::move(l.requete);
      c.tampon.erase(0, l.consomme);
      c.phase = Phase::Corps;
    }
    if (c.tampon.size() >= c.requete.longueurDeclaree) {
      transmettre(id, c);
      return;
    }
  }
}

void ServeurLan::Interne::ecrireConnexion(std::uint64_t id, Connexion& c) {
  const std::size_t avant = c.ecrit;
  const long r = ecrireTout(c.socket, *c.reponse, c.ecrit);
  if (c.ecrit > avant) c.activite = std::chrono::steady_clock::now();
  if (r == -2) {
    fermer(id);
  } else if (c.ecrit == c.reponse->size()) {
    terminer(id, c);
  } else {
    scruteur.modifier(c.socket, id, false, true);
  }
}

void ServeurLan::Interne::terminer(std::uint64_t id, Connexion& c) {
  // Read what the peer sent beyond the request, so that closing does not reset the connection before
  // the peer has read the answer; when it may still be sending, wait for its end (lingering close).
  char tampon[kTailleLecture];
  for (;;) {
    const long n = pf::lire(c.socket, tampon, sizeof tampon);
    if (n > 0) continue;
    if (n == 0 || n == -2) {
      fermer(id);
      return;
    }
    break;
  }
  if (!c.vidangeNecessaire) {
    fermer(id);
    return;
  }
  pf::fermerEcriture(c.socket);
  c.phase = Phase::Vidange;
  c.reponse.reset();
  c.debut = c.activite = std::chrono::steady_clock::now();
  scruteur.modifier(c.socket, id, true, false);
}

void ServeurLan::Interne::surEvenement(const pf::Scruteur::Evenement& ev) {
  auto it = connexions.find(ev.id);
  if (it == connexions.end()) return;
  Connexion& c = it->second;
  switch (c.phase) {
    case Phase::Traitement:
      // A worker has the socket: just stop watching it; the answer will find it failed.
      if (ev.erreur) {
        c.abandonnee = true;
        scruteur.retirer(c.socket);
      }
      return;
    case Phase::Ecriture:
      if (ev.erreur && !ev.ecriture) {
        fermer(ev.id);
      } else {
        ecrireConnexion(ev.id, c);
      }
      return;
    default:
      lireConnexion(ev.id, c);
  }
}

void ServeurLan::Interne::traiterAchevements() {
  std::vector<Achevement> lot;
  {
    std::lock_guard<std::mutex> v(verrouTravaux);
    lot.swap(achevements);
  }
  for (auto& a : lot) {
    --enTraitement;
    auto it = connexions.find(a.id);
    if (it == connexions.end()) continue;
    Connexion& c = it->second;
    if (a.erreur || c.abandonnee) {
      fermer(a.id);
      continue;
    }
    c.reponse = std::move(a.reponse);
    c.ecrit = a.ecrit;
    c.phase = Phase::Ecriture;
    c.activite = std::chrono::steady_clock::now();
    if (c.ecrit == c.reponse->size()) {
      terminer(a.id, c);
    } else {
      scruteur.modifier(c.socket, a.id, false, true);
    }
  }
}

void ServeurLan::Interne::verifierDelais() {
  using std::chrono::milliseconds;
  const auto now = std::chrono::steady_clock::now();
  std::vector<std::uint64_t> aFermer, aTransmettre;
  for (auto& [id, c] : connexions) {
    const auto inactif = now - c.activite, age = now - c.debut;
    switch (c.phase) {
      case Phase::Entete:
        if (inactif > milliseconds(options.delaiLectureMs) || age > milliseconds(options.delaiEnteteTotalMs))
          aFermer.push_back(id);
        break;
      case Phase::Corps:
        if (inactif > milliseconds(options.delaiLectureMs) || age > milliseconds(options.delaiCorpsTotalMs))
          aTransmettre.push_back(id);
        break;
      case Phase::Ecriture:
        if (inactif > milliseconds(options.delaiEcritureMs)) aFermer.push_back(id);
        break;
      case Phase::Vidange:
        if (age > milliseconds(options.delaiVidangeMs)) aFermer.push_back(id);
        break;
      case Phase::Traitement:
        break;
    }
  }
  for (auto id : aFermer) fermer(id);
  for (auto id : aTransmettre) {
    auto it = connexions.find(id);
    if (it != connexions.end()) transmettre(id, it->second);
  }
}

void ServeurLan::Interne::boucle() {
  std::vector<pf::Scruteur::Evenement> evenements;
  auto dernierControle = std::chrono::steady_clock::now();
  for (;;) {
    if (immediat) break;
    if (arret) {
      fermerEcoute();
      if (connexions.empty() && enTraitement == 0) break;
    }
    // The 30 ms pause of Part 5.1, woken early by a connection, a request or an answer.
    scruteur.attendre(evenements, 30);
    for (const auto& ev : evenements) {
      if (ev.id == kIdReveil) continue;
      if (ev.id == kIdEcoute) {
        if (ecoute != pf::kSocketInvalide && !arret) accepter();
        continue;
      }
      surEvenement(ev);
    }
    traiterAchevements();
    const auto now = std::chrono::steady_clock::now();
    if (now - dernierControle >= std::chrono::milliseconds(50)) {
      verifierDelais();
      dernierControle = now;
    }
  }
  fermerEcoute();
  {
    std::lock_guard<std::mutex> v(verrouTravaux);
    travailleursArretes = true;
  }
  condTravaux.notify_all();
  for (auto& t : travailleurs) t.join();  // workers may be writing to sockets still open here
  for (auto& [id, c] : connexions) pf::fermer(c.socket);
  connexions.clear();
  fini = true;
}

void ServeurLan::Interne::travailleur() {
  for (;;) {
    Travail t;
    {
      std::unique_lock<std::mutex> v(verrouTravaux);
      condTravaux.wait(v, [&] { return travailleursArretes || !travaux.empty(); });
      if (travailleursArretes) return;
      t = std::move(travaux.front());
      travaux.pop_front();
    }
    OctetsReponse r;
    try {
      r = repondre(t.requete, contexte);
    } catch (const std::exception& e) {
      // Never expected (JSON is serialised with replacement); answer 500 rather than end the process.
      r = std::make_shared<const std::string>(
          octetsReponse(500, "text/plain", std::string("Erreur interne : ") + e.what()));
    }
    std::size_t ecrit = 0;
    const bool erreur = ecrireTout(t.socket, *r, ecrit) == -2;  // first try, without waiting
    {
      std::lock_guard<std::mutex> v(verrouTravaux);
      achevements.push_back(Achevement{t.id, std::move(r), ecrit, erreur});
    }
    scruteur.reveiller();
  }
}

ServeurLan::ServeurLan(std::unique_ptr<Interne> interne) : m_interne(std::move(interne)) {}

ServeurLan::~ServeurLan() {
  m_interne->immediat = true;
  m_interne->arret = true;
  m_interne->scruteur.reveiller();
  if (m_interne->filES.joinable()) m_interne->filES.join();
}

void ServeurLan::arreter() {
  m_interne->arret = true;
  m_interne->scruteur.reveiller();
}

void ServeurLan::attendreFermetureEcoute() {
  std::unique_lock<std::mutex> v(m_interne->verrouEcoute);
  m_interne->condEcoute.wait(v, [&] { return m_interne->ecouteFermee; });
}

bool ServeurLan::termine() const { return m_interne->fini; }

Resultat<std::unique_ptr<ServeurLan>> ServeurLan::demarrer(std::uint16_t portDemande, WifiRuntime& rt,
                                                            const MagasinFichiers& magasin) {
  auto in = std::make_unique<Interne>(rt, magasin);
  if (auto p = in->scruteur.pret(); !p) return echec("Configuration socket impossible : " + p.erreur());

  const PlagePorts plage = plagePorts(portDemande);
  std::optional<pf::Socket> ecoute;
  for (std::uint32_t q = plage.debut; q < plage.fin && !ecoute; ++q) {
    if (auto r = pf::ouvrirEcoute(static_cast<std::uint16_t>(q))) ecoute = r.valeur();
  }
  if (!ecoute) {
    auto r = pf::ouvrirEcoute(0);
    if (!r) return echec("Impossible d'ouvrir le port Wi-Fi local : " + r.erreur());
    ecoute = r.valeur();
  }
  auto port = pf::portLocal(*ecoute);
  if (!port) {
    pf::fermer(*ecoute);
    return echec("Adresse locale indisponible : " + port.erreur());
  }
  if (auto nb = pf::rendreNonBloquant(*ecoute); !nb) {
    pf::fermer(*ecoute);
    return echec("Configuration socket impossible : " + nb.erreur());
  }
  const std::string ip = adresseReseauLocal();
  {
    std::lock_guard<std::mutex> v(rt.verrou);
    rt.etat.ip = ip;
    rt.etat.port = port.valeur();
  }
  in->ecoute = *ecoute;
  in->scruteur.ajouter(in->ecoute, kIdEcoute, true, false);
  std::size_t n = in->options.travailleurs;
  if (n == 0) n = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
  Interne* brut = in.get();
  try {
    for (std::size_t i = 0; i < n; ++i) in->travailleurs.emplace_back([brut] { brut->travailleur(); });
    in->filES = std::thread([brut] { brut->boucle(); });
  } catch (const std::system_error& e) {
    {
      std::lock_guard<std::mutex> v(in->verrouTravaux);
      in->travailleursArretes = true;
    }
    in->condTravaux.notify_all();
    for (auto& t : in->travailleurs) t.join();
    pf::fermer(in->ecoute);
    return echec(std::string("Configuration socket impossible : std::thread: ") + e.what());
  }
  return std::unique_ptr<ServeurLan>(new ServeurLan(std::move(in)));
}

}  // namespace korvel::lan
