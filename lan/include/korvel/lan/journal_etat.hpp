#pragma once
// The state's log: each accepted change is appended to `wifi_state.journal` beside the state file and
// synced, instead of the whole state file being written again. The log is folded into the state file
// (written whole, as before) from time to time, at each full save (logins, joins, confirmations) and at
// stop. Changes accepted while a sync is in flight are synced together (group commit): one thread writes
// and syncs, waiting a few milliseconds for more while several devices write at once; nothing is
// answered before the bytes it depends on are durable.
//
// One log line per change: 16 hex digits (the start of the SHA-256 of the rest), a space, the change as
// compact JSON ({"changement":…,"instant_ms":…,"revision":…}), "\n". At start the lines are replayed on
// the state file's content; a change already in the file (its op_uuid applied) is skipped, so a fold cut
// before the log was emptied replays nothing twice. Unreadable lines after which no line reads are a write
// cut short (dropped); an unreadable line followed by readable ones is damage: the lines before it are
// replayed, the log is kept aside and the status says so.
//
// Locks: the state lock (WifiRuntime::verrou) is taken before the journal's own; the writing thread
// takes the state lock only to undo changes whose sync failed.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "korvel/lan/etat_serveur.hpp"
#include "korvel/lan/plateforme.hpp"
#include "korvel/resultat.hpp"

namespace korvel::lan {

// What undoes one change whose sync failed, the state lock held: its record restored (or removed), its
// tombstones given back, its op_uuid and pending entry taken out.
struct Defaire {
  std::string opUuid, table, id;
  bool tableAbsente = false;
  std::optional<Json> ligneAvant;     // the record before the change; none: it did not exist
  std::vector<Json> tombstonesAvant;  // the tombstones of (table, id) before the change
  std::size_t taille = 0;             // its share of octetsEnAttente
};

// What a log line holds for a change (its JSON text, without the digest), the whole line, and back
// (src/journal_lecture.cpp). ajouterLigne appends to `octets` the line for `corps`: digest, space, text,
// "\n".
inline constexpr std::size_t kEmpreinteJournal = 16;  // hex digits of the SHA-256 kept per line
void ajouterLigne(std::string& octets, std::string_view corps);
std::string corpsJournal(const std::string& changementCompact, std::int64_t instantMs,
                         std::uint64_t revision);
std::string ligneJournal(const std::string& changementCompact, std::int64_t instantMs,
                         std::uint64_t revision);

struct LectureJournal {
  std::vector<Json> enregistrements;           // the lines that read, up to the first that does not
  std::size_t lignesCoupees = 0;               // unreadable lines at the end, none after them reads (dropped)
  std::optional<std::size_t> ligneEndommagee;  // 1-based: an unreadable line followed by readable ones
  std::size_t lignesNonReprises = 0;           // lines after it, not replayed
};
LectureJournal lireJournal(std::string_view texte);

class JournalEtat {
 public:
  using Rappel = std::function<void(const std::optional<std::string>& erreur)>;

  JournalEtat() = default;
  ~JournalEtat();  // stops the thread (its work done first)
  JournalEtat(const JournalEtat&) = delete;
  JournalEtat& operator=(const JournalEtat&) = delete;

  // Starts the writing thread; `verrouEtat` and `etat` are used to undo a failed sync. Without it, each
  // wait writes in the waiting thread (tests, the native commands alone).
  void demarrer(std::mutex& verrouEtat, EtatServeurWifi& etat);
  void arreter();

  // Called before each sync of a file (log or state file): the slow-disk seam (and the tests' hold).
  void definirAvantSynchro(std::function<void()> f);

  // State lock held. Undoes now the changes of a failed sync (the writer would, once it has the lock):
  // a route calls it before it reads the state it changes.
  void annulerEnAttente(EtatServeurWifi& etat);
  // State lock held. Appends a change's line and returns its sequence number; nothing when a sync failed
  // since annulerEnAttente (the change was computed on a state about to be undone: refused).
  // `corps` is corpsJournal's text: the writer adds the digest, outside the state lock.
  std::optional<std::uint64_t> ajouter(EtatServeurWifi& etat, std::string corps, Defaire defaire);
  // State lock held: the last sequence appended (what an answer built now may show).
  std::uint64_t dernier() const;
  // State lock held. Set by the server around a change route: the route does not wait for its sync,
  // its caller does once the lock is released. Otherwise a change waits for it before it is answered.
  void differer(bool oui) { m_differe = oui; }
  bool differe() const { return m_differe; }

