# The server built a second time, from a changed copy of the device contract: its test shows that
# what a device may send is set by commun/description/api_wifi.json, not by a copy in the code.
# Included by lan/CMakeLists.txt once korvel_lan is complete.
if(NOT KORVEL_TESTS)
  return()
endif()

file(READ "${KORVEL_DESCRIPTIONS}/api_wifi.json" korvel_contrat)
string(JSON korvel_contrat SET "${korvel_contrat}" enregistrement champsMax 3)
string(JSON korvel_contrat SET "${korvel_contrat}" routes mutate corpsMax 2048)
string(JSON nTables LENGTH "${korvel_contrat}" tablesModules)
string(JSON korvel_contrat SET "${korvel_contrat}" tablesModules ${nTables} "\"carnet_notes_perso\"")
set(korvel_genere_modifie "${CMAKE_CURRENT_BINARY_DIR}/contrat-modifie")
korvel_generer_api_wifi("${korvel_contrat}" "${korvel_genere_modifie}/korvel/api_wifi.hpp")

# The same sources, options and links as korvel_lan and its test helpers, with the changed header
# in place of the generated one.
get_target_property(korvel_sources korvel_lan SOURCES)
get_target_property(korvel_sources_outils korvel_lan_test_outils SOURCES)
get_target_property(korvel_definitions korvel_lan COMPILE_DEFINITIONS)
get_target_property(korvel_liens korvel_lan LINK_LIBRARIES)
get_target_property(korvel_liens_outils korvel_lan_test_outils LINK_LIBRARIES)
list(REMOVE_ITEM korvel_liens_outils korvel_lan)
add_library(korvel_lan_contrat_modifie STATIC ${korvel_sources} ${korvel_sources_outils})
target_include_directories(korvel_lan_contrat_modifie PUBLIC include tests outils "${korvel_genere_modifie}")
if(korvel_definitions)
  target_compile_definitions(korvel_lan_contrat_modifie PUBLIC ${korvel_definitions})
endif()
target_link_libraries(korvel_lan_contrat_modifie PUBLIC ${korvel_liens} ${korvel_liens_outils})

add_executable(lan_tests_contrat_modifie tests/contrat_modifie_test.cpp)
target_link_libraries(lan_tests_contrat_modifie PRIVATE korvel_lan_contrat_modifie GTest::gtest_main)
gtest_discover_tests(lan_tests_contrat_modifie DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)
