# Small helpers so that each folder's CMakeLists.txt reads like a line of a table.

set(VELTO_WARNINGS -Wall -Wextra -Wpedantic)
# What each mutex guards is checked by clang (Platform/foundation/ThreadAnnotations.h marks it).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND VELTO_WARNINGS -Wthread-safety)
endif()
if(VELTO_WERROR)
  list(APPEND VELTO_WARNINGS -Werror)
endif()

if(VELTO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(VELTO_FUZZ)
  # The fuzz targets instrument the libraries they read, which the programs link as well.
  add_link_options(-fsanitize=fuzzer-no-link,address,undefined)
endif()

# Precompiled headers: the outside headers that most files include are parsed once per set of flags,
# in a small target of their own, and every library or test binary reuses it. GCC takes a
# precompiled header only where the macros its headers test are as they were when it was made, so
# every user gets the macros that any package found asks for (-D_REENTRANT from Avahi changes what
# asio and simdjson configure), without linking them. -Winvalid-pch (CMake adds it) says when a file
# falls back to parsing the headers itself: slower, never wrong. Off with
# CMAKE_DISABLE_PRECOMPILE_HEADERS=ON, for other compilers, and for the fuzz targets, which
# instrument the libraries they read with flags of their own.
#
# Clang's header is made and taken so that a clone in another folder reuses it from the compiler
# cache: paths are passed where ccache makes them relative (CMake's defaults hide them behind
# -Xclang), the header carries the files it was made from instead of the first clone's paths to them
# (a file that misses the cache still compiles once that clone is gone), and it carries no times. It
# is not named <header>.pch, which clang would otherwise take up unasked while making the next one.
#
# A precompiled header is not free: every file that takes one instantiates again the templates its
# headers' inline functions use (about 1.4 s for asio, nlohmann-json and simdjson together, in a file
# that uses none of them). So there are a few headers of growing weight, and each file takes the
# lightest one that holds every outside library its includes reach (the project's own headers are
# followed by their "..." includes); a file that reaches none of them takes the standard headers only.
set(VELTO_PCH_STANDARD
    <algorithm> <array> <atomic> <chrono> <cstdint> <deque> <filesystem> <functional> <map> <memory>
    <mutex> <optional> <set> <string> <string_view> <thread> <utility> <variant> <vector>)
# Each flavour: its name and the outside libraries it holds, lightest first; the last holds them all.
set(VELTO_PCH_FLAVOURS plain= read=simdjson async=simdjson,asio all=simdjson,asio,nlohmann)
set(velto_pch_header_simdjson <simdjson.h>)
set(velto_pch_header_asio <asio.hpp>)
set(velto_pch_header_nlohmann <nlohmann/json.hpp>)
function(velto_pch_flavour entry name_variable libraries_variable)
  string(REPLACE "=" ";" parts "${entry}=")
  list(GET parts 0 name)
  list(GET parts 1 libraries)
  string(REPLACE "," ";" libraries "${libraries}")
  set(${name_variable} ${name} PARENT_SCOPE)
  set(${libraries_variable} "${libraries}" PARENT_SCOPE)
endfunction()
if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$" AND NOT CMAKE_DISABLE_PRECOMPILE_HEADERS AND NOT VELTO_FUZZ)
  set(made_with "")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(CMAKE_PCH_EXTENSION .clangpch)  # these are read when the build files are written
    set(CMAKE_CXX_COMPILE_OPTIONS_CREATE_PCH -Xclang -emit-pch -include <PCH_HEADER> -x c++-header)
    set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -include-pch <PCH_FILE>)
    set(made_with "SHELL:-Xclang -fno-pch-timestamp" "SHELL:-Xclang -fmodules-embed-all-files")
  endif()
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
  file(CONFIGURE OUTPUT ${pch_dir}/library.cpp CONTENT "// The libraries' precompiled headers are made here.\n")
  file(CONFIGURE OUTPUT ${pch_dir}/test.cpp CONTENT "int main() { return 0; }\n")
  list(GET VELTO_PCH_FLAVOURS -1 heaviest)
  foreach(entry IN LISTS VELTO_PCH_FLAVOURS)
    velto_pch_flavour(${entry} flavour libraries)
    set(headers ${VELTO_PCH_STANDARD})
    foreach(library IN LISTS libraries)
      list(APPEND headers ${velto_pch_header_${library}})
    endforeach()
    # Every batch takes the heaviest header; the lighter ones are then made only for the check that
    # compiles each batched file alone (velto_sources_alone).
    set(aside "")
    if(VELTO_UNITY AND NOT entry STREQUAL heaviest)
      set(aside EXCLUDE_FROM_ALL)
    endif()
    add_library(velto_pch_${flavour}_library STATIC ${aside} ${pch_dir}/library.cpp)
    set(kinds library)
    if(VELTO_TESTS)
      add_executable(velto_pch_${flavour}_test ${aside} ${pch_dir}/test.cpp)
      target_link_libraries(velto_pch_${flavour}_test PRIVATE GTest::gtest)
      list(APPEND kinds test)
    endif()
    foreach(kind IN LISTS kinds)
      set(target velto_pch_${flavour}_${kind})
      target_compile_options(${target} PRIVATE ${VELTO_WARNINGS} ${made_with})
      target_link_libraries(${target} PRIVATE velto_pch_usage velto_asio simdjson::simdjson nlohmann_json::nlohmann_json)
      if(kind STREQUAL "test")
        target_precompile_headers(${target} PRIVATE ${headers} <gtest/gtest.h>)
      else()
        target_precompile_headers(${target} PRIVATE ${headers})
      endif()
    endforeach()
  endforeach()
