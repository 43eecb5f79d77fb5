// korvel-serveur-wifi: the local-network server of the desktop program, alone, for end-to-end tests,
// benchmarks and trying the API with curl. Usage in lan/README.md.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "korvel/lan/commandes_wifi.hpp"
#include "korvel/lan/journal_etat.hpp"
#include "korvel/lan/plateforme.hpp"
#include "korvel/lan/reponse.hpp"
#include "magasin_dossier.hpp"
#include "systeme_harnais.hpp"

namespace {

constexpr const char* kUsage =
    "usage: korvel-serveur-wifi [--port N] [--snapshot FICHIER.json] [--dossier DOSSIER]\n"
    "                           [--tirer-vers FICHIER.jsonl] [--intervalle-tirage MS]\n"
    "                           [--delai-sync-ms N]\n"
    "  --port               port demandé (47820 par défaut ; 0 = 47820)\n"
    "  --snapshot           instantané JSON appliqué au démarrage\n"
    "  --dossier            fichiers d'interface à servir (compressés en mémoire) ;\n"
    "                       sans lui, une petite page intégrée\n"
    "  --tirer-vers         tire les changements toutes les MS millisecondes (2000 par défaut)\n"
    "                       et les ajoute à ce fichier, un objet JSON par ligne\n"
    "  --delai-sync-ms      attend N ms avant chaque synchronisation du disque (disque lent simulé)\n";

const std::map<std::string, std::string> kPageIntegree{
    {"/index.html",
     "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>KORVEL</title></head>"
     "<body><h1>KORVEL Pécule Pro</h1><p>Serveur Wi-Fi local de test.</p></body></html>\n"}};

// Arguments are UTF-8 on every system; a path made from char8_t is taken as such (a plain std::string
// would be read in the Windows code page).
std::filesystem::path cheminUtf8(const std::string& s) {
  return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

// The harness's own receiver, as the owner's cycle is: pull, keep each change once (by op_uuid, so a
// pull repeated after a kill appends nothing twice), make the file durable, then confirm.
class Tirage {
 public:
  // Reloads the op_uuids already in the file, so that a restarted harness recognises them. If the
  // file does not exist yet, the first getline fails and the set starts empty; lines that are not
  // JSON objects are skipped.
  explicit Tirage(std::string fichier) : m_fichier(std::move(fichier)) {
    std::ifstream in(cheminUtf8(m_fichier), std::ios::binary);
    for (std::string ligne; std::getline(in, ligne);)
      if (auto m = korvel::lan::lireJson(ligne); m && m->is_object())
        m_recus.insert(korvel::lan::texteOu(*m, "op_uuid"));
  }

  // Returns true when there was nothing to confirm or the confirmation succeeded, and false when
  // the pull cannot be parsed, the write fails or the confirmation is refused.
  bool tirer(korvel::lan::WifiRuntime& rt) {
    auto tirage = korvel::lan::lireJson(korvel::lan::tirerMutationsWifi(rt));
    if (!tirage) return false;
    // The acknowledgement starts as the `accuse` object that came with the pull, so its other
    // fields go back unchanged; only the list of op_uuids is rebuilt here.
    korvel::lan::Json accuse = (*tirage)["accuse"];
    accuse["op_uuids"] = korvel::lan::Json::array();
    std::string lignes;
    for (const auto& m : (*tirage)["mutations"]) {
      const std::string op = korvel::lan::texteOu(m, "op_uuid");
      // insert().second is true only for an op_uuid not seen before. If a pull brings A and B and
      // A is already in the file, `lignes` receives B alone while op_uuids lists both, so that A
      // is acknowledged as well.
      if (m_recus.insert(op).second) lignes += korvel::lan::jsonCompact(m) + '\n';
      accuse["op_uuids"].push_back(op);
    }
    if (accuse["op_uuids"].empty()) return true;
    // When each pulled change was already known, `lignes` is empty: the write is skipped and the
    // confirmation is still sent.
    if (!lignes.empty() && !ajouterDurablement(lignes)) return false;
    auto r = korvel::lan::confirmerMutationsWifi(rt, korvel::lan::jsonCompact(accuse));
    if (!r) std::cerr << "korvel-serveur-wifi: " << r.erreur() << '\n';
    return static_cast<bool>(r);
  }

 private:
  bool ajouterDurablement(const std::string& lignes) {
    auto r = korvel::lan::plateforme::ajouterDurablement(m_fichier, lignes);
    if (!r) std::cerr << "korvel-serveur-wifi: " << r.erreur() << '\n';
    return static_cast<bool>(r);
  }

  std::string m_fichier;
  // The op_uuids found in the file at start plus those met in pulls since; it grows for the whole
  // run.
  std::set<std::string> m_recus;
};

}  // namespace

// Reads the options, starts the server, then waits for a stop while pulling at intervals if asked
// to. Exit codes: 0 after a normal stop or the help text, 1 when the server does not start, 2 for
// bad arguments or an unreadable snapshot or folder. The status goes to standard output and errors
// to standard error.
int main(int argc, char** argv) {
  long port = 47820;
  std::string snapshot = "{}", dossier, tirerVers;
  long intervalle = 2000;
  long delaiSynchro = 0;
  const std::vector<std::string> args = korvel::lan::arret::arguments(argc, argv);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Consumes the next argument by advancing the loop's own index. If an option such as "--port"
    // comes last, this yields nullopt, its branch is not taken, no later branch matches, and the
    // usage text is printed with code 2.
    auto valeur = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    std::optional<std::string> v;
    if (a == "--aide" || a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if ((a == "--port") && (v = valeur())) {
      port = std::strtol(v->c_str(), nullptr, 10);
    } else if (a == "--snapshot" && (v = valeur())) {
      std::ifstream in(cheminUtf8(*v), std::ios::binary);
      if (!in) {
        std::cerr << "korvel-serveur-wifi: open(" << *v << "): " << std::strerror(errno) << '\n';
        return 2;
      }
      std::ostringstream s;
      s << in.rdbuf();
      snapshot = s.str();
    } else if (a == "--dossier" && (v = valeur())) {
      dossier = *v;
    } else if (a == "--tirer-vers" && (v = valeur())) {
      tirerVers = *v;
    } else if (a == "--intervalle-tirage" && (v = valeur())) {
      intervalle = std::strtol(v->c_str(), nullptr, 10);
    } else if (a == "--delai-sync-ms" && (v = valeur())) {
      delaiSynchro = std::strtol(v->c_str(), nullptr, 10);
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  // The range check must come before the port is cast to 16 bits, where 65536 would wrap to 0. A
  // port of 0 passes, as the usage text allows. An interval of 0 is refused because the wait below
  // would return at once and the pull loop would spin.
  if (port < 0 || port > 65535 || intervalle <= 0 || delaiSynchro < 0 || delaiSynchro > 10000) {
    std::cerr << kUsage;
    return 2;
  }

  std::map<std::string, std::string> fichiers = kPageIntegree;
  if (!dossier.empty()) {
    auto lus = korvel::lan::MagasinEnMemoire::lireDossier(dossier);
    if (!lus) {
      std::cerr << "korvel-serveur-wifi: " << lus.erreur() << '\n';
      return 2;
    }
    // The folder's files replace the built-in page rather than adding to it.
    fichiers = lus.valeur();
  }
  // Declared before the runtime, and so destroyed after it: the server is handed a reference to
  // this store.
  korvel::lan::MagasinEnMemoire magasin(fichiers);

  korvel::lan::arret::preparer();  // before any thread starts

  auto rt = std::make_unique<korvel::lan::WifiRuntime>();
  korvel::lan::JournalEtat& journal = korvel::lan::journalDe(rt->etat);
  // The hook is in place before the server starts, and captures the delay by value.
  if (delaiSynchro > 0)
    journal.definirAvantSynchro(
        [delaiSynchro] { std::this_thread::sleep_for(std::chrono::milliseconds(delaiSynchro)); });
  auto statut =
      korvel::lan::demarrerServeurWifi(*rt, magasin.magasin(), static_cast<std::uint16_t>(port), snapshot);
  if (!statut) {
    std::cerr << "korvel-serveur-wifi: " << statut.erreur() << '\n';
    return 1;
  }
  // std::endl flushes, so a script reading through a pipe sees the status at once although the
  // process goes on running.
  std::cout << statut.valeur() << std::endl;

  // Stays empty without --tirer-vers. It is built only after a successful start, so a failed start
  // never opens the receiver's file.
  std::optional<Tirage> tirage;
  if (!tirerVers.empty()) tirage.emplace(tirerVers);
  // attendre returns true on a stop request and false otherwise, normally when the interval has
  // passed. With a receiver, false leads to a pull; without one, the loop simply waits again. The
  // result of tirer is ignored, so a failed pull does not end the loop.
  while (!korvel::lan::arret::attendre(tirage ? std::optional<long>(intervalle) : std::nullopt))
    if (tirage) tirage->tirer(*rt);
  korvel::lan::arreterServeurWifi(*rt);
  // One more pull after the stop collects the changes accepted since the last interval. It needs
  // the runtime, so it must come before the reset below.
  if (tirage) tirage->tirer(*rt);
  // Kept past the runtime, so that the counts include its fold at stop (the storm bench reads them).
  std::shared_ptr<korvel::lan::JournalEtat> garde = rt->etat.journal;
  rt.reset();  // joins the server's threads; the port is free when the process exits
  std::cerr << "korvel-serveur-wifi: journal : " << garde->synchronisations() << " synchronisations, "
            << garde->pliages() << " pliages, " << garde->dernier() << " modifications\n";
  // Must stay last: on Windows it releases the console handler, which may be holding off the end
  // of the process until this call. On POSIX it does nothing.
  korvel::lan::arret::terminer();
  return 0;
}
