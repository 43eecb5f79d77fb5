// The table route: one module table in pages, so that a device draws a module's first rows without
// fetching and parsing the whole store.
#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "korvel/api_wifi.hpp"
#include "korvel/lan/routes.hpp"
#include "korvel/lan/sessions.hpp"
#include "korvel/lan/texte.hpp"

namespace korvel::lan {

namespace {

// Pages kept per table beyond which they are dropped (a device asking odd page bounds could otherwise
// grow the cache without end).
constexpr std::size_t kOctetsPagesMax = 32u << 20;

const Json* debutTableau(const Json& lignes) {
  return lignes.empty() ? nullptr : &lignes.get_ref<const Json::array_t&>().front();
}

// The interface's text of a value (texteValeur): what its loaded order compares.
std::string texteTri(const Json& ligne, const char* cle) {
  if (!ligne.is_object()) return "";
  auto it = ligne.find(cle);
  if (it == ligne.end() || it->is_null()) return "";
  if (it->is_string()) return it->get<std::string>();
  return jsonCompact(*it);
}

// Most recently modified first, then by id: the order the device's list loads in, so the first page is
// the first screenful.
std::vector<std::uint32_t> ordreCharge(const Json& lignes) {
  struct Cle {
    std::string modifie, id;
    std::uint32_t position;
  };
  std::vector<Cle> cles;
  cles.reserve(lignes.size());
  for (std::uint32_t i = 0; i < lignes.size(); ++i)
    cles.push_back({texteTri(lignes[i], "modifie_le"), texteTri(lignes[i], "id"), i});
  std::stable_sort(cles.begin(), cles.end(), [](const Cle& a, const Cle& b) {
    if (a.modifie != b.modifie) return a.modifie > b.modifie;
    return a.id < b.id;
  });
  std::vector<std::uint32_t> ordre;
  ordre.reserve(cles.size());
  for (const auto& c : cles) ordre.push_back(c.position);
  return ordre;
}

// A decimal integer of at most 18 digits (no sign, no space), or nothing.
std::optional<std::uint64_t> entierRequete(const std::string& texte) {
  if (texte.empty() || texte.size() > 18) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : texte) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

}  // namespace

std::optional<std::string> parametreRequete(std::string_view requete, std::string_view nom) {
  std::size_t debut = 0;
  while (debut <= requete.size()) {
    std::size_t fin = requete.find('&', debut);
    if (fin == std::string_view::npos) fin = requete.size();
    const std::string_view morceau = requete.substr(debut, fin - debut);
    const std::size_t egal = morceau.find('=');
    if (morceau.substr(0, egal) == nom)
      return egal == std::string_view::npos ? std::string() : decoderComposantUrl(morceau.substr(egal + 1));
    debut = fin + 1;
  }
  return std::nullopt;
}

Reponse routeSnapshotSelon(EtatServeurWifi& etat, const std::string& jeton, std::int64_t maintenant,
                           std::string_view requete) {
  const bool inchange = parametreRequete(requete, "revision") == std::to_string(etat.revision);
  if (!inchange && parametreRequete(requete, "tables") != "0") return routeSnapshot(etat, jeton, maintenant);
  // The session's check and the account without the tables: a start-up that reads the tables it shows
  // on their own, or a refresh that finds the revision it already holds.
  SessionVerifiee v = verifierSessionWifi(etat, jeton, maintenant);
  if (!v.ok()) return reponseErreur(v.code, v.message);
  Json r{{"compte", comptePublic(v.compte)}, {"ok", true}, {"revision", etat.revision}};
  if (inchange)
    r["inchange"] = true;
  else
    r["structure"] = etat.structure;
  return reponseJson(200, r);
}

Reponse routeTable(EtatServeurWifi& etat, PagesTables& pages, const std::string& jeton,
                   std::string_view requete, std::int64_t maintenant) {
  SessionVerifiee v = verifierSessionWifi(etat, jeton, maintenant);
  if (!v.ok()) return reponseErreur(v.code, v.message);
  const std::string table = parametreRequete(requete, "table").value_or("");
  // The payments too: a device's sheet lists those of its record.
  if (table != api_wifi::kTableVersements &&
      std::find(api_wifi::kTablesModules.begin(), api_wifi::kTablesModules.end(), table) ==
          api_wifi::kTablesModules.end())
    return reponseErreur(400, "Table « " +
                                  premiersCaracteres(utf8AvecRemplacement(table.substr(0, 256)), 40) +
                                  " » refusée : seules les tables des modules se lisent depuis un appareil.");
  std::uint64_t debut = 0, nombre = api_wifi::kPageTableMax;
  if (auto t = parametreRequete(requete, "debut")) {
    auto n = entierRequete(*t);
    if (!n) return reponseErreur(400, "Paramètre « debut » invalide : un entier positif ou nul est attendu.");
    debut = *n;
  }
  if (auto t = parametreRequete(requete, "nombre")) {
    auto n = entierRequete(*t);
    if (!n || *n == 0 || *n > api_wifi::kPageTableMax)
      return reponseErreur(400, "Paramètre « nombre » invalide : de 1 à " +
                                    std::to_string(api_wifi::kPageTableMax) + " fiches par page.");
    nombre = *n;
  }
  if (auto t = parametreRequete(requete, "revision")) {
    auto n = entierRequete(*t);
    if (!n) return reponseErreur(400, "Paramètre « revision » invalide : un entier positif est attendu.");
    if (*n != etat.revision)
      return reponseJson(409, Json{{"erreur",
                                    "Les données de l'appareil maître ont changé pendant la lecture : "
                                    "reprenez depuis la première page."},
                                   {"ok", false},
                                   {"revision", etat.revision}});
  }

  static const Json kVide = Json::array();
  auto itTable = etat.tables.find(table);
  const Json& lignes = itTable != etat.tables.end() && itTable->is_array() ? *itTable : kVide;
  OrdreTable& o = pages.tables[table];
  if (o.revision != etat.revision || o.donnees != debutTableau(lignes) || o.taille != lignes.size()) {
    o = OrdreTable{etat.revision, debutTableau(lignes), lignes.size(), ordreCharge(lignes), {}, 0};
  }
  const std::size_t total = lignes.size();
  const std::size_t de = static_cast<std::size_t>(std::min<std::uint64_t>(debut, total));
  const std::size_t a = static_cast<std::size_t>(std::min<std::uint64_t>(de + nombre, total));
  const auto cle = std::make_pair(de, a);
  if (auto it = o.pages.find(cle); it != o.pages.end())
    return Reponse{200, "application/json; charset=utf-8", "", it->second};
  // Keys in ascending byte order, as every answer of the server.
  std::string s = "{\"debut\":" + std::to_string(de) + ",\"fiches\":[";
  for (std::size_t i = de; i < a; ++i) {
    if (i > de) s += ',';
    s += jsonCompact(lignes[o.ordre[i]]);
  }
  s += "],\"ok\":true,\"revision\":" + std::to_string(etat.revision) + ",\"table\":\"" + table +
       "\",\"total\":" + std::to_string(total) + "}";
  if (o.octets + s.size() > kOctetsPagesMax) {
    o.pages.clear();
    o.octets = 0;
  }
  o.octets += s.size();
  auto page = std::make_shared<const std::string>(std::move(s));
  o.pages.emplace(cle, page);
  return Reponse{200, "application/json; charset=utf-8", "", page};
}

}  // namespace korvel::lan
