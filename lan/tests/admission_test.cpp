// What the server admits from the network, over real loopback sockets: Host, Origin and Content-Type on
// the API, body size per route, guessing bounded per source address (127.0.0.2 and 127.0.0.3 stand for
// two devices), connections and buffered bytes bounded per address.
#include "korvel/lan/admission.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "korvel/lan/commandes_wifi.hpp"
#include "korvel/lan/serveur.hpp"
#include "magasin_dossier.hpp"
#include "outils_test.hpp"

namespace korvel::lan {
namespace {

constexpr std::int64_t T = 1797292800000;
constexpr const char* kIntrus = "127.0.0.2";
constexpr const char* kTelephone = "127.0.0.3";

TEST(Admission, HoteAdmis) {
  const NomsServeur noms{{"localhost", "127.0.0.1", "192.168.1.20", "maison"}, 47820};
  struct Cas {
    const char* hote;
    bool admis;
  } cas[] = {
      {"192.168.1.20:47820", true},   {"192.168.1.20", true},     {"LOCALHOST:47820", true},
      {"maison.:47820", true},        {"10.0.0.7:47820", true},  // the local address this peer reached
      {"evil.example:47820", false},  {"192.168.1.20:80", false}, {"192.168.1.20:x", false},
      {"[::1]:47820", false},         {":47820", false},          {"192.168.1.20:4782000", false},
      {"maison.evil.example", false},
  };
  for (const auto& c : cas) EXPECT_EQ(hoteAdmis(c.hote, noms, 0x0A000007), c.admis) << c.hote;
}

class AdmissionReseau : public ::testing::Test {
 protected:
  test::DossierDonnees dossier;
  MagasinEnMemoire magasin{test::fichiersInterface()};
  std::unique_ptr<WifiRuntime> rt = std::make_unique<WifiRuntime>();
  std::uint16_t port = 0;
  std::string hote;  // "127.0.0.1:<port>"

