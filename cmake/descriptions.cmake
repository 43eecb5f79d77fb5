# The product and the native command table are described once, in JSON under commun/description/;
# both the interface build and this one read them. Here they become two generated headers.

set(KORVEL_DESCRIPTIONS "${CMAKE_SOURCE_DIR}/commun/description")
set(KORVEL_GENERE "${CMAKE_BINARY_DIR}/genere")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${KORVEL_DESCRIPTIONS}/produit.json" "${KORVEL_DESCRIPTIONS}/commandes.json")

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

korvel_generer_produit()
korvel_generer_commandes()
