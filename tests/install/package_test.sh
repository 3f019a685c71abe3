#!/bin/sh
# Makes the Debian package with CPack into a temporary folder and checks its
# control fields (dependencies computed from the programs) and its contents.
#
# Usage: package_test.sh BUILD_DIR VERSION
set -eu
build=$1 version=$2
id=org.quillbind.Quillbind

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$tmp/cpack.log")"
set -- "$tmp"/quillbind_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "no single package in $(ls "$tmp")"
deb=$1
case $(basename "$deb") in
  quillbind_${version}_*.deb) ;;
  *) fail "package named $(basename "$deb")" ;;
esac

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = quillbind ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
# Computed by dpkg-shlibdeps: the C library and what the builder links.
depends=$(field Depends)
for library in libc6 libstdc++6 libglib2.0-0 zlib1g libbz2-1.0; do
  echo "$depends" | grep -q "\(^\|, \)$library\b" || fail "Depends lacks $library: $depends"
done

dpkg-deb --contents "$deb" | awk '{print $6}' >"$tmp/contents"
for file in ./usr/bin/quillbind-build ./usr/share/quillbind/ebookhelp/faq.html \
            ./usr/share/applications/$id.desktop ./usr/share/mime/packages/$id.xml \
            ./usr/share/metainfo/$id.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/$id.svg \
            ./usr/share/icons/hicolor/256x256/apps/$id.png ./usr/share/man/man1/quillbind-build.1.gz; do
  grep -qx "$file" "$tmp/contents" || fail "the package lacks $file"
done
# Nothing outside /usr, and the programs are stripped.
! grep -v '^\./usr\(/\|$\)' "$tmp/contents" | grep -qvx './' || fail "files outside /usr"
dpkg-deb -x "$deb" "$tmp/tree"
file_info=$(od -An -c -N4 "$tmp/tree/usr/bin/quillbind-build" | tr -d ' ')
[ "$file_info" = '177ELF' ] || fail "quillbind-build is not an ELF program"
! readelf -S "$tmp/tree/usr/bin/quillbind-build" | grep -q '\.symtab' || fail "quillbind-build is not stripped"
echo "package $(basename "$deb"): all checks passed"