endif()

# velto_project_headers(<file> <variable>)
# The headers of this tree that <file> reaches through its "..." includes (each by its absolute path,
# looked up beside the file, then from the tree's root). Commented or #if'd includes count too, which
# errs on the heavy side. On the way, each file's own includes of the outside libraries with a
# precompiled flavour are noted for velto_outside_libraries.
function(velto_project_headers file variable)
  get_property(known GLOBAL PROPERTY "velto_headers:${file}" SET)
  if(known)
    get_property(reached GLOBAL PROPERTY "velto_headers:${file}")
    set(${variable} "${reached}" PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY "velto_headers:${file}" "")  # a header that includes itself back
  get_filename_component(folder ${file} DIRECTORY)
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(reached "")
  set(outside "")
  foreach(line IN LISTS includes)
    if(line MATCHES "<simdjson\\.h>")
      list(APPEND outside simdjson)
    elseif(line MATCHES "<nlohmann/json\\.hpp>")
      list(APPEND outside nlohmann)
    elseif(line MATCHES "<asio[/.]")
      list(APPEND outside asio)
    elseif(line MATCHES "\"([^\"]+)\"")
      foreach(base IN ITEMS ${folder} ${CMAKE_SOURCE_DIR})
        if(EXISTS ${base}/${CMAKE_MATCH_1} AND NOT IS_DIRECTORY ${base}/${CMAKE_MATCH_1})
          get_filename_component(header ${base}/${CMAKE_MATCH_1} ABSOLUTE)
          velto_project_headers(${header} inner)
          list(APPEND reached ${header} ${inner})
          break()
        endif()
      endforeach()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES reached)
  set_property(GLOBAL PROPERTY "velto_headers:${file}" "${reached}")
  set_property(GLOBAL PROPERTY "velto_outside:${file}" "${outside}")
  set(${variable} "${reached}" PARENT_SCOPE)
endfunction()

# velto_outside_libraries(<file> <variable>)
# The outside libraries with a precompiled flavour (simdjson, asio, nlohmann) that <file> reaches
# through its includes.
function(velto_outside_libraries file variable)
  velto_project_headers(${file} headers)
  set(reached "")
  foreach(path IN ITEMS ${file} ${headers})
    get_property(outside GLOBAL PROPERTY "velto_outside:${path}")
    list(APPEND reached ${outside})
  endforeach()
  list(REMOVE_DUPLICATES reached)
  set(${variable} "${reached}" PARENT_SCOPE)
endfunction()

