# Every outside library, found once; targets link the imported names below.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(simdjson REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(pugixml REQUIRED)

# Standalone Asio is header-only.
add_library(velto_asio INTERFACE)
# One allocation road for every file: otherwise asio picks aligned_alloc or operator new by whether a
# standard header came first, and a block freed in another file is freed the other way.
target_compile_definitions(velto_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED ASIO_DISABLE_STD_ALIGNED_ALLOC)
target_link_libraries(velto_asio INTERFACE Threads::Threads)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Under clang, asio looks for coroutines only in <experimental/coroutine>, which the system's
  # standard library doesn't have; this clang has the standard ones, which the whole tree uses.
  target_compile_definitions(velto_asio INTERFACE ASIO_HAS_CO_AWAIT=1)
endif()

pkg_check_modules(AVAHI REQUIRED IMPORTED_TARGET avahi-client)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
# sd-bus: the tray item on the session bus.
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
# Services the first window doesn't use: the programs open these libraries on first use
# (Platform/foundation/LazyLibrary.h), so the code takes their headers and links nothing.
foreach(lazy AVAHI QRENCODE LIBARCHIVE)
  add_library(velto_lazy_${lazy} INTERFACE)
  target_include_directories(velto_lazy_${lazy} SYSTEM INTERFACE ${${lazy}_INCLUDE_DIRS})
endforeach()
add_library(velto_lazy_OPENSSL INTERFACE)
target_include_directories(velto_lazy_OPENSSL SYSTEM INTERFACE ${OPENSSL_INCLUDE_DIR})
# The view layer: Cairo paints (into images, or onto X windows), Pango lays out text, GLFW gives windows
# and input without any GL context.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-xlib)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
find_package(glfw3 QUIET)

if(VELTO_TESTS)
  find_package(GTest REQUIRED)
  # The tests' own notification service.
  pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
endif()
if(VELTO_TESTS OR VELTO_BENCH)
  # The loopback hub of the tests and of the records benchmark.
  pkg_check_modules(HTTPLIB IMPORTED_TARGET cpp-httplib)
endif()
if(VELTO_BENCH)
  find_package(benchmark REQUIRED)
  pkg_check_modules(VTERM IMPORTED_TARGET vterm)
endif()
