# Small helpers so that each folder's CMakeLists.txt reads like a line of a table.

set(VELTO_WARNINGS -Wall -Wextra -Wpedantic)
if(VELTO_WERROR)
  list(APPEND VELTO_WARNINGS -Werror)
endif()

if(VELTO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# velto_library(<name> [DEPS ...] [SOURCES ...])
# A static library of every .cpp in the calling folder (not below it) unless SOURCES is given.
function(velto_library name)
  cmake_parse_arguments(V "" "" "DEPS;SOURCES" ${ARGN})
  if(NOT V_SOURCES)
    file(GLOB V_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT V_SOURCES)
    # A folder being started: an empty stand-in keeps the rest of the tree configurable.
    add_library(${name} INTERFACE)
    return()
  endif()
  add_library(${name} STATIC ${V_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VELTO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${V_DEPS})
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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "VELTO_SOURCE_DIR=${CMAKE_SOURCE_DIR};VELTO_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()
