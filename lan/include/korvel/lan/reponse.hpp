#pragma once
// Writing answers: the exact header block, and JSON written compactly with its
// keys in ascending byte order.

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "korvel/api_wifi.hpp"

namespace korvel::lan {

// One answer, ready to be laid out by octetsReponse.
struct Reponse {
  int code = 200;
  std::string typeMedia;
  std::string corps;
  std::shared_ptr<const std::string> suite;  // shared bytes that follow `corps` in the body (may be null)
};

// Reason phrases: 200, 204, 400, 401, 403, 404, 405, 409, and for the refusals that bound floods 411,
// 413, 415, 429, 503; "Internal Server Error" otherwise.
std::string_view raison(int code);

// What an answer says beyond its type and length: its coding, whether it depends on Accept-Encoding,
// how long it may be kept.
struct EntetesReponse {
  bool gzip = false;   // Content-Encoding: gzip (the body is the gzip bytes)
  bool varie = false;  // Vary: Accept-Encoding (the same path has a gzip answer and a plain one)
  std::string_view cache = "no-store";
};
inline constexpr std::string_view kCacheImmuable = "public, max-age=31536000, immutable";

// The whole answer as it goes on the wire: "HTTP/1.1 <code> <reason>", Content-Type, Content-Length,
// [Content-Encoding: gzip,] Cache-Control (no-store unless said), [Vary: Accept-Encoding,]
// Connection: close, blank line, body. No other header is ever sent.
std::string octetsReponse(int code, std::string_view typeMedia, std::string_view corps,
                          const EntetesReponse& entetes = {});
std::string octetsReponse(const Reponse& r, const EntetesReponse& entetes = {});

// `repondreJson`: compact JSON, content type "application/json; charset=utf-8". Invalid UTF-8 in a text
// (never produced by the server, which only stores parsed JSON and decoded texts) is replaced.
Reponse reponseJson(int code, const nlohmann::json& valeur);

// Compact serialisation used for every JSON text the server writes (answers, state file, commands).
std::string jsonCompact(const nlohmann::json& valeur);

// Parses a JSON text; nothing (and the parser's message in *erreur) when it is not JSON or nests deeper
// than profondeurMax (the serialiser recurses, so depth is bounded where texts enter; a piece read on
// its own and then placed inside others is given less, so that the whole still reads again).
inline constexpr int kProfondeurJsonMax = api_wifi::kProfondeurJsonMax;
std::optional<nlohmann::json> lireJson(std::string_view texte, std::string* erreur = nullptr,
                                       int profondeurMax = kProfondeurJsonMax);

// The error answer {"erreur": message, "ok": false}.
Reponse reponseErreur(int code, std::string_view message);

Reponse reponseTexte(int code, std::string_view corps);

}  // namespace korvel::lan
