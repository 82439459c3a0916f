#!/usr/bin/env bash
# bench/run.sh — the whole-process figures of RAVO, each as a ratio against its
# peer measured in the same hyperfine run, and then the in-process benchmarks
# (ravo_bench: renderers against the loops they replaced, LZW against giflib,
# --save against libpng's default), all pinned to one CPU.
#
#   bench/run.sh [--build=DIR] [--cpu=N] [--runs=N] [--quick]
#
# DIR is a Release build with the benchmarks (default build-bench):
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVO_BUILD_BENCH=ON \
#         -DRAVO_BUILD_TESTS=OFF -DRAVO_SHARED_DIR=../shared && ninja -C build-bench
# The inputs come from DIR/bench/ravo_bench_inputs (the 800 x 600 photo is cut
# from the corpus when RAVO_SHARED_DIR, or ../shared beside the repository,
# holds it). The peer of a decoding figure is giflib decoding the same file as
# a whole process (DIR/bench/giflib_decode); of start-up, /bin/true as well.
# Each figure is timed in ten rounds; a line gives the median over the rounds
# of the ratio of median wall times, and of mean CPU times (user + system),
# each with its range over the rounds.
# --quick skips the in-process benchmarks. Needs hyperfine, taskset, python3.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build-bench"
cpu=2
runs=100
quick=0
for arg in "$@"; do
  case "$arg" in
    --build=*) build="${arg#--build=}" ;;
    --cpu=*) cpu="${arg#--cpu=}" ;;
    --runs=*) runs="${arg#--runs=}" ;;
    --quick) quick=1 ;;
    -h | --help)
      sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "run.sh: unknown argument '$arg' (see bench/run.sh --help)" >&2
      exit 2
      ;;
  esac
done
build="$(cd "$build" 2>/dev/null && pwd)" || {
  echo "run.sh: no build folder $build; build one as bench/run.sh --help shows" >&2
  exit 2
}
for tool in hyperfine taskset python3; do
  command -v "$tool" > /dev/null || {
    echo "run.sh: $tool is needed (apt-get install $tool)" >&2
    exit 2
  }
done
for program in ravo bench/giflib_decode bench/ravo_bench_inputs bench/ravo_bench; do
  [[ -x "$build/$program" ]] || {
    echo "run.sh: $build/$program is missing; build with -DRAVO_BUILD_BENCH=ON" >&2
    exit 2
  }
done
shared="${RAVO_SHARED_DIR:-}"
if [[ -z "$shared" && -d "$here/../shared" ]]; then shared="$(cd "$here/../shared" && pwd)"; fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
if [[ -n "$shared" && -d "$shared/corpus" ]]; then
  "$build/bench/ravo_bench_inputs" "$scratch" "$shared/corpus"
else
  "$build/bench/ravo_bench_inputs" "$scratch"
fi
cp "$build/RAVO.MRV" "$build/URAVO.MRV" "$scratch/"
# Both programs run from copies made here, as an install makes them: a binary
# the linker has just written lies in the page cache in small pieces, and
# mapping it costs ravo's start about a tenth more than mapping a copy (giflib's
# small program far less), which would measure the build, not the program.
cp "$build/ravo" "$build/bench/giflib_decode" "$scratch/"
cd "$scratch"

echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "pinned to CPU $cpu; $runs runs each; ratios are ours / peer"

ravo="$scratch/ravo --display=none"
giflib="$scratch/giflib_decode"

# compare NAME SUBJECT PEER [PEER2]: the commands timed by hyperfine in ten
# rounds of runs/10 runs each, one after the other, so that a machine whose speed
# drifts during a round (a shared host) moves one round's ratio, not the
# figure. The order of the commands turns round every round: the command that
# a round runs first is timed slower on this kind of machine. Then the ratios
# of the subject to each peer. hyperfine's progress display (--style) would
# share the pinned CPU with the runs.
rounds=10
compare() {
  local name=$1
  shift
  local round
  local -a order
  for ((round = 1; round <= rounds; round++)); do
    order=("$@")
    if ((round % 2 == 0)); then
      local i
      order=()
      for ((i = $#; i >= 1; i--)); do order+=("${!i}"); done
    fi
    taskset -c "$cpu" hyperfine -N --style=none --warmup 5 --runs $(((runs + rounds - 1) / rounds)) \
      --export-json "$scratch/$name.$round.json" "${order[@]}" > /dev/null 2>&1
  done
  python3 - "$name" "$1" "$scratch/$name".*.json << 'EOF'
import json, statistics, sys
name, subject, files = sys.argv[1], sys.argv[2], sys.argv[3:]
# Each round's results by command.
rounds = [{r["command"]: r for r in json.load(open(f))["results"]} for f in files]
for peer in [c for c in rounds[0] if c != subject]:
    # Per round: the ratio of the median wall times and of the mean CPU times
    # (user + system). The figure is the median of the rounds, with their range.
    wall = sorted(r[subject]["median"] / r[peer]["median"] for r in rounds)
    cpu = sorted((r[subject]["user"] + r[subject]["system"]) /
                 (r[peer]["user"] + r[peer]["system"]) for r in rounds)
    a = statistics.median(r[subject]["median"] for r in rounds)
    b = statistics.median(r[peer]["median"] for r in rounds)
    print(f"{name:<18} vs {peer.split('/')[-1]:<30} "
          f"wall {statistics.median(wall):5.2f} ({wall[0]:4.2f}-{wall[-1]:4.2f}; "
          f"{a * 1e3:7.2f} / {b * 1e3:7.2f} ms)   "
          f"cpu {statistics.median(cpu):5.2f} ({cpu[0]:4.2f}-{cpu[-1]:4.2f})")
EOF
}

compare plasma-3000x2000 "$ravo plasma-3000x2000.gif" "$giflib plasma-3000x2000.gif"
compare photo-800x600 "$ravo photo-800x600.gif" "$giflib photo-800x600.gif"
compare one-pixel "$ravo one-pixel.gif" "$giflib one-pixel.gif" "/bin/true"
compare test-pattern-r128 "$ravo -r128" "/bin/true"
compare save-photo "$ravo --save=out.png photo-800x600.gif" "$ravo photo-800x600.gif"

if [[ $quick -eq 0 ]]; then
  taskset -c "$cpu" "$build/bench/ravo_bench" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_filter='^(diffuse|ordered|planar)|^savePng/.*/level(6-default|4)'
fi