# velto_records_read(<file> <variable>)
# The record headers <file> reaches: those that declare a reader over the JSON helpers or a writer of
# ordered JSON (what scripts/rebuild-cost calls a record header).
function(velto_records_read file variable)
  velto_project_headers(${file} headers)
  set(records "")
  foreach(header IN LISTS headers)
    get_property(known GLOBAL PROPERTY "velto_record:${header}" SET)
    if(NOT known)
      set(record OFF)
      if(NOT header MATCHES "/Platform/foundation/Json[^/]*$")
        file(STRINGS ${header} readers REGEX "read\\(const (platform::)?json::(Obj|Val)&|json::Ordered toJson\\(")
        if(readers)
          set(record ON)
        endif()
      endif()
      set_property(GLOBAL PROPERTY "velto_record:${header}" ${record})
    endif()
    get_property(record GLOBAL PROPERTY "velto_record:${header}")
    if(record)
      list(APPEND records ${header})
    endif()
  endforeach()
  set(${variable} "${records}" PARENT_SCOPE)
endfunction()

# velto_own_flags(<source> <variable>)
# Whether <source> is given compile flags of its own, which keep it out of batches and shared headers.
function(velto_own_flags source variable)
  set(own OFF)
  foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
    get_source_file_property(value ${source} ${property})
    if(value)
      set(own ON)
    endif()
  endforeach()
  set(${variable} ${own} PARENT_SCOPE)
endfunction()

# velto_batch_sources(<target>)
# Most of a file's compile time goes to instantiating and instrumenting the same asio, JSON and
# GoogleTest templates that its neighbours instantiate too; a batch of files compiled as one does that
# once. The files of a batch share one translation unit, so two files of a folder can't both give a
# name of their own (in an anonymous namespace too) to different things. The batches are written here
# rather than by CMake's unity builds, which include each file by its absolute path: a clone in another
# folder would then miss the compiler cache for every batch.
#
# A change to a record recompiles every batch with a file that reads it, so files are batched by the
# records they read: each file's key is the list of record headers its includes reach, the most widely
# read first (counted over every batched file of the build, which is why the batches are written at the
# end of the configure run), and a target's files are cut into batches in the order of their keys. Files
# that read no record are batched apart from those that do, so a file added or removed moves only the
# batches after its place on its own side.
function(velto_batch_sources name)
  if(NOT VELTO_UNITY)
    return()
  endif()
  get_target_property(sources ${name} SOURCES)
  get_target_property(folder ${name} SOURCE_DIR)
  set(batched "")
  set(paths "")
  foreach(source IN LISTS sources)
    velto_own_flags(${source} own_flags)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${folder})
    if(NOT own_flags AND source MATCHES "\\.(cpp|cc|cxx)$" AND path MATCHES "^${CMAKE_SOURCE_DIR}/")
      list(APPEND batched ${source})
      list(APPEND paths ${path})
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  set_target_properties(${name} PROPERTIES VELTO_BATCHED "${batched}" VELTO_BATCHED_PATHS "${paths}")
  foreach(path IN LISTS paths)
    velto_records_read(${path} records)
    foreach(record IN LISTS records)
      get_property(readers GLOBAL PROPERTY "velto_readers:${record}")
      if(NOT readers)
        set(readers 0)
        set_property(GLOBAL APPEND PROPERTY velto_records ${record})
      endif()
      math(EXPR readers "${readers} + 1")
      set_property(GLOBAL PROPERTY "velto_readers:${record}" ${readers})
    endforeach()
  endforeach()
  get_property(targets GLOBAL PROPERTY velto_batched_targets)
  if(NOT targets)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL velto_write_batches)
  endif()
  set_property(GLOBAL APPEND PROPERTY velto_batched_targets ${name})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC takes every file of a batch for a header, and a coroutine's frame holding a type from the
    # file's anonymous namespace for a header's type that leaks it.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# velto_write_batches()
