# Build time on a small machine: the lld linker, less debug information where
# only a stack trace needs it, and precompiled headers shared between targets.
# None of it changes the code the compiler generates for what ships.

# lld links the many test programs, each with debug information, several
# times faster than the default linker.
option(CORVANE_LLD "Link native targets with lld when it is there" ON)
if(CORVANE_LLD AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld CORVANE_HAVE_LLD)
  if(CORVANE_HAVE_LLD)
    # The same 20-byte build ID as the default linker gives (lld's own is 8).
    add_link_options(-fuse-ld=lld LINKER:--build-id=sha1)
  endif()
endif()

# Under the sanitizers a finding's stack trace needs file, line and function,
# which line tables give (inlined frames included); the full debug information
# makes every object several times larger.
if(CORVANE_SANITIZE)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options($<$<CONFIG:RelWithDebInfo>:-gline-tables-only>)
  else()
    add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
  endif()
endif()

# corvane_test_code(<target>): a test's or benchmark's own code needs line
# tables for a stack trace, not the full debug information; the code under
# test is in the libraries, built as it ships.
function(corvane_test_code target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$" AND NOT CORVANE_SANITIZE)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
  endif()
endfunction()

# ---- precompiled headers ------------------------------------------------------
# Most of a Qt source's compile time is spent reading Qt's headers. Targets
# whose compiles see the same flags share one precompiled header: the first
# target of such a group (the one with the most sources) makes it and the
# others reuse it (PRECOMPILE_HEADERS_REUSE_FROM). Two targets are in one group
# when they reach the same imported libraries, have the same flags of their
# own and, for Qt Test (whose macros name the target's folders), the same
# folder. corvane_precompile_headers() runs once, after every target exists.
option(CORVANE_PCH "Precompile the Qt headers" ON)

# What each group precompiles, by the libraries it reaches: the headers most
# sources of the project include, and what they bring with them.
set(CORVANE_PCH_Qt6::Core
  <QObject> <QString> <QStringList> <QList> <QHash> <QMap> <QSet> <QVariant> <QByteArray>
  <QDir> <QFile> <QFileInfo> <QUrl> <QTimer> <QPointer> <QRegularExpression>
  <QLoggingCategory> <QCoreApplication> <QDateTime> <QLocale> <QStandardPaths>
  <memory> <functional> <algorithm> <optional> <vector>)
set(CORVANE_PCH_Qt6::Gui <QGuiApplication> <QImage> <QPixmap> <QPainter> <QScreen>)
set(CORVANE_PCH_Qt6::Widgets <QApplication> <QWidget> <QDialog> <QLabel> <QPushButton> <QMenu>
  <QLineEdit> <QMessageBox>)
set(CORVANE_PCH_Qt6::WebEngineWidgets <QWebEngineView> <QWebEnginePage> <QWebEngineProfile>)
set(CORVANE_PCH_Qt6::Test <QTest> <QSignalSpy> <QTemporaryDir>)
set(CORVANE_PCH_GTest::gtest <gtest/gtest.h>)
set(CORVANE_PCH_GTest::gmock <gmock/gmock.h>)
set(CORVANE_PCH_LIBRARIES Qt6::Core Qt6::Gui Qt6::Widgets Qt6::WebEngineWidgets Qt6::Test
  GTest::gtest GTest::gmock)
# A group makes its header only when this many sources use it: making one
# costs about as much as reading the headers for two or three sources.
set(CORVANE_PCH_MIN_SOURCES 5)

# What a target's compiles take from the libraries it reaches through its link
# interface: the flags they pass on (<out>) and their names (<out>_names).
# Private dependencies of a static library reach its users only for linking
# ($<LINK_ONLY:...>), and Qt's resource objects ($<TARGET_OBJECTS:...>) only
# the link; other generator expressions are kept whole.
function(_corvane_reach target out)
  set(seen "")
  set(todo ${target})
  set(key "")
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(NOT TARGET ${t})
      list(APPEND key "${t}")
      continue()
    endif()
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      list(APPEND todo ${aliased})
      continue()
    endif()
    foreach(property INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS
                     INTERFACE_COMPILE_FEATURES INTERFACE_POSITION_INDEPENDENT_CODE)
      get_target_property(value ${t} ${property})
      if(value)
        list(APPEND key "${property}:${value}")
      endif()
    endforeach()
    if(t STREQUAL target)
      get_target_property(libs ${t} LINK_LIBRARIES)
    else()
      get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
    endif()
    foreach(lib IN LISTS libs)
      if(lib MATCHES "^\\$<LINK_ONLY:" OR lib MATCHES "TARGET_OBJECTS")
        continue()
      elseif(lib MATCHES "^\\$<")
        list(APPEND key "${lib}")
      elseif(lib)
        list(APPEND todo ${lib})
      endif()
    endforeach()
  endwhile()
  list(SORT key)
  list(REMOVE_DUPLICATES key)
  set(${out} "${key}" PARENT_SCOPE)
  set(${out}_names "${seen}" PARENT_SCOPE)
endfunction()

function(_corvane_targets_in dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _corvane_targets_in(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(corvane_precompile_headers)
  if(NOT CORVANE_PCH)
    return()
  endif()
  _corvane_targets_in(${CMAKE_SOURCE_DIR} targets)
  set(groups "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(own_pch ${target} PRECOMPILE_HEADERS)
    get_target_property(reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(own_pch OR reuse)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    list(LENGTH sources count)
    if(count EQUAL 0)
      continue()
    endif()
    _corvane_reach(${target} reached)
    set(headers "")
    foreach(lib IN LISTS CORVANE_PCH_LIBRARIES)
      if(lib IN_LIST reached_names)
        list(APPEND headers ${CORVANE_PCH_${lib}})
      endif()
    endforeach()
    if(NOT headers)
      continue()
    endif()
    # A target's own flags. Executables are position-independent
    # executables, libraries position-independent code. Definitions that Qt's
    # or the system's headers may test (QT_*, _*, NDEBUG) are in the key; the
    # project's own (a test's data folder, a program's path) are not, but the
    # target that makes the header must have none, so the header holds none.
    if(type STREQUAL "EXECUTABLE")
      set(key "EXECUTABLE")
    else()
      set(key "LIBRARY")
    endif()
    foreach(property COMPILE_OPTIONS COMPILE_FLAGS CXX_VISIBILITY_PRESET
                     VISIBILITY_INLINES_HIDDEN POSITION_INDEPENDENT_CODE CXX_STANDARD)
      get_target_property(value ${target} ${property})
      if(value)
        list(APPEND key "${property}=${value}")
      endif()
    endforeach()
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    set(own_definitions "")
    foreach(definition IN LISTS definitions)
      if(definition MATCHES "^(QT_|Q_|_|NDEBUG)" OR definition MATCHES "^\\$<")
        list(APPEND key "D:${definition}")
      elseif(definition)
        list(APPEND own_definitions "${definition}")
      endif()
    endforeach()
    if("Qt6::Test" IN_LIST reached_names)
      get_target_property(dir ${target} BINARY_DIR)
      list(APPEND key "${dir}")
    endif()
    list(APPEND key ${reached})
    string(MD5 id "${key}")
    message(DEBUG "pch key ${target}: ${key}")
    if(NOT id IN_LIST groups)
      list(APPEND groups ${id})
      set(members_${id} "")
      set(sources_${id} 0)
      set(owner_${id} "")
      set(owner_count_${id} 0)
      set(headers_${id} "${headers}")
    endif()
    list(APPEND members_${id} ${target})
    get_target_property(on_demand ${target} EXCLUDE_FROM_ALL)
    if(on_demand)
      set(count 0)
    endif()
    math(EXPR sources_${id} "${sources_${id}} + ${count}")
    set(reaches_${target} "${reached_names}")
    set(count_${target} ${count})
    set(own_definitions_${target} "${own_definitions}")
  endforeach()

  # The target that makes a group's header: one with no definitions of its own
  # that links no other member (the others wait for it), the largest of those.
  foreach(id IN LISTS groups)
    foreach(candidate IN LISTS members_${id})
      if(own_definitions_${candidate} OR NOT count_${candidate} GREATER owner_count_${id})
        continue()
      endif()
      set(links_member FALSE)
      foreach(member IN LISTS members_${id})
        if(NOT member STREQUAL candidate AND member IN_LIST reaches_${candidate})
          set(links_member TRUE)
        endif()
      endforeach()
      if(NOT links_member)
        set(owner_${id} ${candidate})
        set(owner_count_${id} ${count_${candidate}})
      endif()
    endforeach()
  endforeach()

  foreach(id IN LISTS groups)
    if(sources_${id} LESS CORVANE_PCH_MIN_SOURCES OR NOT owner_${id})
      continue()
    endif()
    set(owner ${owner_${id}})
    target_precompile_headers(${owner} PRIVATE ${headers_${id}})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # A header that cannot be used is a warning, not a silent slow compile.
      target_compile_options(${owner} PRIVATE -Winvalid-pch)
    endif()
    foreach(member IN LISTS members_${id})
      if(NOT member STREQUAL owner)
        set_target_properties(${member} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${owner})
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
          target_compile_options(${member} PRIVATE -Winvalid-pch)
        endif()
      endif()
    endforeach()
    message(VERBOSE "precompiled headers: ${owner} for ${members_${id}}")
  endforeach()
endfunction()

# ccache can serve compiles that use a precompiled header only with these
# sloppinesses (and, for clang, without the header's time stamp).
if(CORVANE_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${CMAKE_CXX_COMPILER_LAUNCHER})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-Xclang -fno-pch-timestamp)
  endif()
endif()
