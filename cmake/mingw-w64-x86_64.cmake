# Cross build for 64-bit Windows with mingw-w64 (Debian's g++-mingw-w64-x86-64-posix): the posix
# thread model, so that std::thread works; the runtime linked in statically, so that the programs
# need no DLL beside them; wide entry points (wmain, wWinMain). long double is the 80-bit x87
# format there too. Programs built here run under Wine for the tests.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TABTRANSFORM_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TABTRANSFORM_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TABTRANSFORM_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TABTRANSFORM_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TABTRANSFORM_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs choose wide entry points themselves (-municode); test programs keep main().
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian puts the 64-bit loader beside the other Wine programs; `wine` picks it by itself.
find_program(TABTRANSFORM_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TABTRANSFORM_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TABTRANSFORM_WINE})
endif()

# -O2 as the Linux build has it: at -O3 GCC 12 warns falsely (-Wrestrict) inside std::string.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of the release build")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
