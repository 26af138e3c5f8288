# Helpers shared by every CMakeLists of the project.

# orn_add_executable(<name> <sources>...)
# An executable of the project: output in bin/, carrying the version block
# (when the settings unit has defined it) so that it can report its version.
function(orn_add_executable name)
  add_executable(${name} ${ARGN})
  if(TARGET orn_version_block)
    target_link_libraries(${name} PRIVATE orn_version_block)
  endif()
endfunction()

# orn_add_gtest(<name> SOURCES <files>... [LIBS <targets>...] [QT | OWN_MAIN]
#               [DISCOVER_POST_BUILD] [PROPERTIES <test properties>...])
# One GoogleTest program. QT links the shared test main that creates a
# QApplication on the offscreen platform (unless QT_QPA_PLATFORM says otherwise)
# with a private settings folder; OWN_MAIN says that SOURCES bring their own
# main (an application object on screens of known sizes, say); otherwise
# GTest's own main is used. Tests are discovered before they run, or once
# built with DISCOVER_POST_BUILD (where CTest must see PROPERTIES such as
# fixtures before it schedules anything). Tests find the built programs
# through ORN_BIN_DIR.
function(orn_add_gtest name)
  cmake_parse_arguments(ARG "QT;OWN_MAIN;DISCOVER_POST_BUILD" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  orn_add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} orn_testutils GTest::gtest GTest::gmock)
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE orn_testmain_qt)
  elseif(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  set(mode PRE_TEST)
  if(ARG_DISCOVER_POST_BUILD)
    set(mode POST_BUILD)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE ${mode}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ORN_BIN_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}" ${ARG_PROPERTIES})
endfunction()
