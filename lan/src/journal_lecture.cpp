// The log's line format, reading it back, and its replay at start (journal_etat.hpp).
#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "korvel/lan/fichier_etat.hpp"
#include "korvel/lan/journal_etat.hpp"
#include "korvel/lan/reponse.hpp"
#include "korvel/lan/routes.hpp"
#include "korvel/lan/sha256.hpp"

namespace korvel::lan {

namespace {

constexpr std::size_t kEmpreinte = kEmpreinteJournal;
constexpr std::size_t kLigneMax = 1u << 20;  // a change is at most 512 KiB of body

std::string empreinteLigne(std::string_view corps) { return sha256Hex(corps).substr(0, kEmpreinte); }

bool estHex(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// One line without its "\n": the record, or nothing when it does not read.
std::optional<Json> lireLigne(std::string_view ligne) {
  if (ligne.size() < kEmpreinte + 2 || ligne.size() > kLigneMax || ligne[kEmpreinte] != ' ')
    return std::nullopt;
  const std::string_view empreinte = ligne.substr(0, kEmpreinte), corps = ligne.substr(kEmpreinte + 1);
  if (!estHex(empreinte) || empreinteLigne(corps) != empreinte) return std::nullopt;
  auto j = lireJson(corps);
  if (!j || !j->is_object() || !j->contains("changement") || !(*j)["changement"].is_object())
    return std::nullopt;
  return j;
}

void alerter(EtatServeurWifi& etat, std::string texte) {
  std::fprintf(stderr, "korvel-lan: %s\n", texte.c_str());
  etat.alertes.push_back(std::move(texte));
  if (etat.alertes.size() > 8) etat.alertes.erase(etat.alertes.begin());
}

}  // namespace

std::string corpsJournal(const std::string& changementCompact, std::int64_t instantMs,
                         std::uint64_t revision) {
  std::string corps = "{\"changement\":";
  corps += changementCompact;
  corps += ",\"instant_ms\":";
  corps += std::to_string(instantMs);
  corps += ",\"revision\":";
  corps += std::to_string(revision);
  corps += '}';
  return corps;
}

void ajouterLigne(std::string& octets, std::string_view corps) {
  octets += empreinteLigne(corps);
  octets += ' ';
  octets += corps;
  octets += '\n';
}

std::string ligneJournal(const std::string& changementCompact, std::int64_t instantMs,
                         std::uint64_t revision) {
  std::string ligne;
  ajouterLigne(ligne, corpsJournal(changementCompact, instantMs, revision));
  return ligne;
}

LectureJournal lireJournal(std::string_view texte) {
  LectureJournal l;
  std::size_t illisibles = 0, premiere = 0, numero = 0;
  std::vector<Json> apres;  // read after the first unreadable line: replayed only if it was a cut
  while (!texte.empty()) {
    const std::size_t fin = texte.find('\n');
    // A last line without its "\n" is a write cut short, whatever it holds.
    const bool complete = fin != std::string_view::npos;
    const std::string_view ligne = texte.substr(0, complete ? fin : texte.size());
    texte.remove_prefix(complete ? fin + 1 : texte.size());
    ++numero;
    auto j = complete ? lireLigne(ligne) : std::nullopt;
    if (!j) {
      if (illisibles++ == 0) premiere = numero;
      continue;
    }
    if (illisibles > 0) {
      // A line reads after one that did not: damage, not a cut. What follows is not replayed.
      l.ligneEndommagee = premiere;
      l.lignesNonReprises = numero - premiere;
      while (!texte.empty()) {
        const std::size_t f = texte.find('\n');
        texte.remove_prefix(f == std::string_view::npos ? texte.size() : f + 1);
        ++l.lignesNonReprises;
      }
      return l;
    }
    l.enregistrements.push_back(std::move(*j));
  }
  l.lignesCoupees = illisibles;
  return l;
}

void chargerJournal(EtatServeurWifi& etat, std::int64_t maintenant) {
  auto chemin = JournalEtat::chemin(etat);
  if (!chemin) return;
  plateforme::supprimerTemporairesOrphelins(*chemin);
  std::string contenu, erreur;
  const auto lu = plateforme::lireFichier(*chemin, contenu, erreur);
  const std::string cote = *chemin + ".illisible-" + std::to_string(maintenant);
  if (lu == plateforme::Lecture::Erreur) {
    // Kept aside when it can be: the next fold starts a new log in its place.
    auto deplace = plateforme::renommer(*chemin, cote);
    alerter(etat,
            "Journal d'état Wi-Fi illisible (" + erreur + ") : modifications du journal non reprises ; " +
                (deplace ? "copie conservée sous " + cote : "copie non déplacée : " + deplace.erreur()) +
                ".");
    return;
  }
  if (lu == plateforme::Lecture::Absent || contenu.empty()) return;
  const LectureJournal l = lireJournal(contenu);
  std::vector<Json> nouveaux;
  std::unordered_set<std::string> appliques(etat.applied_op_uuids.begin(), etat.applied_op_uuids.end());
  for (const auto& e : l.enregistrements) {
    const Json& m = e["changement"];
    const std::string op = texteOu(m, "op_uuid");
    // Already in the state file (a fold cut before the log was emptied), or twice in the log.
    if (op.empty() || !appliques.insert(op).second) continue;
    std::int64_t quand = maintenant;
    if (auto t = e.find("instant_ms"); t != e.end() && t->is_number_integer()) quand = t->get<std::int64_t>();
    std::uint64_t revision = 0;
    if (entierNonNegatif(e, "revision", revision) && revision > etat.revision) etat.revision = revision;
    etat.applied_op_uuids.push_back(op);
    etat.applied_op_ms.push_back(quand);
    etat.mutations.push_back(m);
    etat.octetsEnAttente += jsonCompact(m).size();
    nouveaux.push_back(m);
  }
  oublierOpUuidsAnciens(etat, maintenant);
  rejouerChangements(etat.tables, nouveaux);
  etat.instantaneEnCache.reset();
  etat.index = IndexEtat{};
  if (l.lignesCoupees > 0)
    std::fprintf(stderr,
                 "korvel-lan: journal d'état : %zu ligne(s) coupée(s) en fin de fichier, écartée(s)\n",
                 l.lignesCoupees);
  if (l.ligneEndommagee) {
    // Kept aside for a person to look at; the fold below starts a new log.
    auto deplace = plateforme::renommer(*chemin, cote);
    alerter(etat,
            "Journal d'état Wi-Fi endommagé à la ligne " + std::to_string(*l.ligneEndommagee) + " : " +
                std::to_string(l.enregistrements.size()) + " modification(s) reprise(s), " +
                std::to_string(l.lignesNonReprises) + " ligne(s) suivante(s) non reprise(s) ; " +
                (deplace ? "copie conservée sous " + cote : "copie non déplacée : " + deplace.erreur()) +
                ".");
  }
  if (auto r = journalDe(etat).plier(etat); !r)
    std::fprintf(stderr, "korvel-lan: journal d'état non replié : %s\n", r.erreur().c_str());
}

}  // namespace korvel::lan
