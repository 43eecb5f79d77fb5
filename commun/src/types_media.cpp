/*
 * Picks a media type by testing a lower-cased copy of the path against a fixed table, where the
 * first matching ending wins.
 */
#include <array>
#include <string>
#include <utility>

#include "korvel/magasin_fichiers.hpp"

namespace korvel {

namespace {

constexpr std::string_view kOctets = "application/octet-stream";

// Compared in this order against the lower-cased ending.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kTypes{{
    {".html", "text/html; charset=utf-8"},
    {".js", "application/javascript; charset=utf-8"},
    {".mjs", "application/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".json", "application/json; charset=utf-8"},
    {".woff2", "font/woff2"},
    {".ico", "image/x-icon"},
}};

}  // namespace

// The returned view points to a string literal, so it stays valid after chemin is gone.
std::string_view typeMediaSelonChemin(std::string_view chemin) {
  if (chemin.size() < 3) return kOctets;
  std::string bas(chemin);
  // Bytes outside A to Z stay as they are: "/a.JPG" becomes "/a.jpg" and matches ".jpg".
  for (char& c : bas)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const auto& [fin, type] : kTypes) {
    if (bas.ends_with(fin)) return type;
  }
  return kOctets;
}

}  // namespace korvel
