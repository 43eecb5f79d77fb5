/*
 * Makes accepted changes durable through an append-only log, with one sync shared by many changes.
 * Each change gets a rising sequence number and waits in a buffer; a writer thread, or the waiting
 * caller when there is no thread, appends the buffer, syncs it, then wakes waiters and runs
 * callbacks. From time to time a fold writes the whole state to the state file and empties the
 * log. When a write fails, every change not yet durable is undone in memory and its waiters get
 * the error. m_m guards the journal's fields; where the state lock is needed too, it is taken
 * first.
 */
#include "korvel/lan/journal_etat.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "korvel/lan/fichier_etat.hpp"
#include "korvel/lan/reponse.hpp"
#include "korvel/lan/routes.hpp"

namespace korvel::lan {

namespace {

constexpr std::size_t kLignesParPliage = 4096;       // the log is folded beyond this many lines…
constexpr std::size_t kOctetsParPliage = 16u << 20;  // …or bytes
constexpr std::size_t kEchecsGardes = 16;            // failed ranges remembered for late waiters
// Group commit: while several devices write at once, the writer waits this long (or for this many
// changes) before a sync, so that one sync carries many changes; a lone change is written at once.
constexpr auto kAttenteGroupe = std::chrono::milliseconds(3);
constexpr std::size_t kLotVise = 32;

// Puts back what one change touched: uuid, pending list, row and tombstones. It looks only at the
// last uuid and the last mutation, so changes have to be undone newest first.
void defaire(EtatServeurWifi& etat, const Defaire& d) {
  etat.index = IndexEtat{};
  if (!etat.applied_op_uuids.empty() && etat.applied_op_uuids.back() == d.opUuid) {
    etat.applied_op_uuids.pop_back();
    if (!etat.applied_op_ms.empty()) etat.applied_op_ms.pop_back();
  }
  if (!etat.mutations.empty() && texteOu(etat.mutations.back(), "op_uuid") == d.opUuid) {
    etat.mutations.pop_back();
    // The size is capped at what is left, since an unsigned count below zero would wrap to a huge
    // value.
    etat.octetsEnAttente -= std::min(etat.octetsEnAttente, d.taille);
  }
  if (auto it = etat.tables.find(d.table); it != etat.tables.end() && it->is_array()) {
    Json& lignes = *it;
    bool trouvee = false;
    for (std::size_t i = 0; i < lignes.size(); ++i) {
      if (texteOu(lignes[i], "id") != d.id) continue;
      trouvee = true;
      if (d.ligneAvant) {
        lignes[i] = *d.ligneAvant;
      } else {
        lignes.erase(i);
      }
      break;
    }
    // The change had deleted the row: it comes back at the end of the table, not at its old place.
    if (!trouvee && d.ligneAvant) lignes.push_back(*d.ligneAvant);
    // A table that the change itself created goes away again once empty.
    if (d.tableAbsente && lignes.empty()) etat.tables.erase(it);
  } else if (d.ligneAvant) {
    etat.tables[d.table] = Json::array({*d.ligneAvant});
  }
  // Tombstones of this row are replaced by those it had before the change; those of other rows are
  // kept.
  Json restants = Json::array();
  for (auto& t : etat.tombstones)
    if (!(texteOu(t, "table") == d.table && texteOu(t, "id") == d.id)) restants.push_back(std::move(t));
  for (const auto& t : d.tombstonesAvant) restants.push_back(t);
  etat.tombstones = std::move(restants);
}

}  // namespace

// The thread is joined before the file is closed, so no write can be running on the handle.
JournalEtat::~JournalEtat() {
  arreter();
  plateforme::fermerFichier(m_fichier);
}

// The lock and the state have to outlive the thread, which reaches both through these pointers
// when it undoes changes. A second call updates the pointers and starts no second thread.
void JournalEtat::demarrer(std::mutex& verrouEtat, EtatServeurWifi& etat) {
  std::lock_guard<std::mutex> l(m_m);
  m_verrouEtat = &verrouEtat;
  m_etat = &etat;
  if (m_fil.joinable()) return;
  m_arret = false;
  m_fil = std::thread([this] { boucle(); });
}

// The thread first writes what is queued, then leaves. The join is made without m_m, which the
// thread needs in order to finish. Afterwards the waiting calls do the writing themselves.
void JournalEtat::arreter() {
  {
    std::lock_guard<std::mutex> l(m_m);
    m_arret = true;
  }
  m_cond.notify_all();
  if (m_fil.joinable()) m_fil.join();
}

void JournalEtat::definirAvantSynchro(std::function<void()> f) {
  std::lock_guard<std::mutex> l(m_m);
  m_avantSynchro = std::move(f);
}

// Called by ecrireUnLot with m_m released, just before each slow step: writing the state file,
// emptying the log, syncing the log.
void JournalEtat::avantSynchro() const {
  if (m_avantSynchro) m_avantSynchro();
}

std::optional<std::string> JournalEtat::chemin(const EtatServeurWifi& etat) {
  auto c = fichierEtatWifi(etat.identifiant_paquet);
  if (!c) return std::nullopt;
  constexpr std::string_view kSuffixe = ".json";
  // Same folder and base name as the state file: "wifi_state.json" gives "wifi_state.journal".
  return c->substr(0, c->size() - kSuffixe.size()) + ".journal";
}

// The last number handed out, which may not be on disk yet.
std::uint64_t JournalEtat::dernier() const {
  std::lock_guard<std::mutex> l(m_m);
  return m_ajoute;
}

std::uint64_t JournalEtat::synchronisations() const {
  std::lock_guard<std::mutex> l(m_m);
  return m_synchros;
}

std::uint64_t JournalEtat::changementsSynchronises() const {
  std::lock_guard<std::mutex> l(m_m);
  return m_changementsSynchros;
}

std::uint64_t JournalEtat::pliages() const {
  std::lock_guard<std::mutex> l(m_m);
  return m_pliages;
}

// Three answers in two levels: nothing while the outcome is unknown, an empty inner value when
// durable, a text when the write failed. Failures are looked up first, because a later fold moves
// m_durable past failed numbers: if 5 to 7 failed and a fold then covers 7, 6 must still read as
// failed. Call it with m_m held.
std::optional<std::optional<std::string>> JournalEtat::resultat(std::uint64_t sequence) const {
  for (const auto& e : m_echecs)
    if (sequence >= e.de && sequence <= e.a) return std::optional<std::string>(e.erreur);
  if (sequence <= m_durable) return std::optional<std::string>();
  return std::nullopt;
}

void JournalEtat::demanderPliage(EtatServeurWifi& etat) {
  // The text is made now, from the state as it stands, and is said to cover every number up to
  // m_ajoute. It replaces a fold still waiting; the higher id also answers those who waited for
  // the earlier one.
  m_pliage = Pliage{contenuFichierEtat(etat), m_ajoute, ++m_idPliage};
  m_lignesDepuisPliage = 0;
  m_octetsDepuisPliage = 0;
}

// Needs both the state lock and m_m. Changes still in the buffer are undone along with the failed
// batch, since they were made on top of it. With m_durable at 10 and m_ajoute at 13, it undoes 13,
// 12 and 11, and records 11 to 13 as failed.
void JournalEtat::annulerSiRequis(EtatServeurWifi& etat) {
  if (!m_annulation) return;
  // Newest first: each change is undone on the state it left.
  const std::uint64_t de = m_durable + 1, a = m_ajoute;
  while (!m_defaire.empty() && m_defaire.back().first > m_durable) {
    defaire(etat, m_defaire.back().second);
    m_defaire.pop_back();
  }
  // These lines belong to the changes just undone and must not reach the log.
  m_tampon.clear();
  // Never back to an earlier revision: answers cached by revision would come back.
  if (etat.revision != UINT64_MAX) ++etat.revision;
  etat.instantaneEnCache.reset();
  if (de <= a) m_echecs.push_back(Echec{de, a, m_erreurAnnulation});
  if (m_echecs.size() > kEchecsGardes) m_echecs.erase(m_echecs.begin());
  m_annulation = false;
  // The log's end is not known any more: the next write folds first (the state as it is now).
  m_aPlier = true;
  demanderPliage(etat);
  m_cond.notify_all();
}

void JournalEtat::annulerEnAttente(EtatServeurWifi& etat) {
  std::lock_guard<std::mutex> l(m_m);
  annulerSiRequis(etat);
}

// Returns the number to give to quandDurable or attendre. It returns nothing while an undo is due:
// annulerEnAttente has to run first, or the new change would rest on a state about to be rolled
// back.
std::optional<std::uint64_t> JournalEtat::ajouter(EtatServeurWifi& etat, std::string corps, Defaire d) {
  std::unique_lock<std::mutex> l(m_m);
  if (m_annulation) return std::nullopt;
  if (auto c = chemin(etat); c != m_cheminJournal) {
    // A new data folder (the package identifier changed): everything is written there first.
    m_cheminJournal = c;
    m_cheminEtat = fichierEtatWifi(etat.identifiant_paquet);
    m_aPlier = true;
  }
  if (m_aPlier && !m_pliage) demanderPliage(etat);
  const std::uint64_t s = ++m_ajoute;
  m_lignesDepuisPliage += 1;
  // The 2 stands for the space after the digest and the newline that ajouterLigne adds.
  m_octetsDepuisPliage += corps.size() + kEmpreinteJournal + 2;
  m_tampon.push_back(Ligne{s, std::move(corps)});
  m_defaire.emplace_back(s, std::move(d));
  m_cond.notify_all();
  return s;
}

// Either limit is enough. A fold already waiting is left alone, as another would only build the
// text twice.
void JournalEtat::plierSiGrand(EtatServeurWifi& etat) {
  std::lock_guard<std::mutex> l(m_m);
  if (m_pliage || (m_lignesDepuisPliage < kLignesParPliage && m_octetsDepuisPliage < kOctetsParPliage))
    return;
  demanderPliage(etat);
  m_cond.notify_all();
}

// Blocks until a fold at least as new as the one asked here is finished. The caller holds the
// state lock, so an undo that comes due is done in this loop: the thread could not get that lock.
Resultat<Rien> JournalEtat::plier(EtatServeurWifi& etat) {
  std::unique_lock<std::mutex> l(m_m);
  annulerSiRequis(etat);
  m_cheminJournal = chemin(etat);
  m_cheminEtat = fichierEtatWifi(etat.identifiant_paquet);
  if (!m_cheminEtat) return Rien{};
  demanderPliage(etat);
  const std::uint64_t id = m_idPliage;
  m_cond.notify_all();
  for (;;) {
    // A later fold counts too, since its text was taken from a newer state.
    if (m_pliageFait >= id) {
      if (m_erreurPliage) return echec(*m_erreurPliage);
      return Rien{};
    }
    if (m_annulation) {
      annulerSiRequis(etat);  // asks for a fold of the state as it is now: this one's id is covered
      continue;
    }
    if (!m_fil.joinable() && !m_ecriture) {
      ecrireUnLot(l);
      continue;
    }
    m_cond.wait(l);
  }
}

// The callback runs at once in the calling thread when the outcome is known, otherwise later in
// the log's thread. In both cases m_m is released, so it may call the journal again.
void JournalEtat::quandDurable(std::uint64_t sequence, Rappel rappel) {
  std::unique_lock<std::mutex> l(m_m);
  if (auto r = resultat(sequence)) {
    l.unlock();
    rappel(*r);
    return;
  }
  m_rappels.emplace(sequence, std::move(rappel));
}

// verrouTenu says whether the caller holds the state lock. If so, the undo has to be done here,
// because the thread would wait for that very lock.
std::optional<std::string> JournalEtat::attendre(std::uint64_t sequence, EtatServeurWifi& etat,
                                                 bool verrouTenu) {
  std::unique_lock<std::mutex> l(m_m);
  for (;;) {
    if (auto r = resultat(sequence)) return *r;
    if (m_annulation && verrouTenu) {
      annulerSiRequis(etat);
      continue;
    }
    if (!m_fil.joinable() && !m_ecriture && !m_annulation) {
      ecrireUnLot(l);
      if (m_annulation && !verrouTenu) {
        // Alone, without the thread: the undo needs the state lock, taken before this one.
        if (m_verrouEtat) {
          l.unlock();
          std::lock_guard<std::mutex> e(*m_verrouEtat);
          l.lock();
          // Does nothing if another thread did the undo while m_m was released.
          annulerSiRequis(etat);
        } else {
          annulerSiRequis(etat);  // never shared with another thread
        }
      }
      continue;
    }
    m_cond.wait(l);
  }
}

// Waits until all queued work is written and the callbacks have been taken. Without a thread it
// returns at once.
void JournalEtat::vider() {
  std::unique_lock<std::mutex> l(m_m);
  m_cond.wait(l, [&] {
    return !m_fil.joinable() || (m_tampon.empty() && !m_pliage && !m_ecriture && m_rappels.empty());
  });
}

// Enters and leaves with m_m held, but releases it for all disk work, so changes can be added
// meanwhile. m_ecriture keeps a second writer out during that time.
void JournalEtat::ecrireUnLot(std::unique_lock<std::mutex>& l) {
  m_ecriture = true;
  std::optional<Pliage> pliage = std::move(m_pliage);
  m_pliage.reset();
  std::deque<Ligne> lot = std::move(m_tampon);
  m_tampon.clear();
  // Copied because plier or ajouter may change the paths while the lock is released.
  const std::optional<std::string> cheminEtat = m_cheminEtat, cheminJournal = m_cheminJournal;
  bool aPlier = m_aPlier;
  l.unlock();

  std::optional<std::string> erreurPliage, erreurLot;
  std::uint64_t couvert = 0;
  if (pliage && cheminEtat && cheminJournal) {
    avantSynchro();
    if (auto r = plateforme::ecrireFichierPrive(*cheminEtat, pliage->texte); !r) {
      erreurPliage = r.erreur();
    } else {
      couvert = pliage->sequence;
      // The log emptied by replacing it: its changes are all in the state file now. Cut before that,
      // its lines are replayed on a file that holds them already, and skipped.
      plateforme::fermerFichier(m_fichier);
      m_fichier = plateforme::kFichierInvalide;
      avantSynchro();
      auto vide = plateforme::ecrireFichierPrive(*cheminJournal, "");
      auto ouvert = plateforme::ouvrirAjout(*cheminJournal);
      if (ouvert) m_fichier = ouvert.valeur();
      // The fold mended the log only if it could be opened again; otherwise the next write has to
      // fold once more.
      aPlier = !ouvert;
      if (!vide && ouvert) std::fprintf(stderr, "korvel-lan: %s\n", vide.erreur().c_str());
    }
  } else if (pliage) {
    couvert = pliage->sequence;  // no data folder: nothing to write
  }
  while (!lot.empty() && lot.front().sequence <= couvert) lot.pop_front();
  // Lines the fold covers were dropped just above: with a fold up to 12 and a batch of 11 to 14,
  // only 13 and 14 are written.
  const std::size_t lignes = lot.size();
  if (!lot.empty() && cheminJournal) {
    // The end of the log cannot be relied on, so nothing is appended after it: the batch fails and
    // its changes will be undone.
    if (aPlier) {
      erreurLot = erreurPliage ? *erreurPliage : "journal d'état à reconstruire";
    } else {
      std::string octets;
      for (const auto& x : lot) ajouterLigne(octets, x.corps);  // digests made here, outside every lock
      // Without this check, a log replaced on disk would still take the writes and the sync, but
      // nobody could find them by name.
      auto r = plateforme::toujoursEnPlace(m_fichier, *cheminJournal);
      if (r) r = plateforme::ecrireAjout(m_fichier, octets);
      if (r) {
        avantSynchro();
        r = plateforme::synchroniser(m_fichier);
      }
      if (!r) erreurLot = r.erreur();
    }
  }

  l.lock();
  m_ecriture = false;
  m_aPlier = aPlier;
  if (pliage) {
    // Advanced on failure too, so that plier wakes up and returns the error instead of waiting
    // forever.
    m_pliageFait = std::max(m_pliageFait, pliage->id);
    m_erreurPliage = erreurPliage;
    if (!erreurPliage) m_durable = std::max(m_durable, couvert);
    if (!erreurPliage && cheminEtat && cheminJournal) ++m_pliages;
  }
  m_dernierLot = lignes;
  if (!lot.empty()) {
    if (erreurLot) {
      // m_durable stays where it was: the undo starts from the number just after it. The undo
      // itself is left to a holder of the state lock.
      m_annulation = true;
      m_erreurAnnulation = *erreurLot;
      m_aPlier = true;
      m_pliage.reset();  // its text holds changes about to be undone
    } else {
      m_durable = std::max(m_durable, lot.back().sequence);
      // Without a log path the changes count as durable at once, but not as synced.
      if (cheminJournal) {
        ++m_synchros;
        m_changementsSynchros += lignes;
      }
    }
  }
  while (!m_defaire.empty() && m_defaire.front().first <= m_durable) m_defaire.pop_front();
  m_cond.notify_all();
}

// Ready callbacks are taken out of the map first, then called without m_m, so they can use the
// journal without blocking on it.
void JournalEtat::appelerPrets(std::unique_lock<std::mutex>& l) {
  std::vector<std::pair<Rappel, std::optional<std::string>>> prets;
  for (auto it = m_rappels.begin(); it != m_rappels.end();) {
    auto r = resultat(it->first);
    if (!r) break;  // ordered: the later ones are not ready either
    prets.emplace_back(std::move(it->second), *r);
    it = m_rappels.erase(it);
  }
  if (prets.empty()) return;
  l.unlock();
  for (auto& [rappel, erreur] : prets) rappel(erreur);
  l.lock();
  m_cond.notify_all();
}

void JournalEtat::boucle() {
  std::unique_lock<std::mutex> l(m_m);
  for (;;) {
    m_cond.wait(l, [&] {
      return m_arret || m_annulation || ((!m_tampon.empty() || m_pliage) && !m_ecriture) ||
             (!m_rappels.empty() && resultat(m_rappels.begin()->first));
    });
    if (m_annulation) {
      // m_m is released so that the state lock can be taken first; the other order could deadlock
      // with a caller that holds the state and waits for m_m.
      l.unlock();
      {
        std::lock_guard<std::mutex> e(*m_verrouEtat);
        std::lock_guard<std::mutex> j(m_m);
        annulerSiRequis(*m_etat);
      }
      l.lock();
    } else if ((!m_tampon.empty() || m_pliage) && !m_ecriture) {
      // A last batch of more than one line is the sign that several devices are writing. A fold is
      // not held back by this wait.
      if (m_dernierLot > 1 && !m_pliage && m_tampon.size() < kLotVise)
        m_cond.wait_for(l, kAttenteGroupe,
                        [&] { return m_arret || m_annulation || m_pliage || m_tampon.size() >= kLotVise; });
      if (!m_annulation) ecrireUnLot(l);
    }
    appelerPrets(l);
    // A stop is obeyed only once the buffer, the fold and any undo are done.
    if (m_arret && m_tampon.empty() && !m_pliage && !m_ecriture && !m_annulation) break;
  }
  // Catches callbacks registered while the previous call had released the lock.
  appelerPrets(l);
}

// Created on first use and without a thread: until demarrer is called, plier and attendre write in
// the calling thread.
JournalEtat& journalDe(EtatServeurWifi& etat) {
  if (!etat.journal) etat.journal = std::make_shared<JournalEtat>();
  return *etat.journal;
}
}  // namespace korvel::lan
