# The tests of the Windows build. They run under Wine through CMAKE_CROSSCOMPILING_EMULATOR, one
# ctest entry per program: every start of a Windows program under Wine costs about a second, so
# the test cases are not listed one by one.
function(tabtransform_windows_test name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES LABELS "windows" TIMEOUT 900)
endfunction()

tabtransform_windows_test(core_tests
  SOURCES core/numeric_text_test.cpp core/transform_test.cpp core/recalculation_test.cpp
          core/utf8_test.cpp
  LIBRARIES tt_core)

# The differential tests: every fast path of the core against its plain reference.
tabtransform_windows_test(fast_path_tests
  SOURCES core/exact_decimal_test.cpp core/decimal_bits_test.cpp core/nearest_whole_test.cpp
          core/parse_coordinate_test.cpp
  LIBRARIES tt_core)

# The file layer in Windows terms, the content digest from the libgcrypt linked in, and the
# folder of the running program (a small program that prints it, copied elsewhere).
add_executable(program_folder_print files/program_folder_print.cpp)
target_link_libraries(program_folder_print PRIVATE tt_files)
tabtransform_windows_test(file_layer_tests
  SOURCES win32/file_layer_test.cpp files/content_hash_test.cpp
  LIBRARIES tt_journal tt_preview)
add_dependencies(file_layer_tests program_folder_print)

# The journal of runs, --undo, --runs and --plot.
tabtransform_windows_test(journal_tests
  SOURCES win32/journal_test.cpp
  LIBRARIES tt_journal tt_preview)
add_dependencies(journal_tests tabtransform-cli)

# The window, driven through its controls; needs a display, so it is run by scripts/windows.sh
# with an X server (label "display").
add_executable(window_tests win32/window_test.cpp win32/window_language_test.cpp)
target_link_libraries(window_tests PRIVATE tt_win32 GTest::gtest_main)
target_include_directories(window_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
add_test(NAME window_tests COMMAND window_tests --gtest_brief=1)
set_tests_properties(window_tests PROPERTIES LABELS "windows;display" TIMEOUT 300)
# The dialog of coordinate systems and the runs over GeoTIFFs find the DLL of moves between
# systems and proj.db beside the program, as the window does; the runs are compared with the
# command line's. The GeoTIFFs are made and read back by a GDAL of the test's own, linked in.
if(TABTRANSFORM_WINDOWS_GEODESY)
  # Copied at every build, not only when the test program is linked again: a DLL rebuilt alone
  # must not leave the window tests running its older copy.
  add_custom_target(window_tests_geodesy
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:tabtransform-geodesy>
            $<TARGET_FILE:tabtransform-geotiff-writer> ${TABTRANSFORM_PROJ_DB}
            $<TARGET_FILE_DIR:window_tests>
    VERBATIM)
  add_dependencies(window_tests_geodesy tabtransform-geodesy tabtransform-geotiff-writer)
  add_dependencies(window_tests window_tests_geodesy tabtransform-cli)
  target_sources(window_tests PRIVATE win32/crs_window_test.cpp win32/window_geotiff_test.cpp)
  target_link_libraries(window_tests PRIVATE GDAL::GDAL PROJ::proj)
endif()

# The command line killed midway: every file old or new.
tabtransform_windows_test(kill_tests
  SOURCES win32/kill_test.cpp
  LIBRARIES tt_journal tt_preview)
add_dependencies(kill_tests tabtransform-cli)

# PROJ and GDAL linked in (cmake/windows-geodesy.cmake): the check program, with proj.db beside it
# as the setup puts it beside the programs. PROJ_DATA names a folder that does not exist, so that
# only the proj.db beside the program can be found. tests/win32/compare_geodesy.sh compares its
# output with the Linux libraries'.
if(TABTRANSFORM_WINDOWS_GEODESY)
  add_executable(geodesy_check win32/geodesy_check.cpp)
  target_link_libraries(geodesy_check PRIVATE tt_files GDAL::GDAL PROJ::proj)
  add_custom_command(TARGET geodesy_check POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TABTRANSFORM_PROJ_DB}
            $<TARGET_FILE_DIR:geodesy_check>/proj.db)
  add_test(NAME geodesy_check COMMAND geodesy_check)
  set_tests_properties(geodesy_check PROPERTIES LABELS "windows;geodesy" TIMEOUT 300
                       ENVIRONMENT "PROJ_DATA=Z:\\tabtransform-no-such-folder")
endif()

# GeoTIFFs written by the writer process beside the command line: killed runs, files that cannot
# be written now. The test makes and reads its GeoTIFFs through GDAL, linked in.
if(TABTRANSFORM_WINDOWS_GEODESY)
  tabtransform_windows_test(geotiff_tests
    SOURCES win32/geotiff_test.cpp
    LIBRARIES tt_files GDAL::GDAL PROJ::proj)
  add_dependencies(geotiff_tests tabtransform-cli tabtransform-geodesy)
  set_tests_properties(geotiff_tests PROPERTIES LABELS "windows;geodesy")
endif()
