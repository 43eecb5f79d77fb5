/*
 * Turns results into complete HTTP/1.1 responses, and request text into JSON. Handlers' results
 * take the form of a Reponse, built by the JSON, error or text helpers, and octetsReponse then
 * serialises it with the header options into one string ready to send. lireJson works in the other
 * direction and reports bad input through its return value. The functions share no state, so they
 * can run on several threads at once.
 */
#include "korvel/lan/reponse.hpp"

namespace korvel::lan {

std::string_view raison(int code) {
  switch (code) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 409:
      return "Conflict";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 415:
      return "Unsupported Media Type";
    case 429:
      return "Too Many Requests";
    case 503:
      return "Service Unavailable";
    default:
      return "Internal Server Error";
  }
}

std::string octetsReponse(int code, std::string_view typeMedia, std::string_view corps,
                          const EntetesReponse& e) {
  std::string s;
  s.reserve(160 + corps.size());
  s += "HTTP/1.1 ";
  s += std::to_string(code);
  s += ' ';
  s += raison(code);
  s += "\r\nContent-Type: ";
  s += typeMedia;
  s += "\r\nContent-Length: ";
  s += std::to_string(corps.size());
  if (e.gzip) s += "\r\nContent-Encoding: gzip";
  s += "\r\nCache-Control: ";
  s += e.cache;
  if (e.varie) s += "\r\nVary: Accept-Encoding";
  s += "\r\nConnection: close\r\n\r\n";
  s += corps;
  return s;
}

std::string octetsReponse(const Reponse& r, const EntetesReponse& e) {
  if (!r.suite) return octetsReponse(r.code, r.typeMedia, r.corps, e);
  // The headers are built for an empty body, which guarantees the "Content-Length: 0" line
  // replaced below. With 10 bytes in corps and 90 in suite it becomes "Content-Length: 100".
  std::string s = octetsReponse(r.code, r.typeMedia, "", e);
  // Content-Length of the whole body, then the two parts, in one allocation.
  const std::string vide = "Content-Length: 0\r\n";
  const std::string vraie = "Content-Length: " + std::to_string(r.corps.size() + r.suite->size()) + "\r\n";
  s.replace(s.find(vide), vide.size(), vraie);
  s.reserve(s.size() + r.corps.size() + r.suite->size());
  s += r.corps;
  s += *r.suite;
  return s;
}

std::string jsonCompact(const nlohmann::json& valeur) {
  // -1 keeps the output on one line. Invalid UTF-8 is replaced by U+FFFD, where the default
  // handler would throw.
  return valeur.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Reponse reponseJson(int code, const nlohmann::json& valeur) {
  return Reponse{code, "application/json; charset=utf-8", jsonCompact(valeur), nullptr};
}

Reponse reponseErreur(int code, std::string_view message) {
  return reponseJson(code, nlohmann::json{{"ok", false}, {"erreur", message}});
}

// Gives nothing on failure, with the reason in erreur unless that is null. The depth limit is
// applied before any tree is built: with a limit of 2, "[[[" is refused at the third bracket,
// while brackets inside a string are not counted.
std::optional<nlohmann::json> lireJson(std::string_view texte, std::string* erreur, int profondeurMax) {
  // Depth outside strings, counted before parsing.
  int profondeur = 0;
  bool dansTexte = false, echappe = false;
  for (char c : texte) {
    if (dansTexte) {
      // The character after a backslash is skipped, so an escaped quote does not end the string.
      if (echappe) {
        echappe = false;
      } else if (c == '\\') {
        echappe = true;
      } else if (c == '"') {
        dansTexte = false;
      }
    } else if (c == '"') {
      dansTexte = true;
    } else if (c == '[' || c == '{') {
      if (++profondeur > profondeurMax) {
        if (erreur) *erreur = "profondeur d'imbrication supérieure à " + std::to_string(profondeurMax);
        return std::nullopt;
      }
    } else if (c == ']' || c == '}') {
      // May go below zero on unbalanced text such as "]]"; the parser then rejects it.
      --profondeur;
    }
  }
  try {
    return nlohmann::json::parse(texte);
  } catch (const nlohmann::json::exception& e) {
    if (erreur) *erreur = e.what();
    return std::nullopt;
  }
}

Reponse reponseTexte(int code, std::string_view corps) {
  return Reponse{code, "text/plain", std::string(corps), nullptr};
}

}  // namespace korvel::lan
