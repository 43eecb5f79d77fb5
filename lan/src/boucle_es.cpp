#include "boucle_es.hpp"

#include <algorithm>

#include "korvel/lan/admission.hpp"
#include "korvel/lan/reponse.hpp"

namespace korvel::lan {

namespace {
constexpr std::uint64_t kIdReveil = 0, kIdEcoute = 1;
}  // namespace

// Resumes at `ecrit`, so a later call continues with the first unsent byte. With 100 bytes and
// ecrit = 40 it offers 60; if 25 are taken, ecrit becomes 65 and 35 are offered next. Progress is
// kept even when a negative result ends the loop, so callers compare ecrit with the size to know
// whether all went out.
long ecrireTout(pf::Socket s, const std::string& octets, std::size_t& ecrit) {
  while (ecrit < octets.size()) {
    long n = pf::ecrire(s, octets.data() + ecrit, octets.size() - ecrit);
    if (n < 0) return n;
    ecrit += static_cast<std::size_t>(n);
  }
  return 0;
}

// Every Connexion reference or iterator for this id dangles after the call; those of other
// connections stay valid because a std::map erase leaves them alone. An unknown id is ignored.
void BoucleES::fermer(std::uint64_t id) {
  auto it = connexions.find(id);
  if (it == connexions.end()) return;
  pf::fermer(it->second.socket);  // closing also takes it out of the multiplexer
  octetsTampon -= it->second.compte;
  if (auto a = parAdresse.find(it->second.adresse); a != parAdresse.end() && --a->second == 0)
    parAdresse.erase(a);
  connexions.erase(it);
}

// Replaces this connection's old share of the total by its current size: with a total of 500,
// compte 100 and a buffer now at 40, the total becomes 440. Skipping it after a buffer change
// would make limiterTampons work on stale sums.
void BoucleES::compterTampon(Connexion& c) {
  octetsTampon = octetsTampon - c.compte + c.tampon.size();
  c.compte = c.tampon.size();
}

namespace {
// These phases may be evicted to make room; a request held by a worker or an answer being written
// is not.
bool enLecture(const Connexion& c) {
  return c.phase == Phase::Entete || c.phase == Phase::Corps || c.phase == Phase::Vidange;
}
}  // namespace

bool BoucleES::evincerPlusVieille(std::uint32_t adresse, bool sinonToutes) {
  // Ids grow with each admission and the map is sorted by id, so the first match is the oldest.
  auto it = std::find_if(connexions.begin(), connexions.end(),
                         [&](const auto& e) { return e.second.adresse == adresse && enLecture(e.second); });
  if (it == connexions.end() && sinonToutes)
    it =
        std::find_if(connexions.begin(), connexions.end(), [](const auto& e) { return enLecture(e.second); });
  if (it == connexions.end()) return false;
  fermer(it->first);
  return true;
}

bool BoucleES::limiterTampons(std::uint64_t id) {
  bool soiMeme = false;
  while (octetsTampon > octetsMax) {
    std::unordered_map<std::uint32_t, std::size_t> parAdresseOctets;
    for (const auto& [_, c] : connexions)
      if (c.compte > 0 && c.phase != Phase::Traitement) parAdresseOctets[c.adresse] += c.compte;
    if (parAdresseOctets.empty()) break;
    const auto lourde = std::max_element(parAdresseOctets.begin(), parAdresseOctets.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
    std::uint64_t victime = 0;
    std::size_t plus = 0;
    // Not one a worker holds (its session being checked, the first body bytes kept): the worker may
    // still write on its socket.
    for (const auto& [cid, c] : connexions)
      if (c.adresse == lourde->first && c.compte > plus && c.phase != Phase::Traitement) {
        plus = c.compte;
        victime = cid;
      }
    if (plus == 0) break;
    soiMeme = soiMeme || victime == id;
    fermer(victime);
  }
  return soiMeme;
}

// Drops the request bytes and gives their memory back before a write that may take several rounds.
// The write may finish and close the connection, so `c` must not be used after this returns.
void BoucleES::repondreAussitot(std::uint64_t id, Connexion& c, OctetsReponse r) {
  c.tampon.clear();
  c.tampon.shrink_to_fit();
  compterTampon(c);
  c.reponse = std::move(r);
  c.ecrit = 0;
  c.phase = Phase::Ecriture;
  c.activite = std::chrono::steady_clock::now();
  ecrireConnexion(id, c);
}

void BoucleES::cesserDEcouter() {
  // The flag makes the release count once per loop, even though executer calls this on every round
  // after a stop is asked.
  if (!surveilleEcoute) return;
  scruteur.retirer(p.ecoute);
  surveilleEcoute = false;
  p.libererEcoute();
}

void BoucleES::accepter() {
  // At most 64 accepts per event, so a burst of connections cannot keep the loop from its other
  // sockets.
  for (int i = 0; i < 64; ++i) {
    pf::Socket s;
    std::uint32_t adresse = 0, locale = 0;
    switch (pf::accepter(p.ecoute, s, adresse, locale)) {
      case pf::Acceptation::AucuneEnAttente:
        return;
      case pf::Acceptation::Erreur:
        // Any other accept error (descriptors exhausted…): pause 60 ms, listener unwatched.
        scruteur.retirer(p.ecoute);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        if (!p.arret) scruteur.ajouter(p.ecoute, kIdEcoute, true, false, true);
        return;
      case pf::Acceptation::Connexion:
        ++p.acceptees;
        break;
    }
    // Devices on one network differ in their last bytes: mixed, they spread over the loops.
    BoucleES& sienne = *p.boucles[(adresse * 2654435761u >> 16) % p.boucles.size()];
    if (&sienne == this) {
      admettre(s, adresse, locale);
    } else {
      {
        std::lock_guard<std::mutex> v(sienne.verrouArrivees);
        sienne.arrivees.push_back({s, adresse, locale});
      }
      // Without this wake the other loop could sleep out its pause before seeing the arrival.
      sienne.scruteur.reveiller();
    }
  }
}

void BoucleES::prendreArrivees() {
  std::vector<Arrivee> prises;
  {
    std::lock_guard<std::mutex> v(verrouArrivees);
    // Swapping keeps the lock short: admitting a connection can already read and answer its
    // request, and other loops would wait meanwhile.
    prises.swap(arrivees);
  }
  for (const Arrivee& a : prises) admettre(a.socket, a.adresse, a.adresseLocale);
}

void BoucleES::admettre(pf::Socket s, std::uint32_t adresse, std::uint32_t locale) {
  // One address makes room among its own connections first: a flood from one device never evicts
  // another device's slow request. When the loop is full, the address holding the most pays.
  bool place = parAdresse[adresse] < parAdresseMax || evincerPlusVieille(adresse, false);
  if (place && connexions.size() >= connexionsMax) {
    const auto plus = std::max_element(parAdresse.begin(), parAdresse.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    place = evincerPlusVieille(plus->first, true);
  }
  if (!place && connexions.size() < connexionsMax) {
    // At its cap with nothing still reading (its requests are being answered): taken while the loop has
    // room; those connections end with their answers.
    place = true;
  }
  ++parAdresse[adresse];
  // Starts at 2, since 0 and 1 mark the wake and listener events. Ids are not reused, so a late
  // event cannot reach a newer connection.
  const std::uint64_t id = prochainId++;
  Connexion& c = connexions[id];
  c.socket = s;
  c.adresse = adresse;
  c.adresseLocale = locale;
  c.debut = c.activite = std::chrono::steady_clock::now();
  // Registered before the first read, because that read may already change what is watched or
  // close the socket.
  scruteur.ajouter(s, id, true, false);
  lireConnexion(id, c);  // the request is often there already
}

void BoucleES::transmettre(std::uint64_t id, Connexion& c) {
  RequeteHttp& q = c.requete;
  q.corps = std::move(c.tampon);
  // Bytes past the declared length are cut off: 14 received for 10 declared keeps 10, and the
  // extra 4 show that the peer may still be sending.
  if (q.corps.size() > q.longueurDeclaree) {
    q.corps.resize(q.longueurDeclaree);
    c.vidangeNecessaire = true;
  }
  if (q.longueurDeclaree == kLimiteCorps) c.vidangeNecessaire = true;  // possibly capped: more may come
  c.tampon.clear();
  // From here the body no longer counts towards octetsTampon; it belongs to the request.
  compterTampon(c);
  // A null answer means that the request needs a worker.
  if (OctetsReponse r = repondreSansAttendre(q, p.contexte)) {
    c.reponse = std::move(r);
    c.ecrit = 0;
    c.phase = Phase::Ecriture;
    c.activite = std::chrono::steady_clock::now();
    ecrireConnexion(id, c);
    return;
  }
  c.phase = Phase::Traitement;
  // Neither reads nor writes are watched while a worker may use the socket; surEvenement still
  // handles errors.
  scruteur.modifier(c.socket, id, false, false);
  ++enTraitement;
  {
    std::lock_guard<std::mutex> v(p.verrouTravaux);
    p.travaux.push_back(Travail{this, id, c.socket, std::move(q)});
  }
  p.condTravaux.notify_one();
}

void BoucleES::lireConnexion(std::uint64_t id, Connexion& c) {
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
    compterTampon(c);
    if (octetsTampon > octetsMax && limiterTampons(id)) return;
    if (c.phase == Phase::Entete) {
      LectureEntete l = lireEntete(c.tampon);
      if (l.etat == EtatLecture::Echec) {
        fermer(id);
        return;
      }
      if (l.etat == EtatLecture::Partielle) continue;
      c.requete = std::move(l.requete);
      c.requete.adressePair = c.adresse;
      c.requete.adresseLocale = c.adresseLocale;
      c.tampon.erase(0, l.consomme);
      compterTampon(c);
      c.phase = Phase::Corps;
      if (!avantCorps(id, c)) return;
    }
    if (c.tampon.size() >= c.requete.longueurDeclaree) {
      transmettre(id, c);
      return;
    }
  }
}

bool BoucleES::avantCorps(std::uint64_t id, Connexion& c) {
  RequeteHttp& q = c.requete;
  auto refuser = [&](OctetsReponse r) {
    c.vidangeNecessaire = true;  // the peer may still be sending its body
    repondreAussitot(id, c, std::move(r));
    return false;
  };
  // Each route reads at most its own body size: beyond, it is refused before any byte is kept; so is a
  // body without a length.
  const std::uint64_t limite = limiteCorps(q.methode, q.chemin);
  if (limite > 0 && q.codageTransfert)
    return refuser(std::make_shared<const std::string>(octetsReponse(reponseLongueurRequise())));
  if (q.longueurDeclaree > limite) {
    if (limite > 0)
      return refuser(std::make_shared<const std::string>(octetsReponse(reponseTropVolumineux(limite))));
    c.vidangeNecessaire = true;
    q.longueurDeclaree = 0;  // a static answer: its body is drained, not kept
    c.tampon.clear();
    compterTampon(c);
    return true;
  }
  if (q.longueurDeclaree == 0) return true;
  if (OctetsReponse refus = refusAvantCorps(q, p.contexte)) return refuser(std::move(refus));
  if (exigeSession(q)) {
    // A token that names no live session is refused before its body is read or parsed. The check
    // takes the state lock, so a worker makes it; the socket is not watched meanwhile.
    c.phase = Phase::Traitement;
    c.vidangeNecessaire = true;
    scruteur.modifier(c.socket, id, false, false);
    ++enTraitement;
    {
      std::lock_guard<std::mutex> v(p.verrouTravaux);
      p.travaux.push_back(Travail{this, id, c.socket, q, true});
    }
    p.condTravaux.notify_one();
    return false;
  }
  return annoncerContinuer(id, c);
}

bool BoucleES::annoncerContinuer(std::uint64_t id, Connexion& c) {
  if (!c.requete.attendContinuer || c.tampon.size() >= c.requete.longueurDeclaree) return true;
  c.requete.attendContinuer = false;
  static const std::string kContinuer = "HTTP/1.1 100 Continue\r\n\r\n";
  // Nothing else has been written on this connection: a refused or partial write here means it is gone
  // or stuck, and a half-written interim line could not be followed by the answer.
  std::size_t ecrit = 0;
  if (ecrireTout(c.socket, kContinuer, ecrit) != 0) {
    fermer(id);
    return false;
  }
  return true;
}

void BoucleES::lireCorps(std::uint64_t id, Connexion& c) {
  if (c.tampon.size() >= c.requete.longueurDeclaree) {
    transmettre(id, c);
  } else {
    lireConnexion(id, c);
  }
}

void BoucleES::ecrireConnexion(std::uint64_t id, Connexion& c) {
  const std::size_t avant = c.ecrit;
  const long r = ecrireTout(c.socket, *c.reponse, c.ecrit);
  if (c.ecrit > avant) c.activite = std::chrono::steady_clock::now();
  if (r == -2) {
    fermer(id);
  } else if (c.ecrit == c.reponse->size()) {
    terminer(id, c);
  } else {
    // The socket took only part: the rest follows when it becomes writable again.
    scruteur.modifier(c.socket, id, false, true);
  }
}

void BoucleES::terminer(std::uint64_t id, Connexion& c) {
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
  // The age restarts here, so verifierDelais measures the drain alone and not the time spent on
  // the request.
  c.debut = c.activite = std::chrono::steady_clock::now();
  scruteur.modifier(c.socket, id, true, false);
}

void BoucleES::surEvenement(const pf::Scruteur::Evenement& ev) {
  auto it = connexions.find(ev.id);
  // An earlier event of the same batch may have closed this connection, for instance by eviction.
  if (it == connexions.end()) return;
  Connexion& c = it->second;
  switch (c.phase) {
    case Phase::Traitement:
      // A worker has the socket: just stop watching it; the answer will find it failed.
      if (ev.erreur) {
        // Not closed here: the descriptor must stay valid until the worker is done with it, and
        // traiterAchevements closes it then.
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

void BoucleES::traiterAchevements() {
  std::vector<Achevement> lot;
  {
    std::lock_guard<std::mutex> v(verrouAchevements);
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
    if (a.continuer) {
      c.phase = Phase::Corps;
      c.vidangeNecessaire = false;
      c.activite = std::chrono::steady_clock::now();
      scruteur.modifier(c.socket, a.id, true, false);
      if (annoncerContinuer(a.id, c)) lireCorps(a.id, c);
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

void BoucleES::verifierDelais() {
  using std::chrono::milliseconds;
  const auto now = std::chrono::steady_clock::now();
  // Ids are collected first, since closing inside the loop would erase the element being visited.
  std::vector<std::uint64_t> aFermer, aTransmettre;
  for (auto& [id, c] : connexions) {
    const auto inactif = now - c.activite, age = now - c.debut;
    switch (c.phase) {
      case Phase::Entete:
        if (inactif > milliseconds(p.options.delaiLectureMs) ||
            age > milliseconds(p.options.delaiEnteteTotalMs))
          aFermer.push_back(id);
        break;
      case Phase::Corps:
        if (inactif > milliseconds(p.options.delaiLectureMs) ||
            age > milliseconds(p.options.delaiCorpsTotalMs))
          aTransmettre.push_back(id);
        break;
      case Phase::Ecriture:
        if (inactif > milliseconds(p.options.delaiEcritureMs)) aFermer.push_back(id);
        break;
      case Phase::Vidange:
        // Age rather than inactivity: a peer that keeps sending cannot prolong the drain.
        if (age > milliseconds(p.options.delaiVidangeMs)) aFermer.push_back(id);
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

void BoucleES::executer() {
  std::vector<pf::Scruteur::Evenement> evenements;
  auto dernierControle = std::chrono::steady_clock::now();
  for (;;) {
    if (p.immediat) break;
    if (p.arret) {
      cesserDEcouter();
      // After a stop the loop keeps running until its open connections have ended and no request
      // is left with a worker.
      if (connexions.empty() && enTraitement == 0) break;
    }
    // The 30 ms pause, woken early by a connection, a request or an answer.
    scruteur.attendre(evenements, 30);
    for (const auto& ev : evenements) {
      if (ev.id == kIdReveil) continue;
      if (ev.id == kIdEcoute) {
        if (surveilleEcoute && !p.arret) accepter();
        continue;
      }
      surEvenement(ev);
    }
    prendreArrivees();
    traiterAchevements();
    const auto now = std::chrono::steady_clock::now();
    // Idle rounds end about 30 and 60 ms after the last check, so a quiet loop checks on the
    // second one and a deadline can be noticed that much late.
    if (now - dernierControle >= std::chrono::milliseconds(50)) {
      verifierDelais();
      dernierControle = now;
    }
  }
  // Needed when `immediat` ended the loop; after a normal stop it does nothing.
  cesserDEcouter();
}

}  // namespace korvel::lan
