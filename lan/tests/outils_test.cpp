/*
 * Gives the tests their surroundings: a temporary data folder named by an environment variable,
 * free ports, a small HTTP client on raw sockets and a sample snapshot. A request goes from get or
 * post to echanger, which connects, sends, reads until the peer closes or time runs out, then
 * splits the reply into code, headers and body. Tests without a server build a state from the
 * sample snapshot and log in by calling the route directly. The environment belongs to the whole
 * process, so the folder helpers affect all code running while they live.
 */
#include "outils_test.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <thread>

#include "korvel/lan/commandes_wifi.hpp"
#include "korvel/lan/routes.hpp"
#include "korvel/lan/serveur.hpp"

namespace korvel::lan::test {

// Child processes that inherit the environment see the folder too. The destructor removes the
// variable rather than restoring an earlier value, so instances are not meant to be nested.
DossierDonnees::DossierDonnees(const std::string& prefixe)
    : m_chemin(systeme::creerDossierTemporaire(prefixe)) {
  systeme::definirVariable(systeme::kVariableDonnees, m_chemin);
}

DossierDonnees::~DossierDonnees() {
  std::error_code ec;
  // Going through u8string makes the path read as UTF-8 on every platform; Windows would take
  // plain chars in its own code page. The error_code overload keeps a failed removal from throwing
  // out of a destructor.
  std::filesystem::remove_all(std::filesystem::path(std::u8string(m_chemin.begin(), m_chemin.end())), ec);
  systeme::retirerVariable(systeme::kVariableDonnees);
}

// The values are saved in the initializer list, which runs before the body removes the variables.
SansDossierDonnees::SansDossierDonnees()
    : m_donnees(systeme::lireVariable(systeme::kVariableDonnees)),
      m_personnel(systeme::lireVariable(systeme::kVariablePersonnelle)) {
  systeme::retirerVariable(systeme::kVariableDonnees);
  systeme::retirerVariable(systeme::kVariablePersonnelle);
}

SansDossierDonnees::~SansDossierDonnees() {
  // A variable that was not set beforehand stays unset, instead of coming back empty.
  if (m_donnees) systeme::definirVariable(systeme::kVariableDonnees, *m_donnees);
  if (m_personnel) systeme::definirVariable(systeme::kVariablePersonnelle, *m_personnel);
}

// Takes both values in host byte order and converts them: port 8080, 0x1F90, is stored as the
// bytes 1F 90.
sockaddr_in adresseIpv4(std::uint32_t hote, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(hote);
  return a;
}

// Returns a connected socket that the caller must close, or -1 with nothing left open. A source
// makes the connection come from another local address.
int connecterBoucle(std::uint16_t port, const char* source) {
  int s = systeme::socketTcp();
  if (s >= 0 && source) {
    // Port 0 lets the system pick the source port; the address is then overwritten by the given
    // source.
    sockaddr_in depuis = adresseIpv4(0, 0);
    ::inet_pton(AF_INET, source, &depuis.sin_addr);
    if (::bind(s, reinterpret_cast<sockaddr*>(&depuis), sizeof depuis) != 0) {
      systeme::fermerSocket(s);
      return -1;
    }
  }
  sockaddr_in a = adresseIpv4(INADDR_LOOPBACK, port);
  if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
  if (s >= 0) systeme::fermerSocket(s);
  return -1;
}

bool envoyer(int s, const std::string& octets) {
  std::size_t envoye = 0;
  while (envoye < octets.size()) {
    // send may take part of the data: if it accepts 65536 of 100000 bytes, the next turn offers
    // the remaining 34464. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE
    // that would kill the test process.
    const long n = ::send(s, octets.data() + envoye, static_cast<int>(octets.size() - envoye), MSG_NOSIGNAL);
    if (n <= 0) return false;
    envoye += static_cast<std::size_t>(n);
  }
  return true;
}

ReponseHttp echanger(std::uint16_t port, const std::string& octets, int delaiMs, bool fermerEcriture,
                     const char* source) {
  ReponseHttp r;
  int s = connecterBoucle(port, source);
  if (s < 0) return r;
  // The result is not checked: a server may answer and close before taking every byte, and that
  // answer is still read below.
  envoyer(s, octets);
  // Closes the sending direction alone: the server sees the end of the input while its reply can
  // still arrive.
  if (fermerEcriture) ::shutdown(s, SHUT_WR);
  // One deadline covers the whole reply. With 500 ms allowed and 200 spent, the next wait lasts at
  // most 300, so a trickle of bytes cannot prolong it. Content-Length is not consulted: a
  // connection the server keeps open is read until the deadline.
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(delaiMs);
  char tampon[65536];
  for (;;) {
    const auto reste =
        std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
    if (reste.count() <= 0) break;
    if (systeme::attendreLisible(s, static_cast<int>(reste.count())) <= 0) break;
    const long n = ::recv(s, tampon, sizeof tampon, 0);
    // An orderly close and a reset both count as closed; on a timeout fermee is not set, which
    // lets a test tell the two apart.
    if (n <= 0) {
      r.fermee = true;
      break;
    }
    r.brut.append(tampon, static_cast<std::size_t>(n));
  }
  systeme::fermerSocket(s);
  // False for a refused connection as well as for a server that stayed silent.
  r.recue = !r.brut.empty();
  const std::size_t finEntete = r.brut.find("\r\n\r\n");
  if (finEntete == std::string::npos) return r;
  r.corps = r.brut.substr(finEntete + 4);
  const std::string entete = r.brut.substr(0, finEntete);
  // In "HTTP/1.1 200 OK" the code starts after nine characters, so the three taken from there are
  // "200".
  if (entete.size() > 12) r.code = std::atoi(entete.substr(9, 3).c_str());
  std::size_t debut = entete.find("\r\n");
  while (debut != std::string::npos) {
    debut += 2;
    std::size_t fl = entete.find("\r\n", debut);
    // The last header has no line end, since the cut was made before the blank line: it takes the
    // rest of the text, and npos then ends the loop.
    std::string ligne = entete.substr(debut, fl == std::string::npos ? std::string::npos : fl - debut);
    std::size_t dp = ligne.find(": ");
    if (dp != std::string::npos) r.entetes[ligne.substr(0, dp)] = ligne.substr(dp + 2);
    debut = fl;
  }
  return r;
}

ReponseHttp get(std::uint16_t port, const std::string& cible, const std::string& jeton) {
  std::string q = "GET " + cible + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!jeton.empty()) q += "Authorization: Bearer " + jeton + "\r\n";
  return echanger(port, q + "\r\n");
}

