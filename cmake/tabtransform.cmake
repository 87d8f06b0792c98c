# The building blocks every folder of the project uses: a library that shows only its own
# headers, and tests that always carry a label.

include_guard(GLOBAL)

# tabtransform_library(NAME <target> DIR <folder> SOURCES <file>... [DEPENDS <target>...])
#
# A static library from the sources of the calling folder. Its users include its headers as
# "<folder>/name.h" and see nothing else of the source tree: the include path handed on is a
# folder of the build tree that holds a single link, <folder> -> the calling source folder. A
# library therefore reaches only the headers of itself and of what it DEPENDS on (linked
# PUBLIC, so users of the library see those too), and an include of a library it does not
# depend on fails to compile instead of working by accident.
#   tabtransform_library(NAME tt_core DIR core SOURCES numeric_text.cpp transform.cpp)
#   tabtransform_library(NAME tt_formats DIR formats SOURCES tab_line.cpp
#                        DEPENDS tt_core)
function(tabtransform_library)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;DIR" "SOURCES;DEPENDS")
  if(NOT arg_NAME OR NOT arg_DIR OR NOT arg_SOURCES OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tabtransform_library(NAME <target> DIR <folder> SOURCES <file>... "
                        "[DEPENDS <target>...]), not: ${ARGV}")
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${arg_NAME})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${arg_DIR} SYMBOLIC)
  add_library(${arg_NAME} STATIC ${arg_SOURCES})
  target_include_directories(${arg_NAME} PUBLIC ${root})
  if(arg_DEPENDS)
    target_link_libraries(${arg_NAME} PUBLIC ${arg_DEPENDS})
  endif()
endfunction()

# tabtransform_check_includes(<library> [SEES <header>...] HIDES <header>...)
#
# A test (label quick) that compiles an include of each header with the include path <library>
# compiles with: each SEES header must be found, each HIDES header (which must exist in the
# source tree) must not. It proves that the build, not only care, keeps a library away from the
# headers of the libraries above it.
#   tabtransform_check_includes(tt_core SEES core/numeric_text.h HIDES formats/tab_line.h)
function(tabtransform_check_includes library)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SEES;HIDES")
  if(NOT arg_HIDES OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tabtransform_check_includes(<library> [SEES <header>...] "
                        "HIDES <header>...), not: ${ARGV}")
  endif()
  list(JOIN arg_SEES "|" sees)
  list(JOIN arg_HIDES "|" hides)
  add_test(NAME Includes.${library}
           COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER}
                   "-DINCLUDES=$<JOIN:$<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>,|>"
                   -DSOURCE_DIR=${PROJECT_SOURCE_DIR} "-DSEES=${sees}" "-DHIDES=${hides}"
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/includes/${library}
                   -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_includes.cmake)
  set_tests_properties(Includes.${library} PROPERTIES LABELS quick)
endfunction()

# tabtransform_add_gtest(<target> LABELS <label>... [FILTER <gtest filter>]
#                        [PROPERTIES <test property> <value>...])
#
# Makes every test of a GoogleTest program a ctest test of its own (gtest_discover_tests),
# labelled so that `ctest -L <label>` picks it. FILTER takes only the tests the filter names, so
# that one program can give tests of different speed different labels by calling this once per
# group. PROPERTIES are set on each test; a value may be a list ("A=1;B=2").
#   tabtransform_add_gtest(cli_tests LABELS quick)
#   tabtransform_add_gtest(fault_tests LABELS crash FILTER "Crash.*")
#   tabtransform_add_gtest(gui_tests LABELS quick gui PROPERTIES ENVIRONMENT "LC_ALL=C;LANG=C")
#
# The properties are set by a script of their own that ctest reads after the discovered tests:
# gtest_discover_tests would split every list value into separate arguments.
function(tabtransform_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FILTER" "LABELS;PROPERTIES")
  list(LENGTH arg_PROPERTIES property_items)
  math(EXPR odd "${property_items} % 2")
  if(NOT arg_LABELS OR odd OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tabtransform_add_gtest(${target} LABELS <label>... [FILTER <filter>] "
                        "[PROPERTIES <name> <value>...]), not: ${ARGV}")
  endif()
  # Each call names its own list of tests, so that two groups of one program stay apart.
  get_property(calls DIRECTORY PROPERTY tabtransform_gtest_calls)
  if(NOT calls)
    set(calls 0)
  endif()
  math(EXPR calls "${calls} + 1")
  set_property(DIRECTORY PROPERTY tabtransform_gtest_calls ${calls})
  set(tests ${target}_tests_${calls})

  set(filter)
  if(arg_FILTER)
    set(filter TEST_FILTER "${arg_FILTER}")
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 ${filter} TEST_LIST ${tests})

  set(properties "LABELS [==[${arg_LABELS}]==]")
  set(is_name TRUE)
  foreach(item IN LISTS arg_PROPERTIES)
    if(is_name)
      string(APPEND properties " ${item}")
      set(is_name FALSE)
    else()
      string(APPEND properties " [==[${item}]==]")
      set(is_name TRUE)
    endif()
  endforeach()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${tests}_properties.cmake)
  file(WRITE ${script}
       "if(${tests})\n  set_tests_properties(\${${tests}} PROPERTIES ${properties})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
