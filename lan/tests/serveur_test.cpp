// The server over real loopback sockets (127.0.0.1 only): ports, routing, static answers, limits,
// delays, bounds, and a device's whole road.
#include "korvel/lan/serveur.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <thread>

#include "degzip_test.hpp"
#include "korvel/lan/commandes_wifi.hpp"
#include "korvel/lan/reponse.hpp"
#include "magasin_dossier.hpp"
#include "outils_test.hpp"

namespace korvel::lan {
namespace {

using namespace std::chrono;
// Starts the server inside the test process and talks to it as a client would, through raw sockets
// and, where installed, curl. Most tests go through the fixture, which injects a movable clock,
// starts the runtime on a free port and keeps the port really obtained; a few check pure functions
// or the file answers without a network. Options such as delays and limits are set on the runtime
// before it starts. Timing tests choose delays far from the client's own wait, so that the outcome
// shows which side acted.
constexpr std::int64_t T = 1797292800000;

// A listener that holds a port on 0.0.0.0.
struct Occupant {
  // -1 means that no port is held, either because bind or listen failed or because the test closed
  // the socket itself.
  int s = -1;
  // A failure is not reported here: callers look at s, since a port already taken on the machine
  // is sometimes an acceptable outcome.
  explicit Occupant(std::uint16_t port) {
    s = test::systeme::socketTcp();
    sockaddr_in a = test::adresseIpv4(INADDR_ANY, port);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 4) != 0) {
      test::systeme::fermerSocket(s);
      s = -1;
    }
  }
  // Closes the socket only if it is still held, so a test that closes it by hand must set s back
  // to -1.
  ~Occupant() {
    if (s >= 0) test::systeme::fermerSocket(s);
  }
};

// Holds what the server needs to outlive it: the file store, and the clock that its threads read
// through the fixture.
class Serveur : public ::testing::Test {
 protected:
  test::DossierDonnees dossier;
  MagasinEnMemoire magasin{test::fichiersInterface()};
  // Atomic because the test moves it while server threads read it.
  std::atomic<std::int64_t> maintenant{T};
  std::unique_ptr<WifiRuntime> rt = std::make_unique<WifiRuntime>();
  std::uint16_t port = 0;

  // Here 0 stands for a free port picked by the test tools, whereas the server itself takes 0 as
  // its default port. A failed ASSERT returns from this helper only, so the test goes on with port
  // unchanged.
  void demarrer(std::uint16_t demande = 0, std::string instantane = "") {
    rt->horloge = [this] { return maintenant.load(); };
    if (demande == 0) demande = test::portLibre();
    if (instantane.empty()) instantane = test::instantaneExemple(T).dump();
    auto r = demarrerServeurWifi(*rt, magasin.magasin(), demande, instantane);
    ASSERT_TRUE(r) << r.erreur();
    port = Json::parse(r.valeur())["port"].get<std::uint16_t>();
  }
  // Stops the server and waits until its listener is closed (the port is free again).
  void arreterEtAttendre() {
    arreterServeurWifi(*rt);
    // Stopping is only a request; the listener closes on its own time. The lock covers the server
    // pointer during the wait, and the pointer may be null.
    std::lock_guard<std::mutex> v(rt->verrouServeur);
    if (rt->serveur) rt->serveur->attendreFermetureEcoute();
  }
  // The clock lambda captures the fixture, so the runtime must end before the fixture's members
  // do.
  void TearDown() override { rt.reset(); }
};

// The end is exclusive: 47820 gives ten tries, 47820 to 47829, and 65535 gives an empty range.
TEST(Ports, PlagesEssayees) {
  struct Cas {
    std::uint16_t demande;
    // Wider than a port, since 65530 + 10 = 65540 does not fit in 16 bits before it is brought
    // down to 65535.
    std::uint32_t debut, fin;
  } cas[] = {
      {0, 47820, 47830}, {47820, 47820, 47830}, {65530, 65530, 65535}, {65535, 65535, 65535}, {1, 1, 11}};
  for (const auto& c : cas) {
    auto p = plagePorts(c.demande);
    EXPECT_EQ(p.debut, c.debut) << c.demande;
    EXPECT_EQ(p.fin, c.fin) << c.demande;
  }
}

TEST(Adresses, CandidatsUtilisables) {
  struct Cas {
    const char* ip;
    bool utilisable;
  } cas[] = {{"192.168.1.20", true}, {"10.0.0.5", true},      {"0.0.0.0", false},    {"127.0.0.1", false},
             {"127.9.9.9", false},   {"169.254.10.3", false}, {"169.253.0.1", true}, {"172.16.0.9", true}};
  for (const auto& c : cas) {
    in_addr a{};
    ::inet_pton(AF_INET, c.ip, &a);
    // The functions take the address in host byte order, hence ntohl on what inet_pton writes.
    EXPECT_EQ(adresseUtilisable(ntohl(a.s_addr)), c.utilisable) << c.ip;
    EXPECT_EQ(enNotationPointee(ntohl(a.s_addr)), c.ip);
  }
  // This part depends on the machine: with no usable network address, the loopback one is the
  // accepted answer.
  const std::string ip = adresseReseauLocal();
  in_addr a{};
  ASSERT_EQ(::inet_pton(AF_INET, ip.c_str(), &a), 1) << ip;
  EXPECT_TRUE(ip == "127.0.0.1" || adresseUtilisable(ntohl(a.s_addr))) << ip;
}

