# Toolchain: Windows x86_64 with mingw-w64 (the -posix compilers, which have
# std::mutex and friends). Used by installer/win through ExternalProject.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# Only 64-bit Windows programs run under this machine's Wine: let add_test and
# CMake's try_run start them there.
find_program(MINGW_WINE_PROGRAM NAMES wine wine64)
if(MINGW_WINE_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MINGW_WINE_PROGRAM})
endif()