# Run once every target is known (see velto_batch_sources).
function(velto_write_batches)
  # Each record's place: most readers first, then by name, as a fixed-width number.
  get_property(records GLOBAL PROPERTY velto_records)
  set(ordered "")
  foreach(record IN LISTS records)
    get_property(readers GLOBAL PROPERTY "velto_readers:${record}")
    math(EXPR unread "1000000 - ${readers}")  # six digits for up to 900,000 readers
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${record})
    list(APPEND ordered "${unread}|${relative}")
  endforeach()
  list(SORT ordered)
  set(place 100000)  # six digits for each of up to 900,000 records
  foreach(entry IN LISTS ordered)
    string(REGEX REPLACE "^[0-9]+\\|" "" relative "${entry}")
    set_property(GLOBAL PROPERTY "velto_place:${CMAKE_SOURCE_DIR}/${relative}" ${place})
    math(EXPR place "${place} + 1")
  endforeach()

  get_property(targets GLOBAL PROPERTY velto_batched_targets)
  foreach(name IN LISTS targets)
    get_target_property(batched ${name} VELTO_BATCHED)
    get_target_property(paths ${name} VELTO_BATCHED_PATHS)
    get_target_property(binary ${name} BINARY_DIR)
    # "<reads a record>|<the places of what it reads>|<file>": sorted, files that read the same
    # records sit side by side.
    set(keyed "")
    foreach(path IN LISTS paths)
      velto_records_read(${path} read)
      set(places "")
      foreach(record IN LISTS read)
        get_property(place GLOBAL PROPERTY "velto_place:${record}")
        list(APPEND places ${place})
      endforeach()
      list(SORT places)
      list(JOIN places "" key)
      set(reads 0)
      if(places)
        set(reads 1)
      endif()
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
      list(APPEND keyed "${reads}|${key}|${relative}")
    endforeach()
    list(SORT keyed)
    set(index 0)
    set(batches "")
    set(content "")
    set(size 0)
    set(last_reads "")
    list(APPEND keyed "end||")  # closes the last batch
    foreach(entry IN LISTS keyed)
      string(REGEX MATCH "^([^|]*)\\|[^|]*\\|(.*)$" parts "${entry}")
      set(reads ${CMAKE_MATCH_1})
      set(relative ${CMAKE_MATCH_2})
      if(size GREATER 0 AND (size EQUAL VELTO_UNITY_BATCH OR NOT reads STREQUAL last_reads))
        set(batch ${binary}/${name}_batch_${index}.cpp)
        file(CONFIGURE OUTPUT ${batch}
             CONTENT "// The files of one batch of ${name}, compiled as one.\n${content}" @ONLY)
        list(APPEND batches ${batch})
        math(EXPR index "${index} + 1")
        set(content "")
        set(size 0)
      endif()
      string(APPEND content "#include \"${relative}\"\n")
      math(EXPR size "${size} + 1")
      set(last_reads ${reads})
    endforeach()
    get_target_property(sources ${name} SOURCES)
    list(REMOVE_ITEM sources ${batched})
    list(APPEND sources ${batches})
    set_target_properties(${name} PROPERTIES SOURCES "${sources}")
    # Every batched file of the target in one unit, syntax only: a name that two files both give their
    # own meaning clashes here whichever batches they land in, so a file added elsewhere can't break
    # two files it never touched. Built by the target velto_batches_whole (scripts/test builds it).
    velto_whole_target(${name} "${keyed}")

    # Each batched file on its own as well, syntax only, as the headers are: a file that lacks an
    # include its batch brings in first would fail once a file added elsewhere moves it to another
    # batch. Built by the target velto_sources_alone, outside the default build (scripts/test builds it).
    get_target_property(kind ${name} VELTO_PCH_KIND)
    set(alone ${name}_sources_alone)
    velto_syntax_check(${alone} velto_sources_alone ${name} ${paths})
    if(kind)
      # Each file takes the precompiled header a build without batches would give it, so it is checked
      # as that build compiles it, without parsing the outside libraries' headers again each time.
      foreach(path IN LISTS paths)
        velto_lightest_pch(${path} flavour)
        velto_take_pch(${flavour} ${kind} take pch)
        set_source_files_properties(${path} TARGET_DIRECTORY ${alone} PROPERTIES COMPILE_OPTIONS "${take}"
          OBJECT_DEPENDS ${pch})
      endforeach()
    endif()
  endforeach()
