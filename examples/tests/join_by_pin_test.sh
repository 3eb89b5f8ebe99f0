#!/usr/bin/env bash
# The main job's own faults: started by its bare name from inside examples/ it runs; stopped by
# SIGTERM while the client runs, or failing because hostapd does not start, it leaves no process
# and no scratch folder behind. Usage: join_by_pin_test.sh BUILD_DIR.
set -uo pipefail
examples=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/krl-job-test.$$.XXXXXX")
failures=0

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# Processes (other than this test) whose environment names the folder given to a run as TMPDIR.
leftovers() {
    grep -lsF "TMPDIR=$1" /proc/[0-9]*/environ | grep -v -e "^/proc/$$/" -e "^/proc/self/" || true
}

# check_clean NAME TMP: the run's scratch folder and processes are gone.
check_clean() {
    local left
    [[ -z $(ls -A "$2") ]] || fail "$1: left $(ls -A "$2") behind"
    for _ in $(seq 50); do
        left=$(leftovers "$2")
        [[ -z $left ]] && return
        sleep 0.1
    done
    fail "$1: left processes: $(echo "$left" | sed 's,/proc/\([0-9]*\)/environ,\1,' | xargs)"
    echo "$left" | sed 's,/proc/\([0-9]*\)/environ,\1,' | xargs -r kill 2>/dev/null
}

# 1. By bare name from inside examples/.
mkdir "$work/bare"
(cd "$examples" && TMPDIR=$work/bare timeout 120 bash join_by_pin.sh "$build" --pin) \
    >"$work/bare.log" 2>&1 || fail "bare name: exit $? ($(tail -3 "$work/bare.log"))"
grep -q "KrlEngEvt_ProtocolSuccess" "$work/bare.log" || fail "bare name: no success"
check_clean "bare name" "$work/bare"

# 2. SIGTERM once the client has listed its adapter.
mkdir "$work/term"
TMPDIR=$work/term setsid bash "$examples/join_by_pin.sh" "$build" --pin >"$work/term.log" 2>&1 &
job=$!
for _ in $(seq 200); do
    grep -q '^adapter ' "$work/term.log" && break
    sleep 0.05
done
grep -q '^adapter ' "$work/term.log" || fail "SIGTERM: the client did not start"
kill -TERM "$job"
wait "$job"
check_clean "SIGTERM" "$work/term"

# 3. A hostapd that does not start.
mkdir "$work/nohostapd" "$work/bin"
printf '#!/bin/sh\necho "hostapd: refusing to start" >&2\nexit 1\n' >"$work/bin/hostapd"
chmod +x "$work/bin/hostapd"
PATH=$work/bin:$PATH TMPDIR=$work/nohostapd timeout 60 bash "$examples/join_by_pin.sh" "$build" \
    >"$work/nohostapd.log" 2>&1
status=$?
[[ $status == 3 ]] || fail "no hostapd: exit $status, wanted 3"
grep -q "hostapd did not start" "$work/nohostapd.log" || fail "no hostapd: no message"
check_clean "no hostapd" "$work/nohostapd"

rm -rf "$work"
[[ $failures == 0 ]] && echo "main job: all cases passed"
exit $((failures != 0))