ReponseHttp post(std::uint16_t port, const std::string& cible, const std::string& corps,
                 const std::string& jeton) {
  std::string q = "POST " + cible + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
  if (!jeton.empty()) q += "Authorization: Bearer " + jeton + "\r\n";
  // The length counts bytes, as HTTP requires: an "é" in UTF-8 adds two.
  q += "Content-Length: " + std::to_string(corps.size()) + "\r\n\r\n" + corps;
  return echanger(port, q);
}

::testing::AssertionResult attendreAcceptees(WifiRuntime& rt, std::uint64_t n, int delaiMs) {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(delaiMs);
  for (;;) {
    std::uint64_t acceptees = 0;
    {
      // The lock covers just the reading of the counter, not the sleep, so the server can be
      // started or stopped between two looks. No server counts as 0 accepted.
      std::lock_guard<std::mutex> v(rt.verrouServeur);
      if (rt.serveur) acceptees = rt.serveur->acceptees();
    }
    // Checked before the deadline, so even a delay of 0 gets one look.
    if (acceptees >= n) return ::testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() >= fin)
      return ::testing::AssertionFailure() << "the listener accepted " << acceptees << " connection(s) of "
                                           << n << " in " << delaiMs << " ms";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

namespace {
bool portLibreSur(std::uint16_t port) {
  int s = systeme::socketTcp();
  int un = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&un), sizeof un);
  // Binds on all interfaces, so a port held on any one of them counts as taken. Closing the socket
  // frees the port again; nothing reserves it for the caller.
  sockaddr_in a = adresseIpv4(INADDR_ANY, port);
  const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  systeme::fermerSocket(s);
  return ok;
}
}  // namespace

