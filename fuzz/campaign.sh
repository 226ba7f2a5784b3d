#!/bin/sh
# A fuzzing campaign: each target (all, or those named) runs for SECONDS on
# a scratch copy of its seed corpus, in build-fuzz/ (made by
# "./test.sh --fuzz"). New inputs and crashes stay in build-fuzz/campaign/;
# a crash worth keeping goes into fuzz/corpus/<target>/ with its fix.
# Usage: fuzz/campaign.sh SECONDS [target...]
set -e
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:?usage: $0 SECONDS [target...]}"
shift
targets="$*"
[ -n "$targets" ] || targets="switches values match keys exclude list descript fat zip profile"
out="$here/build-fuzz/campaign"
for t in $targets; do
    program="$here/build-fuzz/fuzz/fuzz_$t"
    [ -x "$program" ] || { echo "no $program: run ./test.sh --fuzz first" >&2; exit 2; }
    mkdir -p "$out/$t/corpus" "$out/$t/crashes"
    cp -n "$here/fuzz/corpus/$t/"* "$out/$t/corpus/" 2>/dev/null || true
    # Images are whole diskettes; other inputs keep libFuzzer's own limit.
    len=""
    [ "$t" = fat ] && len="-max_len=163840"
    # The targets' own printing is not wanted; libFuzzer's report is.
    "$program" -max_total_time="$seconds" $len -close_fd_mask=1 -print_final_stats=1 \
        -artifact_prefix="$out/$t/crashes/" "$out/$t/corpus" >"$out/$t/log" 2>&1 || true
    execs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/$t/log" | grep -o '[0-9]*$' || true)"
    [ -n "$execs" ] || execs="$(grep -o '#[0-9]*' "$out/$t/log" | tail -1 | tr -d '#')"
    found="$(ls "$out/$t/crashes" | wc -l)"
    echo "$t: ${execs:-?} executions, $found findings ($out/$t)"
done
