#!/bin/sh
# Installs the build tree into a temporary root (DESTDIR, prefix /usr, as the
# Debian package does), checks what landed with the desktop's own tools, and
# builds the sample book with the installed quillbind-build.
#
# Usage: install_test.sh BUILD_DIR SOURCE_DIR WRITE_PROJECT HAS_WIZARD VERSION
set -eu
build=$1 source=$2 write_project=$3 has_wizard=$4 version=$5
id=org.quillbind.Quillbind
type=application/x-quillbind-project
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli xmllint update-mime-database gio mandoc groff \
            man rsvg-convert python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
DESTDIR=$tmp/root cmake --install "$build" --prefix /usr >"$tmp/install.log" ||
  fail "cmake --install: $(cat "$tmp/install.log")"
usr=$tmp/root/usr
share=$usr/share

# Everything the desktop looks for, in its place.
for file in bin/quillbind-build share/applications/$id.desktop share/mime/packages/$id.xml \
            share/metainfo/$id.metainfo.xml share/icons/hicolor/scalable/apps/$id.svg \
            share/man/man1/quillbind.1.gz share/man/man1/quillbind-build.1.gz \
            share/quillbind/ebookhelp/faq.html; do
  [ -f "$usr/$file" ] || fail "not installed: $file"
done
[ -x "$usr/bin/quillbind-build" ] || fail "quillbind-build is not executable"
if [ "$has_wizard" = 1 ]; then
  [ -x "$usr/bin/quillbind" ] || fail "the wizard was built but not installed"
fi

# Validators: silent and successful.
check_quiet() {
  out=$("$@" 2>&1) || fail "$*: $out"
  [ -z "$out" ] || fail "$*: $out"
}
check_quiet desktop-file-validate "$share/applications/$id.desktop"
check_quiet xmllint --noout "$share/mime/packages/$id.xml"
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" >"$tmp/appstream.log" 2>&1 ||
  fail "appstreamcli: $(cat "$tmp/appstream.log")"
grep -q "Validation was successful" "$tmp/appstream.log" || fail "$(cat "$tmp/appstream.log")"

# The three files name the same things: the type, the icon, the release.
grep -qx "MimeType=$type;" "$share/applications/$id.desktop" || fail "desktop entry MimeType"
grep -qx "Exec=quillbind %f" "$share/applications/$id.desktop" || fail "desktop entry Exec"
grep -q "<mime-type type=\"$type\">" "$share/mime/packages/$id.xml" || fail "MIME package type"
grep -q "<icon name=\"$id\"/>" "$share/mime/packages/$id.xml" || fail "MIME package icon"
grep -q "<release version=\"$version\"" "$share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo has no release $version"

# The icon: every size decodes at its size, and the SVG and the 32x32 PNG are
# pixel for pixel the e-book's own window icon.
for side in 16 24 32 48 64 128 256; do
  python3 "$here/same_icon.py" --side "$side" "$share/icons/hicolor/${side}x$side/apps/$id.png"
done
python3 "$here/same_icon.py" "$share/icons/hicolor/32x32/apps/$id.png" "$source/resources/icons/ebook.ico"
rsvg-convert -w 32 -h 32 -o "$tmp/svg32.png" "$share/icons/hicolor/scalable/apps/$id.svg"
python3 "$here/same_icon.py" "$tmp/svg32.png" "$source/resources/icons/ebook.ico"

# Manual pages: lint-clean, warning-free, rendered by man.
for page in quillbind quillbind-build; do
  gz=$share/man/man1/$page.1.gz
  gzip -dc "$gz" >"$tmp/$page.1"
  check_quiet mandoc -T lint "$tmp/$page.1"
  check_quiet groff -ww -man -Tutf8 -z "$tmp/$page.1"
  MANWIDTH=80 man -l "$gz" >"$tmp/$page.txt" 2>"$tmp/$page.err" || fail "man -l $page"
  [ ! -s "$tmp/$page.err" ] || fail "man -l $page: $(cat "$tmp/$page.err")"
  grep -q "^NAME" "$tmp/$page.txt" || fail "man -l $page rendered no NAME section"
  grep -q "Quillbind $version" "$tmp/$page.txt" || fail "$page(1) does not carry version $version"
done

# The project file type: the installed MIME package compiled into a copy of
# the database, then GIO's guess for a real project file, by name and by
# content. Without our package the same files are not ours.
mkdir -p "$tmp/data" "$tmp/work"
cp -r "$share/mime" "$tmp/data/mime"
update-mime-database "$tmp/data/mime" 2>/dev/null
"$write_project" "$source/examples/sample-book" "$tmp/work/Lighthouse" "$tmp/work/lighthouse.ebp"
cp "$tmp/work/lighthouse.ebp" "$tmp/work/saved-project"
head -c 8 "$tmp/work/lighthouse.ebp" >"$tmp/work/cut-short"
content_type() {
  XDG_DATA_HOME=$tmp/no-data XDG_DATA_DIRS=$1 gio info -a standard::content-type "$tmp/work/$2" |
    sed -n 's/^ *standard::content-type: //p'
}
while read -r file expected; do
  got=$(content_type "$tmp/data:/usr/share" "$file")
  [ "$got" = "$expected" ] || fail "$file: content type $got, expected $expected"
  if [ "$expected" = "$type" ]; then
    got=$(content_type /usr/share "$file")
    [ "$got" != "$type" ] || fail "$file is $type even without our MIME package"
  fi
done <<EOF_TYPES
lighthouse.ebp $type
saved-project $type
cut-short application/octet-stream
EOF_TYPES

# The installed builder, run from the prefix: the help pages it adds come
# from share/quillbind (marked here, so the build tree's copy cannot pass).
echo "<!-- installed copy -->" >>"$share/quillbind/ebookhelp/faq.html"
faq_size=$(wc -c <"$share/quillbind/ebookhelp/faq.html")
run_builder() {
  (cd "$tmp/work" && env XDG_CONFIG_HOME="$tmp/config" TMPDIR="$tmp" "$usr/bin/quillbind-build" "$@")
}
run_builder lighthouse.ebp >"$tmp/build.out" 2>"$tmp/build.err" ||
  fail "building the sample project: $(cat "$tmp/build.err")"
[ ! -s "$tmp/build.out" ] || fail "progress on standard output: $(cat "$tmp/build.out")"
grep -q "^Wrote $tmp/work/Lighthouse: " "$tmp/build.err" || fail "no 'Wrote' line: $(cat "$tmp/build.err")"
[ -x "$tmp/work/Lighthouse" ] || fail "the e-book is not executable"
run_builder --list --json Lighthouse >"$tmp/listing.json" || fail "listing the e-book"
python3 - "$tmp/listing.json" "$faq_size" <<'EOF_PY' || fail "listing: $(cat "$tmp/listing.json")"
import json, sys
book = json.load(open(sys.argv[1]))
sizes = {entry["name"]: entry["size"] for entry in book["entries"]}
assert book["title"] == "The Lighthouse Keeper's Handbook", book["title"]
assert "chapter1/intro.html" in sizes, sorted(sizes)
assert sizes.get("ebookhelp/faq.html") == int(sys.argv[2]), (sizes.get("ebookhelp/faq.html"), sys.argv[2])
EOF_PY
echo "installed tree: all checks passed"
