# Toolchain: Windows i686 (32-bit) with mingw-w64 (the -posix compilers).
# Programs built with it compile and link here but are not run: this
# machine's Wine runs only 64-bit programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
