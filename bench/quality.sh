#!/usr/bin/env bash
# bench/quality.sh — how near the screen comes to the picture, with the default
# palette, with --fit-palette, and with two peers that make 16-colour pictures.
#
#   bench/quality.sh [--build=DIR] [PICTURE.gif ...]
#
# For each picture it saves the screen of ravo (--display=none --save) with the
# default palette at -a10, with --fit-palette (VGA and EGA, error diffusion and
# -u), and with the default palettes on the EGA and in -u; and it quantises the
# part a VGA screen shows (the top-left 640 x 480) to 16 colours with
# ImageMagick (-colors 16 -dither FloydSteinberg) and with pngquant (16), when
# they are installed (Debian packages imagemagick and pngquant; the script says
# which it found). Each result is compared with the picture's first image by
# tools/quality/screenpsnr: blurred PSNR in dB after a Gaussian of sigma 1 and 2
# pixels, over the part of the picture the screen shows (640 x 350 for the EGA
# columns). Higher is better.
#
# Without pictures it takes the photos of the corpus, from RAVO_SHARED_DIR (or
# ../shared beside the repository): corpus/<path> for each path listed below.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build"
pictures=()
for arg in "$@"; do
  case "$arg" in
    --build=*) build="${arg#--build=}" ;;
    -h | --help)
      sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    -*)
      echo "quality.sh: unknown option '$arg' (see --help)" >&2
      exit 2
      ;;
    *) pictures+=("$arg") ;;
  esac
done