endfunction()

# velto_syntax_check(<check> <umbrella> <target> <files>...)
# A syntax-only check of <files> compiled as <target> compiles them: its libraries, include folders and
# definitions, and where it takes a precompiled header, the build's own options, which the header was
# made with (the caller gives each file the header it takes).
function(velto_syntax_check check umbrella name)
  get_target_property(libraries ${name} LINK_LIBRARIES)
  get_target_property(kind ${name} VELTO_PCH_KIND)
  velto_syntax_only(${check} ${umbrella} FILES ${ARGN} USES ${libraries})
  target_include_directories(${check} PRIVATE "$<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>")
  target_compile_definitions(${check} PRIVATE "$<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>")
  if(kind)
    get_directory_property(options DIRECTORY ${CMAKE_SOURCE_DIR} COMPILE_OPTIONS)
    target_compile_options(${check} PRIVATE ${options})
    target_link_libraries(${check} PRIVATE velto_pch_usage)
    if(kind STREQUAL "test")
      set_target_properties(${check} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      target_compile_options(${check} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
    endif()
  endif()
endfunction()

# velto_whole_target(<target> <keyed files>)
# One translation unit of all of <target>'s batched files, in their batch order, compiled syntax only
# with the header every batch takes, as the batches are.
function(velto_whole_target name keyed)
  get_target_property(binary ${name} BINARY_DIR)
  get_target_property(kind ${name} VELTO_PCH_KIND)
  set(content "")
  foreach(entry IN LISTS keyed)
    string(REGEX MATCH "^[^|]*\\|[^|]*\\|(.+)$" parts "${entry}")
    if(parts)
      string(APPEND content "#include \"${CMAKE_MATCH_1}\"\n")
    endif()
  endforeach()
  set(whole ${binary}/${name}_whole.cpp)
  file(CONFIGURE OUTPUT ${whole}
       CONTENT "// Every batched file of ${name} in one unit, for velto_batches_whole.\n${content}" @ONLY)
  set(target ${name}_whole)
  velto_syntax_check(${target} velto_batches_whole ${name} ${whole})
  if(kind)
    list(GET VELTO_PCH_FLAVOURS -1 heaviest)
    velto_pch_flavour(${heaviest} flavour libraries)
    velto_take_pch(${flavour} ${kind} take pch)
    set_source_files_properties(${whole} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${take}"
      OBJECT_DEPENDS ${pch})
  endif()
endfunction()

# velto_lightest_pch(<file> <variable>)
# The lightest precompiled flavour that holds every outside library <file>'s includes reach.
function(velto_lightest_pch file variable)
  velto_outside_libraries(${file} reached)
  foreach(entry IN LISTS VELTO_PCH_FLAVOURS)
    velto_pch_flavour(${entry} flavour libraries)
    set(missing ${reached})
    if(libraries)
      list(REMOVE_ITEM missing ${libraries})
    endif()
    if(NOT missing)
      break()
    endif()
  endforeach()
  set(${variable} ${flavour} PARENT_SCOPE)
endfunction()

# velto_take_pch(<flavour> library|test <options variable> <file variable>)
# The options that make a file take that flavour's header (where CMake writes it for its target), as
# CMake would pass them, and the precompiled file they read.
function(velto_take_pch flavour kind options_variable file_variable)
  set(header ${CMAKE_BINARY_DIR}/CMakeFiles/velto_pch_${flavour}_${kind}.dir/cmake_pch.hxx)
  string(REPLACE "<PCH_HEADER>" "${header}" take "${CMAKE_CXX_COMPILE_OPTIONS_USE_PCH}")
  string(REPLACE "<PCH_FILE>" "${header}${CMAKE_PCH_EXTENSION}" take "${take}")
  set(${options_variable} "${CMAKE_CXX_COMPILE_OPTIONS_INVALID_PCH};${take}" PARENT_SCOPE)
  set(${file_variable} ${header}${CMAKE_PCH_EXTENSION} PARENT_SCOPE)
endfunction()

# velto_use_precompiled_headers(<target> library|test)
# Other languages' files, and files given flags of their own, parse their headers themselves. In a
# unity build every batch takes the heaviest header: a file with a header of its own would leave its batch.
function(velto_use_precompiled_headers name kind)
  if(NOT VELTO_PCH)
    return()
  endif()
  get_target_property(sources ${name} SOURCES)
  get_target_property(folder ${name} SOURCE_DIR)
  set_target_properties(${name} PROPERTIES VELTO_PCH_KIND ${kind})
  list(GET VELTO_PCH_FLAVOURS -1 heaviest)
  velto_pch_flavour(${heaviest} heaviest libraries)
  foreach(source IN LISTS sources)
    velto_own_flags(${source} own_flags)
    if(own_flags OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
      set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      continue()
    endif()
    if(VELTO_UNITY)
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${folder})
    velto_lightest_pch(${path} flavour)
    if(NOT flavour STREQUAL heaviest)
      # Not the heaviest: the file names its lighter header itself.
      velto_take_pch(${flavour} ${kind} take pch)
      set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON
        COMPILE_OPTIONS "${take}" OBJECT_DEPENDS ${pch})
    endif()
  endforeach()
  target_link_libraries(${name} PRIVATE velto_pch_usage)
  target_precompile_headers(${name} REUSE_FROM velto_pch_${heaviest}_${kind})
endfunction()

# velto_headers_alone(<target> [FOLDER folder] [USES ...])
# Every header of the folder compiled on its own, so that an include a header lacks shows even where
# the batches or the precompiled headers bring it in first. A header's file takes what the target's
# users take (its include folders and definitions), or USES' where the target is a program; syntax
# only, without sanitizers or precompiled headers, through the compiler cache. Built by the target
# velto_headers_alone, outside the default build (scripts/test builds it).
function(velto_headers_alone name)
  cmake_parse_arguments(V "" "FOLDER" "USES" ${ARGN})
  if(NOT V_FOLDER)
    set(V_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB headers CONFIGURE_DEPENDS ${V_FOLDER}/*.h)
  if(NOT headers)
    return()
  endif()
  set(files "")
  foreach(header IN LISTS headers)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${header})
    string(MAKE_C_IDENTIFIER ${relative} stem)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/alone/${stem}.cpp)
    file(CONFIGURE OUTPUT ${file} CONTENT "#include \"${relative}\"\n" @ONLY)
    list(APPEND files ${file})
  endforeach()
  if(NOT V_USES)
    set(V_USES ${name})
  endif()
  velto_syntax_only(${name}_alone velto_headers_alone FILES ${files} USES ${V_USES})
endfunction()

# velto_syntax_only(<name> <umbrella> FILES ... [USES ...])
# An object library that only checks the syntax of FILES, taking what USES give their users, built by
# the target <umbrella> outside the default build. Not the folder's options: those carry the
# sanitizers, which a syntax check has no use for; no precompiled header, which would hide a missing
# include.
function(velto_syntax_only name umbrella)
  cmake_parse_arguments(V "" "" "FILES;USES" ${ARGN})
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${V_FILES})
  set_target_properties(${name} PROPERTIES COMPILE_OPTIONS "" DISABLE_PRECOMPILE_HEADERS ON)
  target_compile_options(${name} PRIVATE ${VELTO_WARNINGS} -fsyntax-only)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  if(V_USES)
    target_link_libraries(${name} PRIVATE ${V_USES})
  endif()
  if(NOT TARGET ${umbrella})
    add_custom_target(${umbrella})
  endif()
  add_dependencies(${umbrella} ${name})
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
    velto_headers_alone(${name})
    return()
  endif()
  add_library(${name} STATIC ${V_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VELTO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${V_DEPS})
  velto_batch_sources(${name})
  velto_use_precompiled_headers(${name} library)
  velto_headers_alone(${name})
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
  target_link_libraries(${name} PRIVATE ${V_DEPS} velto_test_support GTest::gtest GTest::gmock)
  velto_batch_sources(${name})
  velto_use_precompiled_headers(${name} test)
  velto_headers_alone(${name} USES ${V_DEPS} velto_test_support GTest::gtest GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
