# PROJ and GDAL for the Windows build, as the imported targets the Linux build gets from
# find_package(PROJ) and find_package(GDAL): PROJ::proj and GDAL::GDAL, so that the library that
# wraps them links them the same way on both systems. They come from the prefix that
# scripts/windows-deps.sh builds and prints (static libraries of Debian's source packages):
#   cmake ... -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#             -DTABTRANSFORM_WINDOWS_GEODESY_PREFIX="$(scripts/windows-deps.sh)"
#   include(windows-geodesy)
#   if(TABTRANSFORM_WINDOWS_GEODESY)
#     target_link_libraries(tt_geodesy PRIVATE GDAL::GDAL PROJ::proj)
#   endif()
# TABTRANSFORM_WINDOWS_GEODESY is ON when the prefix was given, and then
# TABTRANSFORM_PROJ_DB names its proj.db, which ships beside the programs.
#
# Static libraries are searched once, in the order given: each library comes before what it
# uses, the system's last. GDAL uses PROJ, and psapi where it looks for a Python among the
# process's modules; PROJ uses SQLite. The rest of what they use (kernel32, advapi32, shell32,
# user32, the C runtime, winpthread) is in every mingw-w64 link already.
include_guard(GLOBAL)

set(TABTRANSFORM_WINDOWS_GEODESY_PREFIX "" CACHE PATH
    "The prefix of PROJ, SQLite and GDAL built for Windows (scripts/windows-deps.sh)")
set(TABTRANSFORM_WINDOWS_GEODESY OFF)
if(NOT WIN32 OR NOT TABTRANSFORM_WINDOWS_GEODESY_PREFIX)
  return()
endif()

set(_geodesy ${TABTRANSFORM_WINDOWS_GEODESY_PREFIX})
foreach(file lib/libsqlite3.a lib/libproj.a lib/libgdal.a include/proj.h include/gdal.h
             share/proj/proj.db)
  if(NOT EXISTS ${_geodesy}/${file})
    message(FATAL_ERROR "${_geodesy}/${file} is missing: scripts/windows-deps.sh builds it")
  endif()
endforeach()

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES
  IMPORTED_LOCATION ${_geodesy}/lib/libsqlite3.a
  INTERFACE_INCLUDE_DIRECTORIES ${_geodesy}/include)

# PROJ_DLL empty: the functions are linked in, not imported from a DLL.
add_library(PROJ::proj STATIC IMPORTED)
set_target_properties(PROJ::proj PROPERTIES
  IMPORTED_LOCATION ${_geodesy}/lib/libproj.a
  INTERFACE_INCLUDE_DIRECTORIES ${_geodesy}/include
  INTERFACE_COMPILE_DEFINITIONS PROJ_DLL=
  INTERFACE_LINK_LIBRARIES SQLite::SQLite3)

add_library(GDAL::GDAL STATIC IMPORTED)
set_target_properties(GDAL::GDAL PROPERTIES
  IMPORTED_LOCATION ${_geodesy}/lib/libgdal.a
  INTERFACE_INCLUDE_DIRECTORIES ${_geodesy}/include
  INTERFACE_LINK_LIBRARIES "PROJ::proj;psapi")

set(TABTRANSFORM_PROJ_DB ${_geodesy}/share/proj/proj.db)
set(TABTRANSFORM_WINDOWS_GEODESY ON)
unset(_geodesy)