  void demarrer() {
    rt->horloge = [] { return T; };
    auto r =
        demarrerServeurWifi(*rt, magasin.magasin(), test::portLibre(), test::instantaneExemple(T).dump());
    ASSERT_TRUE(r) << r.erreur();
    port = Json::parse(r.valeur())["port"].get<std::uint16_t>();
    hote = "127.0.0.1:" + std::to_string(port);
  }
  test::ReponseHttp poster(const std::string& chemin, const std::string& corps, const std::string& entetes,
                           const char* source = nullptr) {
    return test::echanger(port,
                          "POST " + chemin + " HTTP/1.1\r\n" + entetes +
                              "Content-Length: " + std::to_string(corps.size()) + "\r\n\r\n" + corps,
                          10000, false, source);
  }
  void TearDown() override { rt.reset(); }
};

TEST_F(AdmissionReseau, HoteOrigineEtTypeDeContenu) {
  demarrer();
  const std::string login = R"({"identifiant":"awa","pin_hash_hex":"pin-awa"})";
  const std::string json = "Content-Type: application/json\r\n";
  struct Cas {
    const char* nom;
    std::string entetes;
    int code;
    const char* erreur;  // nullptr: no error expected
  } cas[] = {
      {"navigateur de l'appareil", "Host: " + hote + "\r\nOrigin: http://" + hote + "\r\n" + json, 200,
       nullptr},
      {"sans Host ni Origin (outil)", json, 200, nullptr},
      {"localhost", "Host: localhost:" + std::to_string(port) + "\r\n" + json, 200, nullptr},
      {"charset", "Content-Type: Application/JSON; charset=utf-8\r\n", 200, nullptr},
      {"nom rebondi vers cette adresse", "Host: evil.example:" + std::to_string(port) + "\r\n" + json, 403,
       "Requête refusée : l'hôte « evil.example:"},
      {"formulaire d'un autre site", "Host: " + hote + "\r\nOrigin: http://evil.example\r\n" + json, 403,
       "Requête refusée : l'origine « http://evil.example »"},
      {"origine opaque", "Origin: null\r\n" + json, 403, "Requête refusée : l'origine « null »"},
      {"autre port", "Origin: http://127.0.0.1:1\r\n" + json, 403, "Requête refusée : l'origine"},
      {"https", "Origin: https://" + hote + "\r\n" + json, 403, "Requête refusée : l'origine"},
      {"text/plain", "Content-Type: text/plain\r\n", 415,
       "Type de contenu refusé : les requêtes de l'API attendent « application/json »."},
      {"formulaire", "Content-Type: application/x-www-form-urlencoded\r\n", 415, "Type de contenu refusé"},
      {"sans type", "", 415, "Type de contenu refusé"},
  };
  for (const auto& c : cas) {
    auto r = poster("/api/wifi/login", login, c.entetes);
    EXPECT_EQ(r.code, c.code) << c.nom << "\n" << r.brut;
    if (c.erreur)
      EXPECT_TRUE(Json::parse(r.corps)["erreur"].get<std::string>().starts_with(c.erreur)) << c.nom;
  }
  // GET routes check the Host too (the cheap information route included); static files do not.
  EXPECT_EQ(test::echanger(port, "GET /api/wifi/info HTTP/1.1\r\nHost: evil.example:" + std::to_string(port) +
                                     "\r\n\r\n")
                .code,
            403);
  EXPECT_EQ(
      test::echanger(port, "GET /api/wifi/salt?identifiant=awa HTTP/1.1\r\nHost: evil.example\r\n\r\n").code,
      403);
  EXPECT_EQ(test::echanger(port, "GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n").code, 200);
  // Logout carries no body, so no type; a foreign origin is still refused.
  EXPECT_EQ(poster("/api/wifi/logout", "", "Host: " + hote + "\r\n").code, 200);
  EXPECT_EQ(poster("/api/wifi/logout", "", "Origin: http://evil.example\r\n").code, 403);
}

TEST_F(AdmissionReseau, CorpsBornesParRoute) {
  demarrer();
  struct Cas {
    const char* chemin;
    std::uint64_t declare;
    int code;
  } cas[] = {
      {"/api/wifi/login", 16385, 413},   {"/api/wifi/rejoindre", 16385, 413},
      {"/api/wifi/logout", 16385, 413},  {"/api/wifi/mutate", 524289, 413},
      {"/api/wifi/login", 4194304, 413},
  };
  for (const auto& c : cas) {
    // Only the header is sent: the refusal does not wait for the body.
    auto r = test::echanger(port, "POST " + std::string(c.chemin) +
                                      " HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: " +
                                      std::to_string(c.declare) + "\r\n\r\n");
    EXPECT_EQ(r.code, c.code) << c.chemin;
  }
  // A static answer does not wait for a declared body either (it is drained, not kept).
  auto index = test::echanger(port, "GET / HTTP/1.1\r\nContent-Length: 100\r\n\r\n");
  EXPECT_EQ(index.code, 200);
  // Within the limit, a change of 500 KiB of body (a 60 KiB record and blanks) is read whole.
  const std::string jeton = Json::parse(poster("/api/wifi/login",
                                               R"({"identifiant":"ben","pin_hash_hex":"pin-ben",)"
                                               R"("mot_de_passe_hash_hex":"mdp-ben"})",
                                               "Content-Type: application/json\r\n")
                                            .corps)["token"];
  Json m{{"type", "upsert"},
         {"table", "budget_depenses_perso"},
         {"op_uuid", "gros"},
         {"record", {{"id", "g"}, {"note", std::string(30000, 'n')}}}};
  std::string corps = m.dump();
  corps += std::string(524288 - corps.size(), ' ');
  auto r = poster("/api/wifi/mutate", corps,
                  "Content-Type: application/json\r\nAuthorization: Bearer " + jeton + "\r\n");
  EXPECT_EQ(r.code, 200) << r.brut.substr(0, 300);
}

// A change whose token names no live session is refused on its header alone: the answer comes although
// its body never does (the read delays are set beyond the client's wait, so only an answer given
// without the body can arrive).
TEST_F(AdmissionReseau, JetonSansSessionRefuseAvantLeCorps) {
  rt->options.delaiLectureMs = rt->options.delaiCorpsTotalMs = 600000;
  demarrer();
  const std::string json = "Content-Type: application/json\r\n";
  const std::string login = R"({"identifiant":"awa","pin_hash_hex":"pin-awa"})";
  const std::string sortant = Json::parse(poster("/api/wifi/login", login, json).corps)["token"];
  ASSERT_EQ(poster("/api/wifi/logout", "", "Authorization: Bearer " + sortant + "\r\n").code, 200);
  const std::string jeton = Json::parse(poster("/api/wifi/login", login, json).corps)["token"];
  auto enteteSeul = [&](const std::string& ligneJeton) {
    return test::echanger(
        port, "POST /api/wifi/mutate HTTP/1.1\r\n" + json + ligneJeton + "Content-Length: 400000\r\n\r\n");
  };
  struct Cas {
    const char* nom;
    std::string ligne;
    const char* erreur;
  } cas[] = {
      {"sans jeton", "", "Jeton de session manquant."},
      {"jeton inconnu", "Authorization: Bearer " + std::string(64, 'e') + "\r\n",
       "Session inconnue ou expirée."},
      {"session close", "Authorization: Bearer " + sortant + "\r\n", "Session révoquée par le Propriétaire."},
  };
  for (const auto& c : cas) {
    auto r = enteteSeul(c.ligne);
    ASSERT_EQ(r.code, 401) << c.nom << "\n" << r.brut;
    EXPECT_EQ(Json::parse(r.corps)["erreur"], c.erreur) << c.nom;
  }
  // A live session's change is read once its body comes; with "Expect: 100-continue" the interim
  // answer comes first, and the body is sent only then.
  int s = test::connecterBoucle(port);
  ASSERT_GE(s, 0);
  const std::string corps =
      R"({"type":"upsert","table":"budget_depenses_perso","op_uuid":"c1","record":{"id":"c"}})";
  ASSERT_TRUE(test::envoyer(
      s, "POST /api/wifi/mutate HTTP/1.1\r\n" + json + "Authorization: Bearer " + jeton +
             "\r\nExpect: 100-continue\r\nContent-Length: " + std::to_string(corps.size()) + "\r\n\r\n"));
  const std::string continuer = "HTTP/1.1 100 Continue\r\n\r\n";
  std::string recu;
  char tampon[4096];
  while (recu.size() < continuer.size()) {
    ASSERT_EQ(test::systeme::attendreLisible(s, 10000), 1) << "no interim answer; received: " << recu;
    const ssize_t n = ::recv(s, tampon, sizeof tampon, 0);
    ASSERT_GT(n, 0) << recu;
    recu.append(tampon, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(recu, continuer);
  ASSERT_TRUE(test::envoyer(s, corps));
  for (;;) {
    if (test::systeme::attendreLisible(s, 10000) != 1) break;
    const ssize_t n = ::recv(s, tampon, sizeof tampon, 0);
    if (n <= 0) break;
    recu.append(tampon, static_cast<std::size_t>(n));
  }
  test::systeme::fermerSocket(s);
  EXPECT_TRUE(recu.starts_with(continuer + "HTTP/1.1 200 OK\r\n")) << recu;
  EXPECT_NE(recu.find(R"("op_uuid":"c1")"), std::string::npos) << recu;
}

TEST_F(AdmissionReseau, DevinerDepuisUnAppareilNeBloquePasLAutre) {
  demarrer();
  const std::string json = "Content-Type: application/json\r\n";
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(poster("/api/wifi/login", R"({"identifiant":"awa","pin_hash_hex":"faux"})", json, kIntrus).code,
              401);
  EXPECT_EQ(
      poster("/api/wifi/login", R"({"identifiant":"awa","pin_hash_hex":"pin-awa"})", json, kIntrus).code,
      403);
  EXPECT_EQ(
      poster("/api/wifi/login", R"({"identifiant":"awa","pin_hash_hex":"pin-awa"})", json, kTelephone).code,
      200);
  // Invitation codes: five tries at once per address, then 429; the other device still joins.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(poster("/api/wifi/rejoindre", R"({"code":"NOPE"})", json, kIntrus).code, 404);
  auto refus = poster("/api/wifi/rejoindre", R"({"code":"INV-ACTIVE"})", json, kIntrus);
  EXPECT_EQ(refus.code, 429);
  EXPECT_TRUE(refus.brut.starts_with("HTTP/1.1 429 Too Many Requests\r\n")) << refus.brut;
  EXPECT_EQ(poster("/api/wifi/rejoindre", R"({"code":"INV-ACTIVE"})", json, kTelephone).code, 200);
}

TEST_F(AdmissionReseau, FluxDUneAdresseNEvincePasLaRequeteLenteDUneAutre) {
  rt->options.connexionsMax = 32;
  rt->options.connexionsParAdresse = 8;
  demarrer();
  // The phone sends half a request…
  int telephone = test::connecterBoucle(port, kTelephone);
  ASSERT_GE(telephone, 0);
  ASSERT_TRUE(test::envoyer(telephone, "GET /api/wifi/info HTTP/1.1\r\n"));
  ASSERT_TRUE(test::attendreAcceptees(*rt, 1));
  // …then 300 idle sockets arrive from another address (each one evicts that address's oldest)…
  std::vector<int> muets;
  for (int i = 0; i < 300; ++i) {
    int s = test::connecterBoucle(port, kIntrus);
    ASSERT_GE(s, 0);
    test::envoyer(s, "GET / HT");
    muets.push_back(s);
  }
  ASSERT_TRUE(test::attendreAcceptees(*rt, 301));
  // …and the phone's request, finished now, is answered.
  ASSERT_TRUE(test::envoyer(telephone, "Host: 127.0.0.1\r\n\r\n"));
  std::string recu;
  char tampon[4096];
  for (;;) {
    if (test::systeme::attendreLisible(telephone, 10000) <= 0) break;
    const ssize_t n = ::recv(telephone, tampon, sizeof tampon, 0);
    if (n <= 0) break;
    recu.append(tampon, static_cast<std::size_t>(n));
  }
  EXPECT_TRUE(recu.starts_with("HTTP/1.1 200 OK\r\n")) << recu;
  // Of the flood, at most the address's share stayed open: the others were closed by the server.
  int fermes = 0;
  for (int s : muets) {
    if (test::systeme::attendreLisible(s, 0) == 1 &&
        test::systeme::lireSansAttendre(s, tampon, sizeof tampon) <= 0)
      ++fermes;
    test::systeme::fermerSocket(s);
  }
  EXPECT_GE(fermes, 300 - 8);
  test::systeme::fermerSocket(telephone);
}

TEST_F(AdmissionReseau, UneRafaleDUnAppareilJusquaSaBorneEstServieQuelleQueSoitLaBoucle) {
  // Four loops share the listener: the burst lands in whichever wins the accepts, and the bound per
  // address holds over all of them, not a quarter of it in each.
  rt->options.bouclesES = 4;
  rt->options.connexionsParAdresse = 16;
  demarrer();
  std::vector<int> rafale;
  for (int i = 0; i < 16; ++i) {
    int s = test::connecterBoucle(port, kTelephone);
    ASSERT_GE(s, 0);
    ASSERT_TRUE(test::envoyer(s, "GET /api/wifi/info HTTP/1.1\r\n"));
    rafale.push_back(s);
  }
  ASSERT_TRUE(test::attendreAcceptees(*rt, 16));
  int servies = 0;
  char tampon[4096];
  for (int s : rafale) {
    ASSERT_TRUE(test::envoyer(s, "Host: 127.0.0.1\r\n\r\n"));
    std::string recu;
    while (!recu.starts_with("HTTP/1.1 ") && test::systeme::attendreLisible(s, 10000) == 1) {
      const ssize_t n = ::recv(s, tampon, sizeof tampon, 0);
      if (n <= 0) break;
      recu.append(tampon, static_cast<std::size_t>(n));
    }
    if (recu.starts_with("HTTP/1.1 200 OK\r\n")) ++servies;
    test::systeme::fermerSocket(s);
  }
  EXPECT_EQ(servies, 16);
}

TEST_F(AdmissionReseau, OctetsEnTamponBornesAuxDepensDeLAdresseLaPlusLourde) {
  rt->options.octetsTamponMax = 1 << 20;
  demarrer();
  const std::string jeton =
      Json::parse(poster("/api/wifi/login", R"({"identifiant":"awa","pin_hash_hex":"pin-awa"})",
                         "Content-Type: application/json\r\n", kTelephone)
                      .corps)["token"];
  // Eight changes of 500 KiB declared, 200 KiB sent each, from one logged-in address: 1.6 MiB (a token
  // that names no session is refused before its body is read).
  const std::string jetonIntrus =
      Json::parse(poster("/api/wifi/login", R"({"identifiant":"awa","pin_hash_hex":"pin-awa"})",
                         "Content-Type: application/json\r\n", kIntrus)
                      .corps)["token"];
  std::vector<int> lourds;
  const std::string entete =
      "POST /api/wifi/mutate HTTP/1.1\r\nContent-Type: application/json\r\nAuthorization: Bearer " +
      jetonIntrus + "\r\nContent-Length: 512000\r\n\r\n";
  for (int i = 0; i < 8; ++i) {
    int s = test::connecterBoucle(port, kIntrus);
    ASSERT_GE(s, 0);
    test::envoyer(s, entete + std::string(200000, ' '));
    lourds.push_back(s);
  }
  // The phone's change still goes through.
  auto r = poster("/api/wifi/mutate",
                  R"({"type":"upsert","table":"budget_depenses_perso","op_uuid":"t1","record":{"id":"t"}})",
                  "Content-Type: application/json\r\nAuthorization: Bearer " + jeton + "\r\n", kTelephone);
  EXPECT_EQ(r.code, 200) << r.brut;
  // Some of the heavy requests were closed without an answer to keep within the bound.
  int fermes = 0;
  char tampon[256];
  for (int s : lourds) {
    if (test::systeme::attendreLisible(s, 6000) == 1 && ::recv(s, tampon, sizeof tampon, 0) <= 0) ++fermes;
    test::systeme::fermerSocket(s);
  }
  EXPECT_GE(fermes, 3);
}

}  // namespace
}  // namespace korvel::lan
