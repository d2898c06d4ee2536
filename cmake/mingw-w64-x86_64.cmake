# Cross build for 64-bit Windows with mingw-w64 (posix threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# nlohmann-json is header-only and platform-neutral, but its Debian package installs under
# /usr, outside the cross root, and /usr/include must never be on a cross compiler's include
# path (its C library headers would shadow mingw's). A package directory in the build tree
# provides the usual imported target over an include directory that holds nothing but the
# nlohmann headers.
set(_kabuk_json_root /usr/include/nlohmann)
set(_kabuk_json_package /usr/share/cmake/nlohmann_json)
if(CMAKE_BINARY_DIR AND EXISTS ${_kabuk_json_root} AND NOT DEFINED CACHE{nlohmann_json_DIR})
  set(_dir ${CMAKE_BINARY_DIR}/cross-packages/nlohmann_json)
  file(MAKE_DIRECTORY ${_dir}/include)
  if(NOT EXISTS ${_dir}/include/nlohmann)
    file(CREATE_LINK ${_kabuk_json_root} ${_dir}/include/nlohmann SYMBOLIC)
  endif()
  file(WRITE ${_dir}/nlohmann_jsonConfigVersion.cmake
       "include(${_kabuk_json_package}/nlohmann_jsonConfigVersion.cmake)\n")
  file(WRITE ${_dir}/nlohmann_jsonConfig.cmake
       "if(NOT TARGET nlohmann_json::nlohmann_json)\n"
       "  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\n"
       "  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES\n"
       "    INTERFACE_INCLUDE_DIRECTORIES ${_dir}/include)\n"
       "endif()\n")
  set(nlohmann_json_DIR ${_dir} CACHE PATH "nlohmann-json for the cross build")
endif()