TEST_F(Serveur, RepliSurLePortSuivantPuisSurUnPortDuSysteme) {
  const std::uint16_t base = test::portLibre(12);
  {
    // Lives only in this block, so base is released at its end while the server stays on base + 1.
    Occupant premier(base);
    demarrer(base);
    EXPECT_EQ(port, base + 1);
  }
  // Must come before the loop below, whose second occupant needs base + 1, the port the server
  // still holds.
  arreterEtAttendre();
  std::vector<std::unique_ptr<Occupant>> occupants;
  // Ten occupants fill base to base + 9, which is the entire range the server tries, so what
  // remains is a port chosen by the system.
  for (int i = 0; i < 10; ++i) {
    occupants.push_back(std::make_unique<Occupant>(base + i));
    ASSERT_GE(occupants.back()->s, 0) << base + i;
  }
  demarrer(base);
  // base + 10 is allowed: the range does not include it, and the system may happen to give it.
  EXPECT_TRUE(port < base || port >= base + 10) << port;
  EXPECT_EQ(test::get(port, "/api/wifi/info").code, 200);
}

TEST_F(Serveur, Port65535VaDirectementAuSysteme) {
  Occupant occupant(65535);  // whether or not it could be held, 65535 itself is never tried
  demarrer(65535);
  EXPECT_NE(port, 65535);
  EXPECT_EQ(test::get(port, "/api/wifi/info").code, 200);
}

TEST_F(Serveur, Port0Donne47820QuandIlEstLibre) {
  // Probes the port first, because another program on the machine may hold it; the test is then
  // skipped rather than failed.
  Occupant essai(47820);
  if (essai.s < 0) GTEST_SKIP() << "47820 is in use on this machine";
  test::systeme::fermerSocket(essai.s);
  // Stops the destructor from closing the same descriptor again, which by then could belong to the
  // server.
  essai.s = -1;
  // Starts the server without the fixture's helper, which would replace 0 with a free port and
  // miss the case. An empty object is enough as a snapshot to start.
  rt->horloge = [this] { return maintenant.load(); };
  auto r = demarrerServeurWifi(*rt, magasin.magasin(), 0, "{}");
  ASSERT_TRUE(r);
  EXPECT_EQ(Json::parse(r.valeur())["port"], 47820);
}

