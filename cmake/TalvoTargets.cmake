# Helpers shared by every target of the project.

function(talvo_add_subdirectory_if_present dir)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# Two precompiled-header holders: one for plain C++ targets, one for targets that
# include GTK or WebKit. Every other target reuses one of them, so the heavy
# headers are parsed once per build instead of once per file.
add_library(talvo_pch_core OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_stub.cpp)
target_link_libraries(talvo_pch_core PUBLIC nlohmann_json::nlohmann_json fmt::fmt PkgConfig::GLIB)
target_precompile_headers(talvo_pch_core PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch_core.h)

add_library(talvo_pch_gtk OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_stub.cpp)
target_link_libraries(talvo_pch_gtk PUBLIC nlohmann_json::nlohmann_json fmt::fmt PkgConfig::GTKMM PkgConfig::WEBKIT)
target_precompile_headers(talvo_pch_gtk PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch_gtk.h)

# A batch would hide the holders' single file behind a generated one.
set_target_properties(talvo_pch_core talvo_pch_gtk PROPERTIES UNITY_BUILD OFF)

# talvo_use_pch(<target> CORE|GTK)
# Under tests/, TALVO_PCH_PREFIX picks the test programs' holders, which add
# GoogleTest and are built with the tests' own flags.
function(talvo_use_pch target kind)
  if(NOT DEFINED TALVO_PCH_PREFIX)
    set(TALVO_PCH_PREFIX talvo_pch)
  endif()
  target_link_libraries(${target} PRIVATE nlohmann_json::nlohmann_json fmt::fmt PkgConfig::GLIB)
  if(kind STREQUAL "GTK")
    target_link_libraries(${target} PRIVATE PkgConfig::GTKMM PkgConfig::WEBKIT)
    target_precompile_headers(${target} REUSE_FROM ${TALVO_PCH_PREFIX}_gtk)
  else()
    target_precompile_headers(${target} REUSE_FROM ${TALVO_PCH_PREFIX}_core)
  endif()
  if(NOT TALVO_PCH_PREFIX STREQUAL "talvo_pch")
    target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock)
  endif()
endfunction()
