// Request reading as a pure function: one-line table cases naming hostile input.
#include "korvel/lan/requete.hpp"

#include <gtest/gtest.h>

namespace korvel::lan {
namespace {

// The 65536-byte limit applies only while the CR LF CR LF that ends the headers has not arrived:
// 65535 bytes without it still ask for more, 65536 fail, yet a 66013-byte buffer (9 + 66000 + 4)
// that holds it is Complete. A bad request line fails once that end is present, so "GET" alone is
// Echec while an empty buffer is only Partielle.
TEST(LireEntete, EtatsDeLecture) {
  struct Cas {
    const char* nom;
    // A std::string rather than a const char*, because one case holds a NUL in its middle and
    // others are tens of thousands of bytes long.
    std::string tampon;
    EtatLecture etat;
  } cas[] = {
      {"complète", "GET / HTTP/1.1\r\n\r\n", EtatLecture::Complete},
      {"partielle", "GET / HTTP/1.1\r\nHost: x\r\n", EtatLecture::Partielle},
      {"vide", "", EtatLecture::Partielle},
      {"LF seuls ne terminent pas", "GET / HTTP/1.1\n\n", EtatLecture::Partielle},
      {"un seul mot", "GET\r\n\r\n", EtatLecture::Echec},
      {"ligne vide", "\r\n\r\n", EtatLecture::Echec},
      {"65535 octets sans fin: encore", std::string(65535, 'a'), EtatLecture::Partielle},
      {"65536 octets sans fin: refus", std::string(65536, 'a'), EtatLecture::Echec},
      {"70000 octets sans CR LF CR LF", std::string(70000, 'a'), EtatLecture::Echec},
      {"fin trouvée au-delà de 65535", "GET / x\r\n" + std::string(66000, 'a') + "\r\n\r\n",
       EtatLecture::Complete},
      {"NUL dans la méthode", std::string("G\0T / HTTP/1.1\r\n\r\n", 19), EtatLecture::Complete},
      {"octets invalides UTF-8", "G\xFF / HTTP/1.1\r\n\r\n", EtatLecture::Complete},
      {"espace insécable sépare", "GET\xC2\xA0/ HTTP/1.1\r\n\r\n", EtatLecture::Complete},
  };
  // EXPECT rather than ASSERT, so one failing case does not hide the ones after it.
  for (const auto& c : cas) EXPECT_EQ(lireEntete(c.tampon).etat, c.etat) << c.nom;
}

// The target is split at its first '?': the left part is decoded into `chemin`, the right part
// stays raw in `requete`, so "A%20b" keeps its escape and whoever reads the query must decode it.
// In absolute form the scheme and authority are taken off first, and an empty path becomes "/".
// Only http and https count as such a form; an ftp target stays whole.
TEST(LireEntete, LigneDeRequeteEtCible) {
  struct Cas {
    const char* nom;
    const char* tampon;
    const char* methode;
    const char* chemin;
    const char* requete;
  } cas[] = {
      {"simple", "GET /api/wifi/info HTTP/1.1\r\n\r\n", "GET", "/api/wifi/info", ""},
      {"méthode en minuscules", "post /x HTTP/1.1\r\n\r\n", "POST", "/x", ""},
      {"requête non décodée", "GET /api/wifi/salt?identifiant=A%20b HTTP/1.1\r\n\r\n", "GET",
       "/api/wifi/salt", "identifiant=A%20b"},
      {"premier ? seulement", "GET /a?b?c HTTP/1.1\r\n\r\n", "GET", "/a", "b?c"},
      {"%2F décodé", "GET %2Fapi%2Fwifi%2Finfo HTTP/1.1\r\n\r\n", "GET", "/api/wifi/info", ""},
      {"+x devient espace x", "GET %2Fapi%2Fwifi%2Finfo+x HTTP/1.1\r\n\r\n", "GET", "/api/wifi/info x", ""},
      {"sans version", "GET /\r\n\r\n", "GET", "/", ""},
      {"tabulations", "GET\t/t\tHTTP/1.1\r\n\r\n", "GET", "/t", ""},
      {"forme absolue", "GET http://127.0.0.1:47820/api/wifi/info HTTP/1.1\r\n\r\n", "GET", "/api/wifi/info",
       ""},
      {"forme absolue, schéma en capitales et requête",
       "GET HTTP://maison:47820/api/wifi/salt?identifiant=awa HTTP/1.1\r\n\r\n", "GET", "/api/wifi/salt",
       "identifiant=awa"},
      {"forme absolue décodée", "GET http://h/api%2Fwifi%2Finfo HTTP/1.1\r\n\r\n", "GET", "/api/wifi/info",
       ""},
      {"forme absolue sans chemin", "GET http://h:1 HTTP/1.1\r\n\r\n", "GET", "/", ""},
      {"forme absolue, requête sans chemin", "GET https://h?x=1 HTTP/1.1\r\n\r\n", "GET", "/", "x=1"},
      {"schéma inconnu: une cible ordinaire", "GET ftp://h/x HTTP/1.1\r\n\r\n", "GET", "ftp://h/x", ""},
  };
  for (const auto& c : cas) {
    auto l = lireEntete(c.tampon);
    // ASSERT leaves the test at the first head that is not Complete, since the fields compared
    // below would mean nothing.
    ASSERT_EQ(l.etat, EtatLecture::Complete) << c.nom;
    EXPECT_EQ(l.requete.methode, c.methode) << c.nom;
    EXPECT_EQ(l.requete.chemin, c.chemin) << c.nom;
    EXPECT_EQ(l.requete.requete, c.requete) << c.nom;
  }
}

TEST(LireEntete, LAutoriteDeLaFormeAbsolueRemplaceHost) {
  struct Cas {
    const char* nom;
    const char* tampon;
    const char* hote;
  } cas[] = {
      {"Host seul", "GET /x HTTP/1.1\r\nHost: 127.0.0.1:47820\r\n\r\n", "127.0.0.1:47820"},
      {"autorité sans Host", "GET http://maison:47820/x HTTP/1.1\r\n\r\n", "maison:47820"},
      {"autorité avant un Host qui la contredit",
       "GET http://evil.example:47820/api/wifi/info HTTP/1.1\r\nHost: 127.0.0.1:47820\r\n\r\n",
       "evil.example:47820"},
      {"autorité suivie d'une requête", "GET http://h:9?a=b HTTP/1.1\r\nHost: x\r\n\r\n", "h:9"},
  };
  for (const auto& c : cas) {
    auto l = lireEntete(c.tampon);
    ASSERT_EQ(l.etat, EtatLecture::Complete) << c.nom;
    EXPECT_EQ(l.requete.hote, c.hote) << c.nom;
  }
}

// These flags only report what the headers say; none of the cases makes the reading fail. A
// Transfer-Encoding is reported even with a Content-Length beside it. Expect must equal
// 100-continue as a whole, ignoring case and outer spaces, and a second Expect line with another
// value cancels the first.
TEST(LireEntete, CadrageDuCorps) {
  struct Cas {
    const char* lignes;
    bool codage, continuer;
  } cas[] = {
      {"Content-Length: 5\r\n", false, false},
      {"Transfer-Encoding: chunked\r\n", true, false},
      {"transfer-encoding: gzip, chunked\r\nContent-Length: 5\r\n", true, false},
      {"Expect: 100-continue\r\n", false, true},
      {"EXPECT:  100-Continue \r\n", false, true},
      {"Expect: 100-continue-plus\r\n", false, false},
      {"Expect: 100-continue\r\nExpect: autre\r\n", false, false},
  };
  for (const auto& c : cas) {
    auto l = lireEntete(std::string("POST /api/wifi/login HTTP/1.1\r\n") + c.lignes + "\r\n");
    ASSERT_EQ(l.etat, EtatLecture::Complete) << c.lignes;
    EXPECT_EQ(l.requete.codageTransfert, c.codage) << c.lignes;
    EXPECT_EQ(l.requete.attendContinuer, c.continuer) << c.lignes;
  }
}

// `consomme` is the offset just past the blank line, which is where the body starts. Here it is 18
// bytes of request line, 19 of Content-Length and 2 of blank line, so 39, and the three bytes left
// are the body.
TEST(LireEntete, ConsommeJusquAuCorps) {
  const std::string t = "POST /x HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc";
  auto l = lireEntete(t);
  ASSERT_EQ(l.etat, EtatLecture::Complete);
  EXPECT_EQ(t.substr(l.consomme), "abc");
  EXPECT_EQ(l.requete.longueurDeclaree, 3u);
}

// The scheme is not matched without regard to case: "Bearer" and "bearer" are taken, "BEARER" is
// not. The header name is, and outer spaces are dropped from both name and token. A line that
// gives no token leaves the earlier one in place, so the last usable line decides.
TEST(LireEntete, Authorization) {
  struct Cas {
    const char* nom;
    const char* lignes;
    const char* jeton;
  } cas[] = {
      {"Bearer", "Authorization: Bearer abc\r\n", "abc"},
      {"bearer, deux espaces, espace final", "Authorization: bearer  abc \r\n", "abc"},
      {"BEARER en majuscules: aucun jeton", "Authorization: BEARER abc\r\n", ""},
      {"nom en majuscules", "AUTHORIZATION: Bearer abc\r\n", "abc"},
      {"valeur trop courte", "Authorization: Bearer\r\n", ""},
      {"Basic ignoré", "Authorization: Basic xyz\r\n", ""},
      {"la dernière ligne valide gagne", "Authorization: Bearer a\r\nAuthorization: Bearer b\r\n", "b"},
      {"une ligne invalide laisse le jeton", "Authorization: Bearer a\r\nAuthorization: Basic b\r\n", "a"},
      {"ligne sans deux-points ignorée", "Authorization Bearer a\r\n", ""},
      {"espaces autour du nom", "  authorization  :Bearer a\r\n", "a"},
  };
  for (const auto& c : cas) {
    auto l = lireEntete(std::string("GET / HTTP/1.1\r\n") + c.lignes + "\r\n");
    ASSERT_EQ(l.etat, EtatLecture::Complete) << c.nom;
    EXPECT_EQ(l.requete.jeton, c.jeton) << c.nom;
  }
}

// A value that does not read as an unsigned 64-bit number counts as 0, and the head is still
// Complete. One that reads is capped at 4194304 (4 x 1024 x 1024). The two longest cases sit on
// either side of the overflow: 2^64 - 1 still fits and is capped, 2^64 does not fit and gives 0.
TEST(LireEntete, ContentLength) {
  struct Cas {
    const char* valeur;
    std::uint64_t longueur;
  } cas[] = {
      {"12", 12},
      {"+12", 12},
      {"12a", 0},
      {"", 0},
      {"+", 0},
      {"-", 0},
      {"-5", 0},
      {" 7 ", 7},
      {"9999999", 4194304},
      {"4194304", 4194304},
      {"18446744073709551615", 4194304},
      {"18446744073709551616", 0},
      {"0x10", 0},
      {"1 2", 0},
  };
  for (const auto& c : cas) {
    auto l = lireEntete(std::string("POST / HTTP/1.1\r\nContent-Length: ") + c.valeur + "\r\n\r\n");
    ASSERT_EQ(l.etat, EtatLecture::Complete) << c.valeur;
    EXPECT_EQ(l.requete.longueurDeclaree, c.longueur) << "Content-Length: " << c.valeur;
  }
}

// An escape without two hexadecimal digits is copied as it stands, and reading resumes at the next
// character: in "%%41" the first '%' stays, then "%41" gives 'A'. '+' becomes a space only when
// written literally, as "%2B" yields a real plus. Bytes that are not valid UTF-8, such as FF, come
// out as U+FFFD (EF BF BD).
TEST(DecoderComposantUrl, Table) {
  struct Cas {
    const char* entree;
    // A std::string because "%00" decodes to a single NUL byte, which a C string could not tell
    // from an empty result.
    std::string attendu;
  } cas[] = {
      {"a+b", "a b"},
      {"%41%62", "Ab"},
      {"%4a%4A", "JJ"},
      {"%", "%"},
      {"%4", "%4"},
      {"%zz", "%zz"},
      {"%%41", "%A"},
      {"%C3%A9", "é"},
      {"%FF", "\xEF\xBF\xBD"},
      {"%00", std::string(1, '\0')},
      {"%2B", "+"},
  };
  for (const auto& c : cas) EXPECT_EQ(decoderComposantUrl(c.entree), c.attendu) << c.entree;
}

// A weight has at most three decimals and does not exceed 1, hence the refusal of 0.5000 and 1.5.
// A zero weight on gzip wins over another gzip entry in the same list, and a parameter other than
// q leaves the coding accepted.
TEST(AcceptEncoding, GzipNegocieSelonLesPoids) {
  struct Cas {
    const char* valeur;
    bool gzip;
  } cas[] = {
      {"gzip, deflate", true},  // what a phone's browser sends over plain HTTP
      {"GZIP", true},
      {"x-gzip", true},
      {"deflate, br", false},
      {"", false},
      {"identity", false},
      {"gzip;q=0", false},
      {"gzip; q=0.000", false},
      {"gzip;Q=0.001", true},
      {"gzip ; q = 0.5 , br", true},
      {"gzip;q=1.000", true},
      {"*", true},
      {"*;q=0", false},
      {"*;q=0, gzip", true},   // named beats the wildcard
      {"gzip;q=0, *", false},  // refused by name, whatever the wildcard says
      {"gzip, gzip;q=0", false},
      {"gzip;q=1.5", false},  // weights that do not read count for nothing
      {"gzip;q=abc", false},
      {"gzip;q=0.5000", false},
      {"gzip;q=", false},
      {"gzip;level=9", true},
      {",,gzip,,", true},
      {"gzipx, xgzip", false},
  };
  for (const auto& c : cas) EXPECT_EQ(gzipAccepte(c.valeur), c.gzip) << c.valeur;

  // Goes through lireEntete, so the cases below also cover the matching of the header name and the
  // joining of repeated headers, which calling gzipAccepte directly would miss.
  auto lu = [](const std::string& entetes) {
    return lireEntete("GET /x.js HTTP/1.1\r\n" + entetes + "\r\n").requete.accepteGzip;
  };
  EXPECT_FALSE(lu(""));  // no header: plain, as before
  EXPECT_TRUE(lu("accept-encoding:  gzip\r\n"));
  // Several headers are one list.
  EXPECT_FALSE(lu("Accept-Encoding: gzip\r\nAccept-Encoding: gzip;q=0\r\n"));
  // The first line alone would refuse gzip; stopping at it, or keeping only one line, would fail
  // one of these last two cases.
  EXPECT_TRUE(lu("Accept-Encoding: br\r\nAccept-Encoding: gzip\r\n"));
}

}  // namespace
}  // namespace korvel::lan
