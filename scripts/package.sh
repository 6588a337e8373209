#!/usr/bin/env bash
# Builds the Debian packages of the game and the server (Release, Debian's hardening flags,
# installed under /usr with the configuration in /etc) into build-deb/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-deb}
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CFLAGS CXXFLAGS LDFLAGS
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCHECKERS_TESTS=OFF \
  -DCHECKERS_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_SYSCONFDIR=/etc -DCHECKERS_INSTALL_GAMESDIR=games \
  -DCHECKERS_SYSTEMD_UNITDIR="$(pkg-config --variable=systemdsystemunitdir systemd)"
cmake --build "$build"
(cd "$build" && cpack -G DEB)
for deb in "$build"/*.deb; do
  echo "== $deb"
  dpkg-deb --info "$deb"
  dpkg-deb --contents "$deb"
done
