# Run by ctest (cmake -P): compiles one-line files that include a header each, with the include
# path a library compiles with, and checks that exactly the headers it may use are found.
#   -DCXX=<compiler> -DINCLUDES=<dir>|<dir>... -DSOURCE_DIR=<project source>
#   -DSEES=<header>|...  -DHIDES=<header>|...  -DWORK=<scratch folder>
# A hidden header must exist in the source tree, so that the check cannot pass because of a
# renamed file.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" includes "${INCLUDES}")
string(REPLACE "|" ";" sees "${SEES}")
string(REPLACE "|" ";" hides "${HIDES}")
set(flags -std=c++20 -fsyntax-only -fPIC -x c++)
foreach(dir IN LISTS includes)
  list(APPEND flags -I${dir})
endforeach()
file(MAKE_DIRECTORY ${WORK})

set(failures)
foreach(header IN LISTS sees hides)
  set(probe ${WORK}/probe.cpp)
  file(WRITE ${probe} "#include \"${header}\"\n")
  execute_process(COMMAND ${CXX} ${flags} ${probe}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(header IN_LIST sees)
    if(NOT status EQUAL 0)
      list(APPEND failures "${header} should compile but does not:\n${output}")
    endif()
  elseif(NOT EXISTS ${SOURCE_DIR}/${header})
    list(APPEND failures "${header} does not exist in ${SOURCE_DIR}")
  elseif(status EQUAL 0 OR NOT output MATCHES "${header}: No such file or directory")
    list(APPEND failures "${header} should not be found but is:\n${output}")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "found: ${SEES}; not found: ${HIDES}")
