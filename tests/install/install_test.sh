#!/usr/bin/env bash
# Installs the build into a scratch prefix, moves the tree, and runs the installed
# ravo from another folder (both dither modes, and through a symbolic link): it
# must find its palette files and screen modules in the tree and show what the
# build's own ravo shows.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail

build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "install test: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null

# The layout a packager expects, and nothing else in bin/.
for file in bin/ravo bin/mkmorva share/ravo/RAVO.MRV share/ravo/URAVO.MRV \
  share/man/man1/ravo.1 share/man/man1/mkmorva.1; do
  [[ -f "$scratch/prefix/$file" ]] || fail "$file is not installed"
done
[[ "$(cd "$scratch/prefix/bin" && echo *)" == "mkmorva ravo" ]] ||
  fail "bin/ holds more than ravo and mkmorva: $(cd "$scratch/prefix/bin" && echo *)"
modules=0
for module in "$build"/ravo-*.so; do
  [[ -e "$module" ]] || continue
  modules=$((modules + 1))
  [[ -f "$scratch/prefix/lib/ravo/${module##*/}" ]] || fail "lib/ravo/${module##*/} is not installed"
done
for page in "$scratch"/prefix/share/man/man1/*.1; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "man --warnings on ${page##*/}: $warnings"
done

# The tree works wherever it is put.
mv "$scratch/prefix" "$scratch/moved"
installed="$scratch/moved/bin/ravo"
mkdir -p "$scratch/elsewhere" "$scratch/reference" "$scratch/links"
ln -s "$installed" "$scratch/links/ravo"
cp "$build/demo.gif" "$scratch/elsewhere/pic.gif"
cp "$build/demo.gif" "$scratch/reference/pic.gif"

for mode in "" "-u3"; do
  (cd "$scratch/reference" && "$build/ravo" --display=none --save=want.png $mode pic.gif >want.txt) ||
    fail "the build's ravo failed ($mode)"
  for program in "$installed" "$scratch/links/ravo" ravo; do
    rm -f "$scratch/elsewhere/got.png"
    (cd "$scratch/elsewhere" && PATH="$scratch/links:$PATH" "$program" --display=none \
      --save=got.png $mode pic.gif >got.txt 2>err.txt) ||
      fail "$program $mode failed: $(cat "$scratch/elsewhere/got.txt" "$scratch/elsewhere/err.txt")"
    cmp -s "$scratch/reference/want.png" "$scratch/elsewhere/got.png" ||
      fail "$program $mode saved another screen than the build's ravo"
    cmp -s "$scratch/reference/want.txt" "$scratch/elsewhere/got.txt" ||
      fail "$program $mode printed other text than the build's ravo"
    [[ ! -s "$scratch/elsewhere/err.txt" ]] || fail "$program $mode: $(cat "$scratch/elsewhere/err.txt")"
  done
done

# The installed screens are found (asked for where they cannot show, they say
# why, and it is not a missing module).
if ((modules > 0)); then
  for screen in window terminal; do
    [[ -e "$build/ravo-$screen.so" ]] || continue
    message=$(cd "$scratch/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 \
      "$scratch/links/ravo" --display=$screen pic.gif 2>&1 </dev/null >/dev/null || true)
    [[ -n "$message" && "$message" != *"module"* ]] || fail "--display=$screen: $message"
  done
fi
echo "install test: the installed tree works moved and through a link"