std::uint16_t portLibre(int suivants) {
  // The process id and the clock are mixed into the seed so that test processes running side by
  // side try different ports.
  std::mt19937 alea(static_cast<unsigned>(systeme::identifiantProcessus() * 7919 +
                                          std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int essai = 0; essai < 200; ++essai) {
    // The base lies between 11000 and 30999. With suivants at 2, a base of 12000 is kept if 12000,
    // 12001 and 12002 can all be bound; the first busy one ends the attempt.
    const auto base = static_cast<std::uint16_t>(11000 + alea() % 20000);
    bool ok = true;
    for (int i = 0; i <= suivants && ok; ++i) ok = portLibreSur(static_cast<std::uint16_t>(base + i));
    if (ok) return base;
  }
  throw std::runtime_error("aucun port libre");
}

std::map<std::string, std::string> fichiersInterface() {
  return {{"/index.html", "<!doctype html><html><head><title>K</title></head><body>é</body></html>"},
          {"/icones/equipe.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
          {"/assets/app.js", "console.log('korvel');"}};
}

Json instantaneExemple(std::int64_t maintenant) {
  auto compte = [](const char* id, const char* identifiant, const char* role, const char* pin, bool actif) {
    return Json{{"id", id},
                {"identifiant", identifiant},
                {"nom_complet", std::string("Nom ") + identifiant},
                {"role", role},
                {"actif", actif},
                {"premier_acces", false},
                {"sel_hex", "aa11"},
                {"pin_hash_hex", pin},
                {"mot_de_passe_hash_hex", ""}};
  };
  // The accounts differ where login must: zoe is inactive, omar is at first access, and ben also
  // has a password hash. His name is stored as "Ben" while tests log in as "ben", so the match
  // must ignore case.
  Json comptes = Json::array({compte("c-awa", "awa", "operateur", "pin-awa", true),
                              compte("c-ben", "Ben", "gestionnaire", "pin-ben", true),
                              compte("c-lea", "lea", "lecteur", "pin-lea", true),
                              compte("c-omar", "omar", "operateur", "pin-omar", true),
                              compte("c-zoe", "zoe", "operateur", "pin-zoe", false)});
  comptes[1]["mot_de_passe_hash_hex"] = "mdp-ben";
  comptes[3]["premier_acces"] = true;
  // Expiry is relative to the caller's clock: 900000 ms is 15 minutes ahead. INV-EXP keeps the
  // status "active" but expired 1 ms ago, so its status alone does not tell that it is over.
  auto inv = [&](const char* code, const char* collaborateur, const char* statut, std::int64_t expire) {
    return Json{{"code", code},
                {"collaborateur_id", collaborateur},
                {"identifiant", ""},
                {"statut", statut},
                {"expire_le_ms", expire}};
  };
  return Json{{"app_nom", "KORVEL Pécule Pro"},
              {"app_version", "1.0.1"},
              {"identifiant_paquet", "com.korvel.pecule"},
              {"structure", {{"nomOrganisme", "Famille Diallo"}}},
              {"comptes", comptes},
              {"invitations", Json::array({inv("INV-ACTIVE", "c-awa", "active", maintenant + 900000),
                                           inv("INV-EXP", "c-awa", "active", maintenant - 1),
                                           inv("INV-ANNULEE", "c-awa", "annulee", maintenant + 900000),
                                           inv("INV-CONSO", "c-awa", "consommee", maintenant + 900000)})},
              {"tables",
               {{"budget_depenses_perso", Json::array({{{"id", "r1"},
                                                        {"libelle", "Loyer"},
                                                        {"version_enregistrement", 3},
                                                        {"cree_le", "2026-01-01T00:00:00.000Z"}}})}}},
              {"tombstones", Json::array()}};
}

EtatServeurWifi etatExemple(std::int64_t maintenant) {
  EtatServeurWifi etat;
  appliquerInstantane(etat, instantaneExemple(maintenant));
  return etat;
}

// The PIN hash is derived from the name, matching the sample accounts, so the name must be given
// in lower case. A refusal throws with the reply's body instead of handing back an unusable token.
std::string connecter(EtatServeurWifi& etat, const std::string& identifiant, std::int64_t maintenant) {
  Json corps{
      {"identifiant", identifiant}, {"pin_hash_hex", "pin-" + identifiant}, {"device_label", "Téléphone"}};
  if (identifiant == "ben") corps["mot_de_passe_hash_hex"] = "mdp-ben";
  Reponse r = routeLogin(etat, corps, maintenant);
  if (r.code != 200) throw std::runtime_error("connexion refusée : " + r.corps);
  return Json::parse(r.corps)["token"].get<std::string>();
}

}  // namespace korvel::lan::test
