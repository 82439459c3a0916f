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
# Each line gives the ratio of the median wall times with its spread (one
# standard deviation, from the two runs' own), and the ratio of the mean CPU
# times (user + system).
# --quick skips the in-process benchmarks. Needs hyperfine, taskset, python3.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build-bench"
cpu=2
runs=60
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
cd "$scratch"

echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "pinned to CPU $cpu; $runs runs each; ratios are ours / peer"

ravo="$build/ravo --display=none"
giflib="$build/bench/giflib_decode"

# compare NAME SUBJECT PEER [PEER2]: one hyperfine run of the commands, then the
# ratios of the subject to each peer.
compare() {
  local name=$1
  shift
  taskset -c "$cpu" hyperfine -N --warmup 5 --runs "$runs" --export-json "$scratch/$name.json" \
    "$@" > /dev/null 2>&1
  python3 - "$scratch/$name.json" "$name" << 'EOF'
import json, math, sys
results = json.load(open(sys.argv[1]))["results"]
subject = results[0]
for peer in results[1:]:
    # Wall time: the ratio of the medians, and the spread from both runs'
    # standard deviations. CPU time: the ratio of mean user + system time
    # (hyperfine gives no spread for it).
    a, b = subject["median"], peer["median"]
    spread = (a / b) * math.sqrt((subject["stddev"] / subject["mean"]) ** 2 +
                                 (peer["stddev"] / peer["mean"]) ** 2)
    cpu_a = subject["user"] + subject["system"]
    cpu_b = peer["user"] + peer["system"]
    print(f"{sys.argv[2]:<18} vs {peer['command'].split('/')[-1]:<30} "
          f"wall {a / b:5.2f} +- {spread:4.2f} ({a * 1e3:7.2f} / {b * 1e3:7.2f} ms)   "
          f"cpu {cpu_a / cpu_b:5.2f} ({cpu_a * 1e3:7.2f} / {cpu_b * 1e3:7.2f} ms)")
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
