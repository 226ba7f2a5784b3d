#!/bin/bash
# Times ZEFRA against cp -a and rsync -a on four workloads it builds
# itself: one 1 GiB file, ~20,000 small files in ~1,000 directories,
# ~2,000 files of 64 KiB to 8 MiB, and one directory of 100,000 entries
# (for its peak memory). Runs alternate between the tools; the figures are
# medians of wall time and peak resident memory.
#
#   bench/bench.sh [runs]        (default 5 runs; work files in bench/work)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"
runs="${1:-5}"
work="${BENCH_WORK:-$here/work}"
zefra="$repo/build/zefra"

for tool in rsync /usr/bin/time python3 bc; do
    command -v "$tool" >/dev/null || { echo "bench needs $tool (apt-get install rsync time python3 bc)" >&2; exit 1; }
done
[ -x "$zefra" ] || cmake --build "$repo/build" --target zefra -j"$(nproc)" >/dev/null

mkdir -p "$work"
python3 "$here/make_workloads.py" "$work"

export ZEFRA_DRIVES="C=$work"
export ZEFRA_HOME="$work/home"
export TZ=UTC

# One timed run: prints "seconds max_rss_kb". The wall time is taken to the
# microsecond: time's own is in hundredths, too coarse for runs of a fifth
# of a second. What the run before wrote is on disk first, so no tool is
# timed while the disk still takes another's writes.
export LC_NUMERIC=C
timed() {
    local report="$work/time.out" start end
    sync
    start=$EPOCHREALTIME
    /usr/bin/time -f "%M" -o "$report" "$@" >/dev/null 2>&1 || true
    end=$EPOCHREALTIME
    printf "%.4f %s\n" "$(echo "$end - $start" | bc -l)" "$(tail -1 "$report")"
}

median() { sort -n | awk '{a[NR]=$1} END {if (NR%2) print a[(NR+1)/2]; else printf "%.3f\n", (a[NR/2]+a[NR/2+1])/2}'; }

declare -A times mems
record() { times[$1]+="$2"$'\n'; mems[$1]+="$3"$'\n'; }

run_set() {  # workload source-dir-name
    local w=$1 src=$2
    for ((i = 1; i <= runs; i++)); do
        rm -rf "$work/dst"
        read -r t m < <(timed cp -a "$work/$src" "$work/dst"); record "$w cp" "$t" "$m"
        rm -rf "$work/dst"
        read -r t m < <(timed rsync -a "$work/$src/" "$work/dst/"); record "$w rsync" "$t" "$m"
        # A second run with nothing to do, each tool on its own copy.
        if [ "$w" != big ] && [ "$w" != mixed ]; then
            read -r t m < <(timed rsync -a "$work/$src/" "$work/dst/"); record "$w rsync-again" "$t" "$m"
        fi
        rm -rf "$work/dst"; mkdir -p "$work/dst"
        read -r t m < <(timed "$zefra" "C:\\${src^^}\\" 'C:\DST\' /S /DS /BA); record "$w zefra" "$t" "$m"
        if [ "$w" != big ] && [ "$w" != mixed ]; then
            read -r t m < <(timed "$zefra" "C:\\${src^^}\\" 'C:\DST\' /S /DS /U /BA); record "$w zefra-/U" "$t" "$m"
        fi
    done
    rm -rf "$work/dst"
}

cd "$work"  # the working directory must lie on a drive
run_set big big
run_set tree tree
run_set mixed mixed
run_set huge huge

declare -A med
printf "%-20s %10s %10s\n" "workload tool" "median s" "peak MB"
for key in "big cp" "big rsync" "big zefra" "tree cp" "tree rsync" "tree zefra" \
           "tree rsync-again" "tree zefra-/U" "mixed cp" "mixed rsync" "mixed zefra" \
           "huge cp" "huge rsync" "huge zefra" "huge rsync-again" "huge zefra-/U"; do
    med[$key]=$(printf "%s" "${times[$key]}" | median)
    m=$(printf "%s" "${mems[$key]}" | median)
    printf "%-20s %10s %10.1f\n" "$key" "${med[$key]}" "$(echo "$m / 1024" | bc -l)"
done
ratio() { echo "scale=3; ${med[$1]} / ${med[$2]}" | bc -l; }
echo
echo "big:   zefra/cp       = $(ratio "big zefra" "big cp")   (goal <= 1.10)"
echo "mixed: zefra/cp       = $(ratio "mixed zefra" "mixed cp")   (goal <= 1.10)"
echo "tree:  zefra/cp       = $(ratio "tree zefra" "tree cp")   (goal <= 1.00)"
echo "tree:  zefra/rsync    = $(ratio "tree zefra" "tree rsync")   (goal < 1.00)"
echo "rerun: zefra /U/rsync = $(ratio "tree zefra-/U" "tree rsync-again")   (goal <= 0.80)"
peak() { printf "%s" "${mems[$1]}" | sort -n | tail -1; }
echo "huge:  zefra peak     = $(peak "huge zefra") KB fresh, $(peak "huge zefra-/U") KB /U   (goal < 16 MB)"