# The corpus's photos: paintings, a stained-glass window, sculpture, toys, a
# portrait, a telescope frame, a photo sequence's frame and a rendered scene.
photos=(
  wuffs/test/data/harvesters.gif
  wuffs/test/data/hat.gif
  wuffs/test/data/hibiscus.regular.gif
  wuffs/test/data/hippopotamus.interlaced.gif
  wuffs/test/data/bricks-dither.gif
  wuffs/test/data/bricks-nodither.gif
  wuffs/test/data/muybridge.gif
  pillow/Tests/images/hopper.gif
  image-gif/tests/samples/moon_impact.gif
  pillow/Tests/images/iss634.gif
)
if [ ${#pictures[@]} -eq 0 ]; then
  shared="${RAVO_SHARED_DIR:-$here/../shared}"
  if [ ! -d "$shared/corpus" ]; then
    echo "quality.sh: no pictures given and no corpus at $shared/corpus;" \
      "give GIF files or set RAVO_SHARED_DIR to the folder holding corpus/" >&2
    exit 2
  fi
  for p in "${photos[@]}"; do pictures+=("$shared/corpus/$p"); done
fi

ravo="$build/ravo"
psnr="$build/screenpsnr"
for tool in "$ravo" "$psnr"; do
  if [ ! -x "$tool" ]; then
    echo "quality.sh: $tool is missing; build first (cmake --build $build)" >&2
    exit 2
  fi
done

# The peers. ImageMagick's command is magick (version 7) or convert (version 6);
# a convert that is not ImageMagick's does not count.
magick=""
for candidate in magick convert-im6.q16 convert; do
  if command -v "$candidate" >/dev/null 2>&1 &&
    "$candidate" -version 2>/dev/null | grep -q ImageMagick; then
    magick="$(command -v "$candidate")"
    break
  fi
done
pngquant="$(command -v pngquant || true)"
echo "peers: ImageMagick ${magick:-not found (apt-get install imagemagick)};" \
  "pngquant ${pngquant:-not found (apt-get install pngquant)}"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# One screen of ravo as PSNR "sigma1 sigma2", or "- -" when ravo failed.
screen() {
  local name="$1"
  shift
  if (cd "$scratch" && "$ravo" --display=none --save="$scratch/$name.png" "$@" pic \
    >/dev/null 2>&1); then
    "$psnr" "$scratch/pic.gif" "$scratch/$name.png"
  else
    echo "- -"
  fi
}

columns=(default fit ImageMagick pngquant ega-default ega-fit u-default u-fit)
declare -A sum1 sum2 count
rows=()
for picture in "${pictures[@]}"; do
  if [ ! -f "$picture" ]; then
    echo "quality.sh: $picture not found" >&2
    exit 2
  fi
  rm -f "$scratch"/*
  cp "$picture" "$scratch/pic.gif"
  declare -A got=()
  got[default]="$(screen default -a10)"
  got[fit]="$(screen fit --fit-palette)"
  got[ega-default]="$(screen ega-default --adapter=ega)"
  got[ega-fit]="$(screen ega-fit --adapter=ega --fit-palette)"
  got[u-default]="$(screen u-default -u -a10)"
  got[u-fit]="$(screen u-fit -u --fit-palette)"
  got[ImageMagick]="- -"
  got[pngquant]="- -"
  if [ -n "$magick" ]; then
    "$magick" "$scratch/pic.gif[0]" -crop 640x480+0+0 +repage "PNG24:$scratch/crop.png"
    "$magick" "$scratch/crop.png" -dither FloydSteinberg -colors 16 "$scratch/im.png"
    got[ImageMagick]="$("$psnr" "$scratch/pic.gif" "$scratch/im.png")"
    if [ -n "$pngquant" ]; then
      "$pngquant" 16 --force --output "$scratch/pq.png" "$scratch/crop.png" 2>/dev/null || true
      [ -f "$scratch/pq.png" ] && got[pngquant]="$("$psnr" "$scratch/pic.gif" "$scratch/pq.png")"
    fi
  fi
  row="$(basename "$picture" .gif)"
  for c in "${columns[@]}"; do
    read -r one two <<<"${got[$c]}"
    row+="|$one|$two"
    if [ "$one" != "-" ]; then
      sum1[$c]=$(awk -v a="${sum1[$c]:-0}" -v b="$one" 'BEGIN { print a + b }')
      sum2[$c]=$(awk -v a="${sum2[$c]:-0}" -v b="$two" 'BEGIN { print a + b }')
      count[$c]=$((${count[$c]:-0} + 1))
    fi
  done
  rows+=("$row")
  unset got
done

# The table: one for each sigma, a mean row, then how the fit stands against
# the default palette and the peers, picture by picture.
print_table() {
  local field="$1" title="$2"
  echo
  echo "$title"
  printf '%-26s' "picture"
  for c in "${columns[@]}"; do printf '%12s' "$c"; done
  echo
  for row in "${rows[@]}"; do
    IFS='|' read -r -a f <<<"$row"
    printf '%-26s' "${f[0]}"
    for i in "${!columns[@]}"; do printf '%12s' "${f[$((2 * i + field))]}"; done
    echo
  done
  printf '%-26s' "mean"
  for c in "${columns[@]}"; do
    if [ "${count[$c]:-0}" -gt 0 ]; then
      local total
      if [ "$field" -eq 1 ]; then total="${sum1[$c]}"; else total="${sum2[$c]}"; fi
      printf '%12s' "$(awk -v s="$total" -v n="${count[$c]}" 'BEGIN { printf "%.2f", s / n }')"
    else
      printf '%12s' "-"
    fi
  done
  echo
}
print_table 1 "blurred PSNR, sigma 1 (dB; EGA columns over 640 x 350)"
print_table 2 "blurred PSNR, sigma 2 (dB)"

echo
echo "sigma 1, the fit against the others (pictures where it is at least as high):"
for pair in "fit default" "fit ImageMagick" "fit pngquant" "ega-fit ega-default" \
  "u-fit u-default"; do
  read -r a b <<<"$pair"
  printf '%s' "${rows[@]/#/$'\n'}" | awk -F'|' -v a="$a" -v b="$b" -v cols="${columns[*]}" '
    BEGIN { n = split(cols, c, " "); for (i = 1; i <= n; i++) at[c[i]] = 2 * i }
    NF > 1 && $(at[a]) != "-" && $(at[b]) != "-" {
      total++; if ($(at[a]) + 0 >= $(at[b]) + 0) wins++; gain += $(at[a]) - $(at[b])
    }
    END {
      if (total) printf "  %-8s >= %-12s on %d of %d, by %+.2f dB on average\n", a, b, wins, total, gain / total
      else printf "  %-8s against %s: nothing to compare\n", a, b
    }'
done
