# The product, the native command table and what a device may send over the Wi-Fi are described once,
# in JSON under commun/description/; both the interface build and this one read them. Here they become
# generated headers.

set(KORVEL_DESCRIPTIONS "${CMAKE_SOURCE_DIR}/commun/description")
set(KORVEL_GENERE "${CMAKE_BINARY_DIR}/genere")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${KORVEL_DESCRIPTIONS}/produit.json" "${KORVEL_DESCRIPTIONS}/commandes.json"
             "${KORVEL_DESCRIPTIONS}/api_wifi.json")

function(korvel_texte_produit json cle sortie)
  string(JSON valeur GET "${json}" "${cle}")
  if(valeur MATCHES "\\)korvel\"")
    message(FATAL_ERROR "produit.json: ${cle} holds the raw-string delimiter")
  endif()
  set(${sortie} "${valeur}" PARENT_SCOPE)
endfunction()

function(korvel_generer_produit)
  file(READ "${KORVEL_DESCRIPTIONS}/produit.json" json)
  set(lignes "")
  foreach(cle nom version identifiant schemaApplication hoteApplication baseClicPourDiscuter adresseEditeur
              politiqueSecurite)
    korvel_texte_produit("${json}" ${cle} valeur)
    string(APPEND lignes "inline constexpr std::string_view ${cle} = R\"korvel(${valeur})korvel\";\n")
  endforeach()
  string(JSON version GET "${json}" version)
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "produit.json: version \"${version}\" is not major.minor.patch")
  endif()
  string(APPEND lignes "inline constexpr int versionMajeure = ${CMAKE_MATCH_1};\n")
  string(APPEND lignes "inline constexpr int versionMineure = ${CMAKE_MATCH_2};\n")
  string(APPEND lignes "inline constexpr int versionCorrective = ${CMAKE_MATCH_3};\n")
  file(CONFIGURE OUTPUT "${KORVEL_GENERE}/korvel/produit.hpp" CONTENT
"#pragma once
// Generated from commun/description/produit.json at configure time.
#include <string_view>

namespace korvel::produit {
${lignes}}  // namespace korvel::produit
" @ONLY)
endfunction()

function(korvel_generer_commandes)
  file(READ "${KORVEL_DESCRIPTIONS}/commandes.json" json)
  string(JSON n LENGTH "${json}")
  math(EXPR dernier "${n} - 1")
  set(tableaux "")
  set(entrees "")
  foreach(i RANGE ${dernier})
    string(JSON nom MEMBER "${json}" ${i})
    if(NOT nom MATCHES "^[a-z_]+$")
      message(FATAL_ERROR "commandes.json: bad command name \"${nom}\"")
    endif()
    string(JSON nArgs LENGTH "${json}" "${nom}" arguments)
    set(parametres "")
    if(nArgs GREATER 0)
      math(EXPR dernierArg "${nArgs} - 1")
      foreach(j RANGE ${dernierArg})
        string(JSON cle MEMBER "${json}" "${nom}" arguments ${j})
        string(JSON type GET "${json}" "${nom}" arguments "${cle}")
        if(type STREQUAL "texte")
          set(typeCpp Texte)
        elseif(type STREQUAL "booleen")
          set(typeCpp Booleen)
        elseif(type STREQUAL "port")
          set(typeCpp Port)
        else()
          message(FATAL_ERROR "commandes.json: ${nom}.${cle} has unknown type \"${type}\"")
        endif()
        string(APPEND parametres "{\"${cle}\", TypeArgument::${typeCpp}}, ")
      endforeach()
    endif()
    string(JSON resultat GET "${json}" "${nom}" resultat)
    if(resultat STREQUAL "texte")
      set(resultatCpp Texte)
    elseif(resultat STREQUAL "json")
      set(resultatCpp Json)
    elseif(resultat STREQUAL "rien")
      set(resultatCpp Rien)
    else()
      message(FATAL_ERROR "commandes.json: ${nom} has unknown result \"${resultat}\"")
    endif()
    string(JSON bloquante GET "${json}" "${nom}" bloquante)
    if(bloquante)
      set(bloquanteCpp true)
    else()
      set(bloquanteCpp false)
    endif()
    string(APPEND tableaux "inline constexpr std::array<Parametre, ${nArgs}> k_${nom}{{${parametres}}};\n")
    string(APPEND entrees "    {\"${nom}\", k_${nom}, NatureResultat::${resultatCpp}, ${bloquanteCpp}},\n")
  endforeach()
  file(CONFIGURE OUTPUT "${KORVEL_GENERE}/korvel/commandes_natives.hpp" CONTENT
"#pragma once
// Generated from commun/description/commandes.json at configure time.
#include <array>

#include \"description_commande.hpp\"

namespace korvel::commandes_natives {
${tableaux}
inline constexpr std::array<DescriptionCommande, ${n}> kToutes{{
${entrees}}};
}  // namespace korvel::commandes_natives
" @ONLY)
endfunction()

# A bound of the device contract: a positive decimal integer.
function(korvel_borne_api_wifi json sortie)
  string(JSON valeur GET "${json}" ${ARGN})
  if(NOT valeur MATCHES "^[1-9][0-9]*$")
    string(JOIN "." ou ${ARGN})
    message(FATAL_ERROR "api_wifi.json: ${ou} \"${valeur}\" is not a positive integer")
  endif()
  set(${sortie} "${valeur}" PARENT_SCOPE)
endfunction()

function(korvel_cles_forme json forme sortie)
  string(JSON n LENGTH "${json}" formes ${forme})
  set(cles "")
  if(n EQUAL 0)
    message(FATAL_ERROR "api_wifi.json: ${forme} has no key")
  endif()
  math(EXPR dernier "${n} - 1")
  foreach(j RANGE ${dernier})
    string(JSON cle MEMBER "${json}" formes ${forme} ${j})
    if(cle STREQUAL "...")
      string(JSON base GET "${json}" formes ${forme} "...")
      korvel_cles_forme("${json}" ${base} heritees)
      list(APPEND cles ${heritees})
    else()
      string(REGEX REPLACE "\\?$" "" cle "${cle}")
      if(NOT cle MATCHES "^[a-z_]+$")
        message(FATAL_ERROR "api_wifi.json: ${forme} has a bad key \"${cle}\"")
      endif()
      list(APPEND cles ${cle})
    endif()
  endforeach()
  set(${sortie} "${cles}" PARENT_SCOPE)
endfunction()

# What a device may send (module tables, record bounds, routes with their body sizes), from the
# description's text `json` into the header `sortie`. Takes the text rather than the file so that a
# test can build the server from a changed copy.
function(korvel_generer_api_wifi json sortie)
  string(JSON nTables LENGTH "${json}" tablesModules)
  math(EXPR dernier "${nTables} - 1")
  set(tables "")
  foreach(i RANGE ${dernier})
    string(JSON table GET "${json}" tablesModules ${i})
    if(NOT table MATCHES "^[a-z_]+$")
      message(FATAL_ERROR "api_wifi.json: bad table name \"${table}\"")
    endif()
    string(APPEND tables "\"${table}\", ")
  endforeach()
  string(JSON tableVersements GET "${json}" tableVersements)
  if(NOT tableVersements MATCHES "^[a-z_]+$")
    message(FATAL_ERROR "api_wifi.json: bad table name \"${tableVersements}\"")
  endif()
  korvel_borne_api_wifi("${json}" profondeur profondeurJsonMax)
  korvel_borne_api_wifi("${json}" pageTable pageTableMax)
  set(bornes "")
  foreach(paire identifiantMax:kIdentifiantMax nomChampMax:kNomChampMax texteChampMax:kTexteChampMax
                champsMax:kChampsMax octetsMax:kEnregistrementMax)
    string(REPLACE ":" ";" paire "${paire}")
    list(GET paire 0 cle)
    list(GET paire 1 nomCpp)
    korvel_borne_api_wifi("${json}" valeur enregistrement ${cle})
    string(APPEND bornes "inline constexpr std::size_t ${nomCpp} = ${valeur};\n")
  endforeach()
  string(JSON nRoutes LENGTH "${json}" routes)
  math(EXPR dernier "${nRoutes} - 1")
  set(routes "")
  set(entrees "")
  foreach(i RANGE ${dernier})
    string(JSON nom MEMBER "${json}" routes ${i})
    string(JSON methode GET "${json}" routes ${nom} methode)
    string(JSON chemin GET "${json}" routes ${nom} chemin)
    string(JSON session GET "${json}" routes ${nom} session)
    korvel_borne_api_wifi("${json}" corpsMax routes ${nom} corpsMax)
    if(NOT nom MATCHES "^[a-z]+$" OR NOT methode MATCHES "^(GET|POST)$"
       OR NOT chemin MATCHES "^/api/wifi/[a-z]+$")
      message(FATAL_ERROR "api_wifi.json: bad route ${nom} (${methode} ${chemin})")
    endif()
    if(session)
      set(session true)
    else()
      set(session false)
    endif()
    string(APPEND routes
           "inline constexpr RouteApi ${nom}{\"${methode}\", \"${chemin}\", ${corpsMax}, ${session}};\n")
    string(APPEND entrees "route::${nom}, ")
  endforeach()
  # Each shape's keys ("?" of an optional one dropped, "..." replaced by the keys of the shape it names).
  string(JSON nFormes LENGTH "${json}" formes)
  math(EXPR dernier "${nFormes} - 1")
  set(formes "")
  foreach(i RANGE ${dernier})
    string(JSON forme MEMBER "${json}" formes ${i})
    korvel_cles_forme("${json}" ${forme} cles)
    list(LENGTH cles n)
    list(TRANSFORM cles PREPEND "\"")
    list(TRANSFORM cles APPEND "\"")
    list(JOIN cles ", " cles)
    string(APPEND formes "inline constexpr std::array<std::string_view, ${n}> ${forme}{{${cles}}};\n")
  endforeach()
  file(CONFIGURE OUTPUT "${sortie}" CONTENT
"#pragma once
// Generated from commun/description/api_wifi.json at configure time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvel::api_wifi {

// The only tables a device may change.
inline constexpr std::array<std::string_view, ${nTables}> kTablesModules{{${tables}}};

// Payments against a module record: a device adds them (never changes or deletes one), the owner
// computes what they change.
inline constexpr std::string_view kTableVersements{\"${tableVersements}\"};

// JSON nested deeper than this counts as not JSON.
inline constexpr int kProfondeurJsonMax = ${profondeur};

// Records a page of the table route holds at most.
inline constexpr std::size_t kPageTableMax = ${pageTable};

// A record a device sends, in bytes (ids, field names, one text, the whole serialised) and in fields.
${bornes}
struct RouteApi {
  std::string_view methode;
  std::string_view chemin;
  std::uint64_t corpsMax;  // body bytes read at most
  bool session;            // the token is checked on the header, before the body is read
};

namespace route {
${routes}}  // namespace route

inline constexpr std::array<RouteApi, ${nRoutes}> kRoutes{{${entrees}}};

// The keys of each body and answer the description names (the interface is typed from the same).
namespace formes {
${formes}}  // namespace formes

}  // namespace korvel::api_wifi
" @ONLY)
endfunction()

korvel_generer_produit()
korvel_generer_commandes()
file(READ "${KORVEL_DESCRIPTIONS}/api_wifi.json" KORVEL_API_WIFI_JSON)
korvel_generer_api_wifi("${KORVEL_API_WIFI_JSON}" "${KORVEL_GENERE}/korvel/api_wifi.hpp")
