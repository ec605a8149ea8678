#!/usr/bin/env bash
# Builds the Debian package from a Release build folder and checks it with the validators of the
# desktop and of Debian; any error or warning from one of them fails the run.
# Usage: tools/check-package.sh [build folder, default build]
# Needs the Debian packages lintian desktop-file-utils appstream man-db dpkg-dev file.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ "$type" != Release ]; then
    echo "$build is a '$type' build: the package is made from a Release build" >&2
    exit 1
fi
cmake --build "$build" -j2 >/dev/null
rm -f "$build"/ondara_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(echo "$build"/ondara_*.deb)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb --extract "$deb" "$tree"
echo "== $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends

failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}
# Runs a validator; fails the check on a non-zero status or on anything it writes.
quiet() {
    local output
    if ! output=$("$@" 2>&1) || [ -n "$output" ]; then
        fail "$*"
        printf '%s\n' "$output" >&2
    fi
}

echo "== desktop-file-validate"
quiet desktop-file-validate "$tree/usr/share/applications/ondara.desktop"

echo "== appstreamcli validate --no-net"
# Both fail on warnings and errors; the notes below them (info, pedantic) are shown and allowed.
# The tree adds what only the installed files show: the file named after the id, the desktop entry.
appstreamcli validate --no-net --pedantic "$tree"/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"
appstreamcli validate-tree --no-net --pedantic "$tree" || fail "appstreamcli validate-tree"

echo "== man --warnings"
man_warnings() {
    man --warnings -E UTF-8 -l "$1" >/dev/null
}
quiet man_warnings "$tree/usr/share/man/man1/ondara.1.gz"

echo "== lintian"
# Info tags are shown for a look; errors and warnings fail.
lintian --display-info --fail-on error,warning "$deb" || fail "lintian"

echo "== the version in the files that name it"
version=$(dpkg-deb --field "$deb" Version)
zcat "$tree/usr/share/doc/ondara/changelog.gz" | head -n 1 | grep -q "^ondara ($version) " \
    || fail "the changelog's first entry is not for version $version"
grep -q "<release version=\"$version\"" "$tree"/usr/share/metainfo/*.metainfo.xml \
    || fail "the AppStream metadata has no release $version"
zcat "$tree/usr/share/man/man1/ondara.1.gz" | grep -q "^\.TH ONDARA 1 .* \"Ondara $version\"" \
    || fail "the manual page is not for version $version"

[ "$failed" = 0 ] && echo "== $deb: every check passed"
exit "$failed"
