#!/usr/bin/env bash
# Installs what is missing, builds a Release tree in build-release/ and makes the Debian package
# from it; prints the path of the .deb. Install it with: apt install ./tabtransform_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package

# -O2 as Debian builds its packages; GCC 12 at -O3 also warns falsely (-Wrestrict) inside
# std::string, which -Werror turns into a failed build.
cmake -S . -B build-release -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DTABTRANSFORM_TESTS=OFF >/dev/null
cmake --build build-release -j"$(nproc)" >&2
rm -f build-release/tabtransform_*.deb
(cd build-release && cpack -G DEB >&2)
deb=$(ls build-release/tabtransform_*.deb)
echo "$(pwd)/$deb"