  // Calls `rappel` (from the writing thread, or at once) when `sequence` is durable, or with the error
  // when its sync failed and its change (and every later one not yet durable) was undone. Without lock.
  void quandDurable(std::uint64_t sequence, Rappel rappel);
  // Waits for the same. `verrouTenu`: the caller holds the state lock (then a failure is undone here).
  std::optional<std::string> attendre(std::uint64_t sequence, EtatServeurWifi& etat, bool verrouTenu);

  // State lock held. Writes the whole state file (and empties the log) and waits for it: a full save.
  Resultat<Rien> plier(EtatServeurWifi& etat);
  // State lock held. The same without waiting, when the log has grown: the writer folds it next.
  void plierSiGrand(EtatServeurWifi& etat);

  // Waits until nothing is left to write and every callback has been called. Without lock.
  void vider();

  // Syncs of the log made, changes they carried, and folds written (the bench's syncs per change).
  std::uint64_t synchronisations() const;
  std::uint64_t changementsSynchronises() const;
  std::uint64_t pliages() const;

  // The log's path (beside the state file), or none without a data folder.
  static std::optional<std::string> chemin(const EtatServeurWifi& etat);

 private:
  struct Ligne {
    std::uint64_t sequence;
    std::string corps;
  };
  struct Pliage {
    std::string texte;
    std::uint64_t sequence;  // every change up to it is in the text
    std::uint64_t id;
  };
  struct Echec {
    std::uint64_t de, a;
    std::string erreur;
  };

  std::optional<std::optional<std::string>> resultat(std::uint64_t sequence) const;  // m_m held
  void demanderPliage(EtatServeurWifi& etat);                                        // both locks
  void annulerSiRequis(EtatServeurWifi& etat);                                       // state lock, m_m
  void ecrireUnLot(std::unique_lock<std::mutex>& l);
  void appelerPrets(std::unique_lock<std::mutex>& l);
  void boucle();
  void avantSynchro() const;

  mutable std::mutex m_m;
  std::condition_variable m_cond;  // waiters and the thread
  std::function<void()> m_avantSynchro;
  std::optional<std::string> m_cheminEtat, m_cheminJournal;
  plateforme::Fichier m_fichier = plateforme::kFichierInvalide;  // the writer's only
  bool m_aPlier = true;  // the log's content is not known: a fold must empty it before any append
  std::uint64_t m_ajoute = 0, m_durable = 0;
  std::deque<Ligne> m_tampon;
  std::deque<std::pair<std::uint64_t, Defaire>> m_defaire;
  std::optional<Pliage> m_pliage;
  std::uint64_t m_idPliage = 0, m_pliageFait = 0;
  std::optional<std::string> m_erreurPliage;
  bool m_ecriture = false;
  bool m_annulation = false;  // a sync failed: the changes after m_durable are to be undone
  std::string m_erreurAnnulation;
  std::vector<Echec> m_echecs;  // the last ranges undone
  std::multimap<std::uint64_t, Rappel> m_rappels;
  std::size_t m_lignesDepuisPliage = 0, m_octetsDepuisPliage = 0;
  std::uint64_t m_synchros = 0, m_changementsSynchros = 0, m_pliages = 0;
  std::size_t m_dernierLot = 0;  // changes the last write carried: above one, several devices write
  std::thread m_fil;
  bool m_arret = false;
  bool m_differe = false;  // guarded by the state lock
  std::mutex* m_verrouEtat = nullptr;
  EtatServeurWifi* m_etat = nullptr;
};

// The state's journal, made at first use. State lock held (or the state not shared yet).
JournalEtat& journalDe(EtatServeurWifi& etat);

// At start, after the state file is loaded: replays the log, reports damage, folds. Lock held.
void chargerJournal(EtatServeurWifi& etat, std::int64_t maintenant);

}  // namespace korvel::lan
