# Third-party libraries, from Debian's packages natively and from the
# cross-built cache (scripts/setup) in the Windows build.
add_library(skt_deps INTERFACE)

if(WIN32)
  if(NOT DEFINED SKT_DEPS_PREFIX)
    if(DEFINED ENV{SKYTENDER_DEPS})
      set(SKT_DEPS_PREFIX "$ENV{SKYTENDER_DEPS}/prefix")
    else()
      set(SKT_DEPS_PREFIX "$ENV{HOME}/.cache/skytender-deps/prefix")
    endif()
  endif()
  if(NOT EXISTS "${SKT_DEPS_PREFIX}/include/fmt")
    message(FATAL_ERROR "Windows dependencies missing in ${SKT_DEPS_PREFIX}: run scripts/setup")
  endif()
  list(APPEND CMAKE_FIND_ROOT_PATH "${SKT_DEPS_PREFIX}")
  list(APPEND CMAKE_PREFIX_PATH "${SKT_DEPS_PREFIX}")
  find_package(pugixml CONFIG REQUIRED)
  # libzip's package names ZLIB::ZLIB; Debian's mingw zlib provides the library.
  set(ZLIB_LIBRARY /usr/x86_64-w64-mingw32/lib/libz.a)
  set(ZLIB_INCLUDE_DIR /usr/x86_64-w64-mingw32/include)
  find_package(ZLIB REQUIRED)
  find_package(libzip CONFIG REQUIRED)
  find_package(CURL CONFIG REQUIRED)
  find_package(GTest CONFIG REQUIRED)
  target_include_directories(skt_deps SYSTEM INTERFACE "${SKT_DEPS_PREFIX}/include")
  target_compile_definitions(skt_deps INTERFACE FMT_HEADER_ONLY UNICODE _UNICODE
    WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 CURL_STATICLIB)
  target_link_libraries(skt_deps INTERFACE pugixml::pugixml libzip::zip CURL::libcurl
    ZLIB::ZLIB ws2_32 crypt32 bcrypt secur32 wldap32 advapi32
    normaliz shell32 ole32 user32 gdi32 winmm)
else()
  find_package(pugixml REQUIRED)
  find_package(nlohmann_json REQUIRED)
  find_package(CURL REQUIRED)
  # Debian's libzip CMake package names tools that are packaged apart; pkg-config
  # describes the library alone.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
  find_package(fmt REQUIRED)
  find_package(Microsoft.GSL REQUIRED)
  find_package(GTest REQUIRED)
  find_package(Threads REQUIRED)
  # SHA-256 of downloads natively (the Windows build uses BCrypt).
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  target_link_libraries(skt_deps INTERFACE pugixml::pugixml nlohmann_json::nlohmann_json
    CURL::libcurl PkgConfig::LIBZIP fmt::fmt-header-only Microsoft.GSL::GSL Threads::Threads OpenSSL::Crypto)
endif()

set(SKT_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wno-missing-field-initializers)
add_library(skt_options INTERFACE)
target_compile_options(skt_options INTERFACE ${SKT_WARNINGS})
target_include_directories(skt_options INTERFACE "${PROJECT_SOURCE_DIR}")
if(SKT_SANITIZE)
  target_compile_options(skt_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(skt_options INTERFACE -fsanitize=address,undefined)
endif()
if(SKT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SKT_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  target_compile_options(skt_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(skt_options INTERFACE -fsanitize=address,undefined)
endif()
target_link_libraries(skt_deps INTERFACE skt_options)
