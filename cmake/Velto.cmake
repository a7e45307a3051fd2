# Small helpers so that each folder's CMakeLists.txt reads like a line of a table.

set(VELTO_WARNINGS -Wall -Wextra -Wpedantic)
if(VELTO_WERROR)
  list(APPEND VELTO_WARNINGS -Werror)
endif()

if(VELTO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Precompiled headers: the outside headers that most files include are parsed once per set of flags,
# in a small target of their own, and every library or test binary reuses it. GCC takes a
# precompiled header only where the macros its headers test are as they were when it was made, so
# every user gets the macros that any package found asks for (-D_REENTRANT from Avahi changes what
# asio and simdjson configure), without linking them. -Winvalid-pch (CMake adds it) says when a file
# falls back to parsing the headers itself: slower, never wrong. Off with
# CMAKE_DISABLE_PRECOMPILE_HEADERS=ON, for other compilers, and for the fuzz targets, which
# instrument the libraries they read with flags of their own.
set(VELTO_PCH_HEADERS
    <algorithm> <array> <atomic> <chrono> <cstdint> <deque> <filesystem> <functional> <map> <memory>
    <mutex> <optional> <set> <string> <string_view> <thread> <utility> <variant> <vector>
    <asio.hpp> <nlohmann/json.hpp> <simdjson.h>)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_DISABLE_PRECOMPILE_HEADERS AND NOT VELTO_FUZZ)
  set(VELTO_PCH ON)
  add_library(velto_pch_usage INTERFACE)
  get_property(packages DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY IMPORTED_TARGETS)
  foreach(package IN LISTS packages ITEMS velto_asio)
    target_compile_definitions(velto_pch_usage INTERFACE $<TARGET_PROPERTY:${package},INTERFACE_COMPILE_DEFINITIONS>)
    target_compile_options(velto_pch_usage INTERFACE
      "$<FILTER:$<TARGET_PROPERTY:${package},INTERFACE_COMPILE_OPTIONS>,INCLUDE,^-D|^-U|^-pthread$>")
  endforeach()
  # simdjson's header emits code in every file that includes it, and that code calls into its library.
  target_link_libraries(velto_pch_usage INTERFACE simdjson::simdjson)

  # Static libraries are built with -fPIC and programs with -fPIE, which GCC keeps apart.
  set(pch_dir ${CMAKE_BINARY_DIR}/precompiled)
  file(CONFIGURE OUTPUT ${pch_dir}/library.cpp CONTENT "// The libraries' precompiled header is made here.\n")
  add_library(velto_pch_library STATIC ${pch_dir}/library.cpp)
  target_compile_options(velto_pch_library PRIVATE ${VELTO_WARNINGS})
  target_link_libraries(velto_pch_library PRIVATE velto_pch_usage velto_asio simdjson::simdjson nlohmann_json::nlohmann_json)
  target_precompile_headers(velto_pch_library PRIVATE ${VELTO_PCH_HEADERS})
  if(VELTO_TESTS)
    file(CONFIGURE OUTPUT ${pch_dir}/test.cpp CONTENT "int main() { return 0; }\n")
    add_executable(velto_pch_test ${pch_dir}/test.cpp)
    target_compile_options(velto_pch_test PRIVATE ${VELTO_WARNINGS})
    target_link_libraries(velto_pch_test PRIVATE velto_pch_usage velto_asio nlohmann_json::nlohmann_json GTest::gtest)
    target_precompile_headers(velto_pch_test PRIVATE ${VELTO_PCH_HEADERS} <gtest/gtest.h>)
  endif()
endif()

# velto_use_precompiled_headers(<target> library|test)
# Other languages' files, and files given flags of their own, parse their headers themselves.
function(velto_use_precompiled_headers name kind)
  if(NOT VELTO_PCH)
    return()
  endif()
  get_target_property(sources ${name} SOURCES)
  foreach(source IN LISTS sources)
    set(own_flags OFF)
    foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value ${source} ${property})
      if(value)
        set(own_flags ON)
      endif()
    endforeach()
    if(own_flags OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
      set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  target_link_libraries(${name} PRIVATE velto_pch_usage)
  target_precompile_headers(${name} REUSE_FROM velto_pch_${kind})
endfunction()

# velto_library(<name> [DEPS ...] [SOURCES ...])
# A static library of every .cpp in the calling folder (not below it) unless SOURCES is given.
function(velto_library name)
  cmake_parse_arguments(V "" "" "DEPS;SOURCES" ${ARGN})
  if(NOT V_SOURCES)
    file(GLOB V_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT V_SOURCES)
    # Headers only, or a folder being started: what it uses still reaches its users (and the graph).
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${V_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${V_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VELTO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${V_DEPS})
  velto_use_precompiled_headers(${name} library)
endfunction()

# velto_program(<name> [DEPS ...] [SOURCES ...])
function(velto_program name)
  cmake_parse_arguments(V "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${name} ${V_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VELTO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${V_DEPS})
endfunction()

# velto_test(<name> [DEPS ...])
# One GoogleTest binary of every .cpp in the calling folder; each test is registered with CTest.
# tests/support is linked in for the shared fixtures (temp folders, fake scripts).
function(velto_test name)
  cmake_parse_arguments(V "" "" "DEPS;SOURCES" ${ARGN})
  if(NOT V_SOURCES)
    file(GLOB V_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT V_SOURCES)
    add_custom_target(${name})
    return()
  endif()
  add_executable(${name} ${V_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VELTO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${V_DEPS} velto_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  velto_use_precompiled_headers(${name} test)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
