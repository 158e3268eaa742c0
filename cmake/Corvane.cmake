# Build conventions shared by every target of the project.

# Hardening: the flags dpkg-buildflags gives a Debian package with every
# hardening feature on (fortified functions, strong stack protector, format
# checks, read-only relocations bound at start), for every native target, so
# the tests run the code as it ships. Included from the top level before any
# target, so the mingw-w64 cross build (its own CMake run with its own
# toolchain, reached through ExternalProject) never sees them. Not under the
# sanitizers or libFuzzer, which bring their own checks and replace the
# functions fortification wraps.
option(CORVANE_HARDENING "Build native code with Debian's hardening flags" ON)
if(CORVANE_HARDENING AND NOT CORVANE_SANITIZE AND NOT CORVANE_FUZZ
   AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security
    # glibc fortifies only optimised code and warns without optimisation.
    "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
# As dpkg-buildflags' reproducible feature: no source or build folder's path
# in the objects, so the same source gives the same programs (their build IDs
# included) wherever it is built.
if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$" AND NOT CMAKE_CROSSCOMPILING)
  add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
endif()

include(BuildSpeed)

function(corvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
endfunction()

# Environment for tests of the windowed programs: no display needed, the
# web engine's sandbox off (tests may run as root), and per-test user folders so
# no test sees the developer's own settings.
set(CORVANE_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
file(MAKE_DIRECTORY ${CORVANE_TEST_HOME}/runtime)
file(CHMOD ${CORVANE_TEST_HOME}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# Every test carries one label that names its tier, so one tier runs alone
# (`ctest -L unit`):
#   unit     no window, no web engine, no program of ours started: seconds
#   gui      windows on the offscreen platform
#   engine   starts Qt WebEngine
#   process  runs a shipped program
#   wine     the Windows installer under Wine
#   package  builds and installs the Debian package
# scripts/test.sh refuses to run when a test has none.

# corvane_add_qt_test(<name> SOURCES ... [LIBS ...] [LABEL <tier>]); the tier
# is gui unless given (corvane_engine_tests makes it engine).
function(corvane_add_qt_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL gui)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  corvane_warnings(${name})
  corvane_test_code(${name})
  add_test(NAME ${name} COMMAND ${name})
  set(home ${CORVANE_TEST_HOME}/${name})
  set_tests_properties(${name} PROPERTIES
    LABELS ${ARG_LABEL}
    TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu;QT_QUICK_BACKEND=software;XDG_RUNTIME_DIR=${CORVANE_TEST_HOME}/runtime;XDG_CONFIG_HOME=${home}/config;XDG_CACHE_HOME=${home}/cache;XDG_DATA_HOME=${home}/data;HOME=${home}")
endfunction()

# corvane_engine_tests(<test>...): tests that start Qt WebEngine. Under the
# sanitizers the engine's own library (not instrumented, not ours) frees
# objects with a mismatched delete when a page is destroyed and keeps
# allocations alive at exit, so these tests run with ASan's
# new_delete_type_mismatch and leak checks off; every other check stays on.
# ASAN_EXTRA adds options for one group of tests.
# Their tier becomes engine where it was the default, gui.
function(corvane_engine_tests)
  cmake_parse_arguments(ARG "" "ASAN_EXTRA" "" ${ARGN})
  foreach(test IN LISTS ARG_UNPARSED_ARGUMENTS)
    get_test_property(${test} LABELS labels)
    if(NOT labels OR labels STREQUAL "gui")
      set_tests_properties(${test} PROPERTIES LABELS engine)
    endif()
  endforeach()
  if(CORVANE_SANITIZE)
    set(options new_delete_type_mismatch=0:detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1)
    if(ARG_ASAN_EXTRA)
      string(APPEND options ":${ARG_ASAN_EXTRA}")
    endif()
    foreach(test IN LISTS ARG_UNPARSED_ARGUMENTS)
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=${options}")
    endforeach()
  endif()
endfunction()
