#pragma once
// Reading one HTTP/1.1 request as pure functions over the bytes received so far,
// in the manner of picohttpparser: the caller owns the socket and the buffer, these functions only look.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvel::lan {

inline constexpr std::size_t kTailleLecture = 4096;     // bytes asked of one read
inline constexpr std::size_t kLimiteEntete = 65535;     // buffer size beyond which a header is refused
inline constexpr std::uint64_t kLimiteCorps = 4194304;  // body limit (4 MiB)

// A parsed request (`RequeteHttp`).
struct RequeteHttp {
  std::string methode;                 // first token of the request line, upper-cased
  std::string chemin;                  // target up to its first "?", decoded by decoderComposantUrl
  std::string requete;                 // target after its first "?", not decoded; empty without "?"
  std::string jeton;                   // bearer token of the Authorization header; empty when absent
  std::uint64_t longueurDeclaree = 0;  // Content-Length, 0 to kLimiteCorps
  std::string corps;                   // at most longueurDeclaree bytes
  // Checked on API routes (a web page elsewhere on the network must not reach them):
  std::string hote;         // Host value, trimmed; empty when absent
  std::string origine;      // Origin value, trimmed; empty when absent
  std::string typeContenu;  // Content-Type value, trimmed; empty when absent
  bool aOrigine = false;    // an Origin header was present (even empty)
  // The body's framing: a Transfer-Encoding header (chunked…) is refused where a body is read, since
  // the length is what bounds it; "Expect: 100-continue" gets its interim answer before the body.
  bool codageTransfert = false;  // a Transfer-Encoding header was present
  bool attendContinuer = false;  // "Expect: 100-continue" (any case)
  bool accepteGzip = false;      // Accept-Encoding offers gzip (gzipAccepte over every such header)
  // Filled by the listener from the connection, not from the bytes:
  std::uint32_t adressePair = 0;    // peer IPv4 address, host byte order
  std::uint32_t adresseLocale = 0;  // the local IPv4 address the peer reached, host byte order
};

enum class EtatLecture {
  Complete,   // the header is whole: `consomme` is the offset of the first body byte
  Partielle,  // more bytes are needed (the buffer holds at most kLimiteEntete bytes)
  Echec,      // close the connection without an answer
};

struct LectureEntete {
  EtatLecture etat = EtatLecture::Partielle;
  std::size_t consomme = 0;
  RequeteHttp requete;  // filled when Complete (body left empty)
};

// Reads the header of one request from `tampon`, the bytes received so far: Complete (with the request
// line and the headers used, and the offset of the body), Partielle, or Echec when the buffer has
// grown beyond 65535 bytes without CR LF CR LF or the request line has fewer than two tokens.
// A target in absolute form ("http://host:port/path?query") is routed by its path and query, and its
// authority stands for the Host header (which is then ignored), as an origin server must.
LectureEntete lireEntete(std::string_view tampon);

// Content-Length value: optional "+" then decimal digits, else 0; beyond 64 bits 0; capped at 4 MiB.
std::uint64_t longueurContenu(std::string_view valeur);

// Bearer token of an Authorization value, or nothing (returns false) when it is not of the form
// "Bearer x" / "bearer x".
bool jetonPorteur(std::string_view valeur, std::string& jeton);

// Whether an Accept-Encoding value (several headers joined by ",") lets the answer be gzip: "gzip" or
// "x-gzip" (any case) with a weight above 0, or else "*" above 0; any gzip element weighted 0 refuses it
// (as "*;q=0" does when gzip is not named), and an element whose weight does not read counts for nothing.
bool gzipAccepte(std::string_view valeur);

// `decoderComposantUrl`: "+" → space, "%HH" → byte, other bytes copied; then UTF-8 with replacement.
std::string decoderComposantUrl(std::string_view texte);

}  // namespace korvel::lan
