#!/bin/sh
# Peak resident memory of `ravo --display=none` on every GIF of a folder.
#
#   bench/peak_memory.sh BUILD_DIR SHARED_DIR
#
# BUILD_DIR holds ravo and its palette files; SHARED_DIR holds corpus/. Each
# file is shown from a scratch folder as pic.gif; prints the peak in kB per
# file, then the largest. Needs GNU time (/usr/bin/time).
set -eu
build=$(cd "${1:?usage: peak_memory.sh BUILD_DIR SHARED_DIR}" && pwd)
shared=$(cd "${2:?usage: peak_memory.sh BUILD_DIR SHARED_DIR}" && pwd)
[ -x /usr/bin/time ] || { echo "peak_memory.sh: /usr/bin/time (GNU time) is needed" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
largest=0
largestFile=
find "$shared/corpus" -type f -iname '*.gif' | sort > "$scratch/list"
while IFS= read -r gif; do
  cp "$gif" "$scratch/pic.gif"
  chmod u+w "$scratch/pic.gif"
  (cd "$scratch" && /usr/bin/time -f '%M' -o "$scratch/peak" \
      "$build/ravo" --display=none pic.gif >/dev/null 2>&1 || true)
  kb=$(tail -n 1 "$scratch/peak")
  printf '%8s kB  %s\n' "$kb" "${gif#"$shared"/corpus/}"
  if [ "$kb" -gt "$largest" ]; then largest=$kb; largestFile=$gif; fi
  rm -f "$scratch/pic.gif"
done < "$scratch/list"
echo "largest peak: $largest kB (${largestFile#"$shared"/corpus/})"