TEST_F(Serveur, RoutageEtReponsesStatiques) {
  demarrer();
  // Many rows expect this same answer: a path that names no file is taken as a page of the
  // interface, which does its own routing.
  const std::string index =
      octetsReponse(200, "text/html; charset=utf-8",
                    "<!doctype html><html><head><title>K</title><meta name=\"korvel-wifi-host\" "
                    "content=\"1\" /></head><body>é</body></html>",
                    {false, true});
  // Rows worth knowing before touching the router: HEAD is answered with a body and does not reach
  // the API routes; a path under rejoindre-equipe gives the index even with an extension; two
  // consecutive dots give 404, even inside a file name; paths are case-sensitive; and a plus sign
  // is not turned into a space.
  struct Cas {
    const char* nom;
    std::string requete;
    std::string reponse;  // exact bytes
  } cas[] = {
      {"OPTIONS sur tout chemin", "OPTIONS /nimporte/ou HTTP/1.1\r\n\r\n",
       "HTTP/1.1 204 No Content\r\nContent-Type: text/plain\r\nContent-Length: 0\r\nCache-Control: "
       "no-store\r\n"
       "Connection: close\r\n\r\n"},
      {"racine", "GET / HTTP/1.1\r\n\r\n", index},
      {"HEAD avec son corps", "HEAD / HTTP/1.1\r\n\r\n", index},
      {"GET sur la route de login", "GET /api/wifi/login HTTP/1.1\r\n\r\n", index},
      {"HEAD sur la route info", "HEAD /api/wifi/info HTTP/1.1\r\n\r\n", index},
      {"rejoindre-equipe avec invitation", "GET /rejoindre-equipe?invite=ABC HTTP/1.1\r\n\r\n", index},
      {"fichier sous rejoindre-equipe", "GET /rejoindre-equipe/app.js HTTP/1.1\r\n\r\n", index},
      {"navigation de l'interface", "GET /parametres/equipe HTTP/1.1\r\n\r\n", index},
      {"%2F puis +x", "GET %2Fapi%2Fwifi%2Finfo+x HTTP/1.1\r\n\r\n", index},
      {"icône", "GET /icones/equipe.svg HTTP/1.1\r\n\r\n",
       octetsReponse(200, "image/svg+xml", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>")},
      {"script", "GET /assets/app.js HTTP/1.1\r\n\r\n",
       octetsReponse(200, "application/javascript; charset=utf-8", "console.log('korvel');",
                     {false, false, kCacheImmuable})},
      {"deux points consécutifs", "GET /icones/..equipe.svg HTTP/1.1\r\n\r\n",
       octetsReponse(404, "text/plain", "Not Found")},
      {"remontée encodée", "GET /%2e%2e/%2e%2e/etc/passwd.txt HTTP/1.1\r\n\r\n",
       octetsReponse(404, "text/plain", "Not Found")},
      {"fichier absent", "GET /absent.png HTTP/1.1\r\n\r\n", octetsReponse(404, "text/plain", "Not Found")},
      {"POST sur la racine", "POST / HTTP/1.1\r\n\r\n",
       octetsReponse(405, "text/plain", "Method Not Allowed")},
      {"PUT sur info", "PUT /api/wifi/info HTTP/1.1\r\n\r\n",
       octetsReponse(405, "text/plain", "Method Not Allowed")},
      {"HEAD n'est pas GET pour l'API... mais sert l'index", "HEAD /api/wifi/snapshot HTTP/1.1\r\n\r\n",
       index},
      {"casse du chemin", "GET /API/wifi/info HTTP/1.1\r\n\r\n", index},
  };
  for (const auto& c : cas) EXPECT_EQ(test::echanger(port, c.requete).brut, c.reponse) << c.nom;
  // %2F escapes reach the information route.
  auto info = test::echanger(port, "GET %2Fapi%2Fwifi%2Finfo HTTP/1.1\r\n\r\n");
  EXPECT_EQ(info.code, 200);
  EXPECT_EQ(Json::parse(info.corps)["structure_nom"], "Famille Diallo");
  // A fifth header, such as Access-Control-Allow-Origin, would fail here.
  EXPECT_EQ(info.entetes.size(), 4u);  // no other header, no cross-origin header
}

// The tag goes before every closing head tag, or at the very start when there is none. Invalid
// bytes are replaced with U+FFFD, so the page served is valid UTF-8.
TEST(PageIndex, MetaInjectee) {
  struct Cas {
    const char* nom;
    std::string index, attendu;
  } cas[] = {
      {"sans </head>", "<p>x</p>", R"(<meta name="korvel-wifi-host" content="1" /><p>x</p>)"},
      {"deux </head>", "a</head>b</head>",
       R"(a<meta name="korvel-wifi-host" content="1" /></head>b<meta name="korvel-wifi-host" content="1" /></head>)"},
      {"UTF-8 invalide remplacé", "\xFF</head>",
       "\xEF\xBF\xBD"
       R"(<meta name="korvel-wifi-host" content="1" /></head>)"},
  };
  for (const auto& c : cas) EXPECT_EQ(injecterMetaWifi(c.index), c.attendu) << c.nom;
  // Neither the store nor the folder has an index here, so the page itself becomes a 404 with its
  // own text.
  MagasinEnMemoire sansIndex(std::map<std::string, std::string>{{"/a.js", "x"}});
  FichiersServis fichiers(sansIndex.magasin(), "/dossier/absent");
  EXPECT_EQ(*fichiers.pageIndex(), octetsReponse(404, "text/plain", "index.html introuvable"));
}

TEST(PageIndex, CopieDeDeveloppement) {
  test::DossierDonnees dossier;  // used as a scratch folder
  const std::string dist = dossier.chemin() + "/dist";
  std::filesystem::create_directories(dist + "/sub");
  // The temporary stream closes at the end of the statement, so the content is on disk before it
  // is read.
  std::ofstream(dist + "/sub/F.JSON") << "{}";
  std::ofstream(dist + "/index.html") << "<head></head>";
  // With nothing in the store, the answers below can come only from the folder.
  MagasinEnMemoire vide(std::map<std::string, std::string>{});
  FichiersServis fichiers(vide.magasin(), dist);
  // The upper-case extension still gives the JSON type, while the path keeps its case to find the
  // file.
  EXPECT_EQ(*fichiers.reponseStatique("/sub/F.JSON"),
            octetsReponse(200, "application/json; charset=utf-8", "{}"));
  EXPECT_EQ(*fichiers.reponseStatique("/"),
            octetsReponse(200, "text/html; charset=utf-8",
                          R"(<head><meta name="korvel-wifi-host" content="1" /></head>)", {false, true}));
  // Refused although it leads to a file that exists inside the folder: the dots alone decide, not
  // where the path ends.
  EXPECT_EQ(*fichiers.reponseStatique("/sub/../sub/F.JSON"), octetsReponse(404, "text/plain", "Not Found"));
}

TEST_F(Serveur, ContentLengthEtAuthorizationSurLeReseau) {
  demarrer();
  const std::string rejoindre = R"({"code":"INV-ACTIVE"})";  // 21 bytes
  // The declared length is passed separately from the body, so the two can disagree.
  auto requete = [&](const std::string& longueur, const std::string& corps) {
    return test::echanger(
        port, "POST /api/wifi/rejoindre HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: " +
                  longueur + "\r\n\r\n" + corps);
  };
  // A leading plus sign is accepted. Had the trailing text been read as well, the JSON would be
  // invalid and the invitation would not be found.
  EXPECT_EQ(requete("+21", rejoindre + "garbage").code, 200);  // exactly 21 bytes read
  EXPECT_EQ(requete("21a", rejoindre).code, 404);              // counts as 0: empty object
  EXPECT_EQ(requete("", rejoindre).code, 404);
  // A declared length beyond what the route reads (16 KiB here) is refused before the body is kept.
  std::string gros = rejoindre + std::string(4194304 - rejoindre.size(), ' ') + "xxxxxxxx";
  // The refusal rests on the declared 9999999, not on what arrives, which is 4 MiB and 8 bytes.
  // The limit in the message, 16384, belongs to this route.
  auto r = requete("9999999", gros);
  EXPECT_EQ(r.code, 413) << r.brut.substr(0, 200);
  EXPECT_EQ(Json::parse(r.corps)["erreur"],
            "Requête trop volumineuse : 16384 octets au plus pour cette route.");

  const std::string jeton =
      Json::parse(test::post(port, "/api/wifi/login", R"({"identifiant":"awa","pin_hash_hex":"pin-awa"})")
                      .corps)["token"];
  // Takes the whole header line, so that name, spacing and scheme can each vary.
  auto avec = [&](const std::string& ligne) {
    return test::echanger(port, "GET /api/wifi/snapshot HTTP/1.1\r\n" + ligne + "\r\n\r\n");
  };
  EXPECT_EQ(avec("Authorization: Bearer " + jeton).code, 200);
  // The header name ignores case and the spaces around the token are dropped.
  EXPECT_EQ(avec("authorization:   bearer  " + jeton + " ").code, 200);
  // The scheme is matched more strictly than the header name: in capitals it counts as no token at
  // all, hence this message and not the one for an unknown session.
  EXPECT_EQ(Json::parse(avec("Authorization: BEARER " + jeton).corps)["erreur"],
            "Jeton de session manquant.");
}

// What curl prints (-i: every answer's header, interim ones included), or nothing when it cannot run.
std::optional<std::string> curl(const std::string& arguments) {
  // The noproxy option keeps a proxy set in the environment away from the loopback address. Errors
  // are dropped so that the output holds the HTTP exchange alone.
  return test::systeme::sortieCommande("curl -s -i --noproxy '*' " + arguments + " 2>/dev/null");
}

// Takes what follows the last blank line, which skips the header of an interim 100 as well as the
// final one. It therefore needs a body without CR LF CR LF in it; with no blank line at all it
// returns an empty string.
std::string corpsFinal(const std::string& sortie) {
  const std::size_t fin = sortie.rfind("\r\n\r\n");
  return fin == std::string::npos ? "" : sortie.substr(fin + 4);
}

// An ordinary client, as a person trying the API would use it: a chunked body, the interim answer it
// waits for before sending a body, and a target in absolute form (as sent through a proxy).
TEST_F(Serveur, ClientHttpOrdinaire) {
  // Also what makes the dereferences below valid, as the helper returns nothing when curl cannot
  // run.
  if (!curl("--version")) GTEST_SKIP() << "curl is not installed";
  demarrer();
  const std::string url = "http://127.0.0.1:" + std::to_string(port);
  const std::string login =
      "-H 'Content-Type: application/json' --data-binary "
      "'{\"identifiant\":\"awa\",\"pin_hash_hex\":\"pin-awa\"}' ";

  // The body is refused, not read as empty: the 411 tells the client to send a Content-Length
  // instead.
  const std::string morcele = *curl("-H 'Transfer-Encoding: chunked' " + login + url + "/api/wifi/login");
  EXPECT_TRUE(morcele.starts_with("HTTP/1.1 411 Length Required\r\n")) << morcele;
  EXPECT_EQ(Json::parse(corpsFinal(morcele)),
            Json::parse(R"({"ok":false,"erreur":"Longueur du corps requise : envoyez-le avec un en-tête )"
                        R"(Content-Length (le codage « chunked » n'est pas accepté)."})"));

  // curl sends the body only once "100 Continue" has come (here it would wait a minute, beyond the
  // server's 5-second read: without the interim answer the login would be handled with no body).
  const std::string attente =
      *curl("--expect100-timeout 60 -H 'Expect: 100-continue' " + login + url + "/api/wifi/login");
  // Both headers must appear, in this order. The token checked next proves that the body arrived
  // after the interim answer.
  EXPECT_TRUE(attente.starts_with("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n")) << attente;
  EXPECT_EQ(Json::parse(corpsFinal(attente))["token"].get<std::string>().size(), 64u) << attente;

  const std::string absolue = *curl("--proxy " + url + " " + url + "/api/wifi/info");
  ASSERT_TRUE(absolue.starts_with("HTTP/1.1 200 OK\r\n")) << absolue;
  EXPECT_EQ(Json::parse(corpsFinal(absolue))["structure_nom"], "Famille Diallo");
  // The target's authority is the one checked, not the Host header beside it.
  auto etrangere = test::echanger(port, "GET http://evil.example:" + std::to_string(port) +
                                            "/api/wifi/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(etrangere.code, 403) << etrangere.brut;
}

using korvel::test::degzip;

// Interface files as a build lays them out: a hashed script, an icon at the root, an image gzip does not
// shrink, and an index page.
std::map<std::string, std::string> fichiersCompressibles() {
  std::string script, svg = "<svg xmlns=\"http://www.w3.org/2000/svg\">", png = "\x89PNG";
  // Repetitive lines with differing numbers: large, yet easy for gzip.
  for (int i = 0; i < 2000; ++i) script += "export const libelle" + std::to_string(i) + " = 'Dépense';\n";
  for (int i = 0; i < 50; ++i) svg += "<path d=\"M" + std::to_string(i) + " 0h10v10z\"/>";
  // A fixed start makes the noise the same on each run, so the image either shrinks every time or
  // not at all.
  std::uint32_t x = 7;
  // Unsigned arithmetic wraps modulo 2^32 and the top byte is kept: from 7 the first state is
  // 3429651764, which gives the byte 204. Such bytes leave gzip no repetition to use.
  for (int i = 0; i < 3000; ++i) png.push_back(static_cast<char>((x = x * 1103515245 + 12345) >> 24));
  return {{"/index.html",
           "<!doctype html><html><head><title>KORVEL Pécule Pro</title>"
           "<script type=\"module\" src=\"/assets/index-Ab12.js\"></script></head>"
           "<body><div id=\"app\"></div></body></html>"},
          {"/assets/index-Ab12.js", script},
          {"/icones/equipe.svg", svg + "</svg>"},
          {"/icon-192.png", png}};
}

TEST_F(Serveur, GzipNegocieFichiersEtInstantane) {
  const auto fichiers = fichiersCompressibles();
  MagasinEnMemoire compressibles{fichiers};
  rt->horloge = [this] { return maintenant.load(); };
  auto r =
      demarrerServeurWifi(*rt, compressibles.magasin(), test::portLibre(), test::instantaneExemple(T).dump());
  ASSERT_TRUE(r) << r.erreur();
  port = Json::parse(r.valeur())["port"].get<std::uint16_t>();
  // The index is expected with the tag added, since it is the marked page that gets compressed and
  // not the stored file.
  const std::string page = injecterMetaWifi(fichiers.at("/index.html"));
  // Each header passed in ends with its own CR LF, so the last one here closes the header, even
  // when none is given.
  auto demande = [&](const std::string& cible, const std::string& entetes) {
    return test::echanger(port, "GET " + cible + " HTTP/1.1\r\n" + entetes + "\r\n");
  };

  // Vary goes with files that have a compressed form, even when the plain one is sent; the image
  // has none, so it carries no Vary. A weight of 0 refuses gzip despite the wildcard beside it.
  // The long-lived cache applies under assets/, whose names carry a hash; the icon and the index
  // stay no-store.
  struct Cas {
    const char* nom;
    std::string cible, entetes;
    bool gzip;
    std::string type, cache, vary, attendu;  // vary: "" when absent
  } cas[] = {
      {"script en gzip", "/assets/index-Ab12.js", "Accept-Encoding: gzip, deflate\r\n", true,
       "application/javascript; charset=utf-8", std::string(kCacheImmuable), "Accept-Encoding",
       fichiers.at("/assets/index-Ab12.js")},
      {"script sans gzip offert", "/assets/index-Ab12.js", "Accept-Encoding: deflate, br\r\n", false,
       "application/javascript; charset=utf-8", std::string(kCacheImmuable), "Accept-Encoding",
       fichiers.at("/assets/index-Ab12.js")},
      {"gzip refusé par son poids", "/assets/index-Ab12.js", "Accept-Encoding: gzip;q=0, *\r\n", false,
       "application/javascript; charset=utf-8", std::string(kCacheImmuable), "Accept-Encoding",
       fichiers.at("/assets/index-Ab12.js")},
      {"icône hors assets/", "/icones/equipe.svg", "Accept-Encoding: gzip\r\n", true, "image/svg+xml",
       "no-store", "Accept-Encoding", fichiers.at("/icones/equipe.svg")},
      {"image que gzip n'allège pas", "/icon-192.png", "Accept-Encoding: gzip\r\n", false, "image/png",
       "no-store", "", fichiers.at("/icon-192.png")},
      {"page d'index marquée, en gzip", "/", "Accept-Encoding: gzip\r\n", true, "text/html; charset=utf-8",
       "no-store", "Accept-Encoding", page},
      {"navigation de l'interface", "/budget", "", false, "text/html; charset=utf-8", "no-store",
       "Accept-Encoding", page},
  };
  for (int tour = 0; tour < 2; ++tour) {  // the second round is answered from the built answers
    for (const auto& c : cas) {
      auto a = demande(c.cible, c.entetes);
      ASSERT_EQ(a.code, 200) << c.nom;
      EXPECT_EQ(a.entetes["Content-Length"], std::to_string(a.corps.size())) << c.nom;
      EXPECT_EQ(a.entetes["Content-Type"], c.type) << c.nom;
      EXPECT_EQ(a.entetes["Cache-Control"], c.cache) << c.nom;
      EXPECT_EQ(a.entetes.count("Vary") ? a.entetes["Vary"] : "", c.vary) << c.nom;
      EXPECT_EQ(a.entetes.count("Content-Encoding") ? a.entetes["Content-Encoding"] : "",
                c.gzip ? "gzip" : "")
          << c.nom;
      if (c.gzip) {
        EXPECT_EQ(degzip(a.corps), c.attendu) << c.nom;
        // The index page is too short for a ratio to mean much, so only files above 1000 bytes
        // must shrink to less than half.
        if (c.attendu.size() > 1000) {
          EXPECT_LT(a.corps.size() * 2, c.attendu.size()) << c.nom;
        }
      } else {
        EXPECT_EQ(a.corps, c.attendu) << c.nom;
      }
    }
  }

  // The API: plain, no-store, whatever is offered; the snapshot alone is compressed.
  auto info = demande("/api/wifi/info", "Accept-Encoding: gzip\r\n");
  EXPECT_EQ(info.code, 200);
  // Counted with gzip offered: neither Vary nor Content-Encoding may be added to this route.
  EXPECT_EQ(info.entetes.size(), 4u) << info.brut.substr(0, 300);
  EXPECT_EQ(info.entetes["Cache-Control"], "no-store");
  auto jeton = [&](const char* identifiant, const char* pin) {
    return Json::parse(test::post(port, "/api/wifi/login",
                                  Json{{"identifiant", identifiant}, {"pin_hash_hex", pin}}.dump())
                           .corps)["token"]
        .get<std::string>();
  };
  const std::string awa = jeton("awa", "pin-awa"), lea = jeton("lea", "pin-lea");
  // Fetches the snapshot twice for one session, plain then compressed, and requires the same bytes
  // once decompressed. That works because neither the clock nor the data moves between the two
  // requests. Returns the plain one parsed.
  auto instantanes = [&](const std::string& j) {
    auto brut = demande("/api/wifi/snapshot", "Authorization: Bearer " + j + "\r\n");
    auto gz = demande("/api/wifi/snapshot", "Authorization: Bearer " + j + "\r\nAccept-Encoding: gzip\r\n");
    EXPECT_EQ(brut.code, 200) << brut.brut.substr(0, 300);
    EXPECT_EQ(gz.entetes["Content-Encoding"], "gzip");
    EXPECT_EQ(gz.entetes["Content-Length"], std::to_string(gz.corps.size()));
    EXPECT_EQ(brut.entetes.count("Content-Encoding"), 0u);
    for (auto* a : {&brut, &gz}) {
      EXPECT_EQ(a->entetes["Vary"], "Accept-Encoding");
      EXPECT_EQ(a->entetes["Cache-Control"], "no-store");
    }
    EXPECT_EQ(degzip(gz.corps), brut.corps);
    return Json::parse(brut.corps);
  };
  // Two accounts share the compressed tables, each with its own head.
  EXPECT_EQ(instantanes(awa)["compte"]["identifiant"], "awa");
  EXPECT_EQ(instantanes(lea)["compte"]["identifiant"], "lea");
  // A change is a new version: the compressed copy follows it.
  auto m = test::post(
      port, "/api/wifi/mutate",
      R"({"type":"upsert","table":"budget_depenses_perso","op_uuid":"g-1","record":{"id":"gz1","libelle":"Riz"}})",
      awa);
  ASSERT_EQ(m.code, 200) << m.brut;
  const Json apres = instantanes(lea);
  const auto& lignes = apres["tables"]["budget_depenses_perso"];
  // The helper has already compared both forms, so finding the record in the plain one shows that
  // the compressed one holds it too.
  EXPECT_TRUE(std::any_of(lignes.begin(), lignes.end(), [](const Json& l) { return l["id"] == "gz1"; }));
}

// curl as a person would use it: what --compressed writes is exactly the stored file.
TEST_F(Serveur, ClientOrdinaireDecompresseLeFichierExact) {
  if (!curl("--version")) GTEST_SKIP() << "curl is not installed";
  const auto fichiers = fichiersCompressibles();
  MagasinEnMemoire compressibles{fichiers};
  rt->horloge = [this] { return maintenant.load(); };
  auto r =
      demarrerServeurWifi(*rt, compressibles.magasin(), test::portLibre(), test::instantaneExemple(T).dump());
  ASSERT_TRUE(r) << r.erreur();
  port = Json::parse(r.valeur())["port"].get<std::uint16_t>();
  const std::string sortie =
      *curl("--compressed -H 'Accept-Encoding: gzip' http://127.0.0.1:" + std::to_string(port) +
            "/assets/index-Ab12.js");
  // The line ends on both sides pin the whole header line, so a longer name or another value does
  // not match.
  EXPECT_NE(sortie.find("\r\nContent-Encoding: gzip\r\n"), std::string::npos) << sortie.substr(0, 300);
  // The script uses bare line feeds, so the split at the last blank line cannot fall inside it.
  EXPECT_EQ(corpsFinal(sortie), fichiers.at("/assets/index-Ab12.js"));
}

TEST_F(Serveur, EnteteRefuseeFermeeSansReponseNiDelai) {
  // The delays are set beyond the client's wait: only a close made by the limit itself can be seen.
  rt->options.delaiLectureMs = rt->options.delaiEnteteTotalMs = 600000;
  demarrer();
  struct Cas {
    const char* nom;
    std::string octets;
    // Closes the client's sending side after the bytes, which is how the server sees the stream
    // end while the client can still read.
    bool fermerEcriture;
  } cas[] = {
      {"70000 octets sans CR LF CR LF", std::string(70000, 'a'), false},
      {"moins de deux mots", "GET\r\n\r\n", false},
      {"fin du flux avant la fin de l'en-tête", "GET / HTTP/1.1\r\n", true},
  };
  for (const auto& c : cas) {
    // The client waits 10 seconds against delays of 600, so a close seen here cannot come from a
    // delay.
    auto r = test::echanger(port, c.octets, 10000, c.fermerEcriture);
    EXPECT_TRUE(r.fermee) << c.nom << ": not closed by the server";
    EXPECT_FALSE(r.recue) << c.nom << "\n" << r.brut;
  }
}

TEST_F(Serveur, DelaisDeLecture) {
  demarrer();
  // The two 5-second waits, side by side: a silent body is answered with what arrived; a silent header
  // is closed without an answer. Each ends by the server's delay, well within the client's wait.
  const std::string corps = R"({"identifiant":"awa","pin_hash_hex":"pin-awa"})";
  // Run on separate threads, the two waits overlap and the test takes about five seconds instead
  // of ten. The body announces 100 bytes that do not come, but what was sent is complete JSON, so
  // the login succeeds once the delay ends.
  auto corpsMuet = std::async(std::launch::async, [&] {
    auto t0 = steady_clock::now();
    auto r =
        test::echanger(port,
                       "POST /api/wifi/login HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(corps.size() + 100) + "\r\n\r\n" + corps,
                       60000);
    return std::make_pair(r, duration_cast<milliseconds>(steady_clock::now() - t0).count());
  });
  auto enteteMuet = std::async(std::launch::async, [&] {
    auto t0 = steady_clock::now();
    auto r = test::echanger(port, "GET / HTTP/1.1\r\nHost: x\r\n", 60000);
    return std::make_pair(r, duration_cast<milliseconds>(steady_clock::now() - t0).count());
  });
  auto [r1, ms1] = corpsMuet.get();
  EXPECT_EQ(r1.code, 200) << r1.brut;
  EXPECT_TRUE(r1.fermee);
  // 100 ms below the delay, to leave room for how the two sides measure time.
  EXPECT_GE(ms1, 4900);  // not before the delay
  auto [r2, ms2] = enteteMuet.get();
  EXPECT_FALSE(r2.recue);
  EXPECT_TRUE(r2.fermee) << "the silent header was never closed";
  EXPECT_GE(ms2, 4900);
}

// The identifier is sent with spaces and capitals; the user recorded further down is awa, so login
// normalises it.
TEST_F(Serveur, AppareilDeBoutEnBoutAvecHorlogeInjectee) {
  demarrer();
  auto login = test::post(port, "/api/wifi/login",
                          R"({"identifiant":" AWA ","pin_hash_hex":"pin-awa","device_label":"Tél"})");
  ASSERT_EQ(login.code, 200) << login.brut;
  const std::string jeton = Json::parse(login.corps)["token"];
  auto m = test::post(
      port, "/api/wifi/mutate",
      R"({"type":"upsert","table":"budget_depenses_perso","op_uuid":"u-1","record":{"id":"n1","libelle":"Pain"},"cree_le":"x"})",
      jeton);
  ASSERT_EQ(m.code, 200) << m.brut;
  // A record created by a device starts at version 1.
  EXPECT_EQ(Json::parse(m.corps)["record"]["version_enregistrement"], 1);
  // Idle exactly 300000 ms: accepted; then 300001 ms: refused.
  maintenant = T + 300000;
  EXPECT_EQ(test::get(port, "/api/wifi/snapshot", jeton).code, 200);
  // The accepted request at T + 300000 restarted the idle time, so the limit is counted from
  // there: 600001 - 300000 = 300001 ms, one beyond it.
  maintenant = T + 600001;
  auto refus = test::get(port, "/api/wifi/snapshot", jeton);
  EXPECT_EQ(refus.code, 401);
  EXPECT_EQ(Json::parse(refus.corps)["erreur"], "Session expirée après 5 minutes d'inactivité.");
  // The owner pulls the change once.
  Json tirage = Json::parse(tirerMutationsWifi(*rt));
  // The change is still waiting for the owner although the session that made it has expired.
  ASSERT_EQ(tirage["mutations"].size(), 1u);
  EXPECT_EQ(tirage["mutations"][0]["record"]["libelle"], "Pain");
  EXPECT_EQ(tirage["mutations"][0]["utilisateur"], "awa");
  // Confirming by operation id empties the queue; the pull that follows has nothing left to
  // return.
  ASSERT_TRUE(confirmerMutationsWifi(*rt, R"({"op_uuids":["u-1"]})"));
  EXPECT_EQ(Json::parse(tirerMutationsWifi(*rt))["mutations"].size(), 0u);
  // Logout without a header.
  EXPECT_EQ(test::post(port, "/api/wifi/logout", "").corps, R"({"ok":true})");
}

TEST_F(Serveur, FluxDeSocketsInactivesNeBloquePasLesRequetes) {
  // The 64 idle sockets are four times this limit, so waiting connections must not use up the
  // places that requests need.
  rt->options.connexionsMax = 16;
  // No idle socket ends by a delay during the test: each request is answered while they all wait.
  rt->options.delaiLectureMs = rt->options.delaiEnteteTotalMs = 600000;
  demarrer();
  std::vector<int> muets;
  for (int i = 0; i < 64; ++i) {
    int s = test::connecterBoucle(port);
    ASSERT_GE(s, 0);
    ::send(s, "GET / HT", 8, 0);
    muets.push_back(s);
  }
  // Without this wait some sockets could still be queued in the system, and the requests would not
  // meet the full crowd.
  ASSERT_TRUE(test::attendreAcceptees(*rt, 64));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(test::get(port, "/api/wifi/info").code, 200) << i;
  for (int s : muets) test::systeme::fermerSocket(s);
}

TEST_F(Serveur, LecteurLentNeGardePasLeVerrou) {
  // A write waits far beyond the client's wait: a route that kept the lock while writing to the slow
  // reader would hold back the requests below until the client gives up.
  rt->options.delaiEcritureMs = 600000;
  Json instantane = test::instantaneExemple(T);
  // 20000 records with a 200-character note make more than 4 MB, beyond what the socket buffers of
  // this exchange should absorb, so the server's write has to wait.
  for (int i = 0; i < 20000; ++i)
    instantane["tables"]["epargne_reserves_perso"].push_back(
        {{"id", "e" + std::to_string(i)}, {"note", std::string(200, 'n')}});
  demarrer(0, instantane.dump());
  const std::string jeton =
      Json::parse(test::post(port, "/api/wifi/login", R"({"identifiant":"awa","pin_hash_hex":"pin-awa"})")
                      .corps)["token"];
  // A client asks for the 4 MB snapshot and reads nothing.
  int lent = test::systeme::socketTcp();
  // Set before connecting, so that the small window is in force from the start of the connection.
  test::systeme::petitTamponReception(lent, 4096);
  sockaddr_in a = test::adresseIpv4(INADDR_LOOPBACK, port);
  ASSERT_EQ(::connect(lent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const std::string q = "GET /api/wifi/snapshot HTTP/1.1\r\nAuthorization: Bearer " + jeton + "\r\n\r\n";
  ::send(lent, q.data(), q.size(), 0);
  // The answer has started: the route has run and let go.
  ASSERT_EQ(test::systeme::attendreLisible(lent, 10000), 1);
  // Requests that need the lock go on.
  for (int i = 0; i < 5; ++i) {
    // Two different routes, repeated, with the slow client still connected and not reading. If the
    // lock were held, the first of them would time out.
    ASSERT_EQ(test::post(port, "/api/wifi/logout", "").code, 200) << i;
    ASSERT_EQ(test::get(port, "/api/wifi/salt?identifiant=awa").code, 200) << i;
  }
  test::systeme::fermerSocket(lent);
}

TEST_F(Serveur, ArretLibereLePort) {
  demarrer();
  arreterEtAttendre();
  // Checked from the client's side first: nothing answers on the old port.
  EXPECT_FALSE(test::echanger(port, "GET / HTTP/1.1\r\n\r\n", 1000).recue);
  // Then from the system's side: the port can be bound again on all interfaces, which needs the
  // listener to be closed and not just idle.
  Occupant reprise(port);
  EXPECT_GE(reprise.s, 0) << "port still held after stop";
}

}  // namespace
}  // namespace korvel::lan
