# Only clang 16 and later build this code. GCC 12 stops late in the build (VeltoKit/hub/PictureCalls.cpp:
# "array used as initializer") and destroys some temporaries twice in a statement that awaits a coroutine,
# so a build that got through would still be wrong; no GCC is tried, and a clang before 16 is refused
# likewise. The configure step says so at once, rather than after minutes of compiling.
set(velto_compiler "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} (${CMAKE_CXX_COMPILER})")
set(velto_compiler_refused "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(velto_compiler_refused "GCC fails to compile this code and miscompiles some of its coroutine statements")
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 16)
  set(velto_compiler_refused "clang before 16 is not what this code is built and tested with")
endif()
if(velto_compiler_refused)
  message(FATAL_ERROR
    "Velto Connect builds with clang 16, and this build folder was set up with ${velto_compiler}: "
    "${velto_compiler_refused}.\n"
    "Use `cmake --preset dev` or `cmake --preset release` (they pick clang-16), or pass "
    "-DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 when configuring a new build folder. "
    "scripts/install-deps installs clang 16.")
endif()
