#!/usr/bin/env bash
# run_radiomgr.sh under Xvfb: the utility's window appears, the screenshot is a PNG of the screen
# that is not all one colour, and the script leaves no process and no scratch folder behind.
# Usage: run_radiomgr_test.sh BUILD_DIR.
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/krl-radiomgr-test.$$.XXXXXX")
trap 'rm -rf "$work"' EXIT
artefacts=${KRL_GUI_ARTIFACTS:-$build/gui-artifacts}
mkdir -p "$artefacts"
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

output=$(TMPDIR=$work bash "$here/../run_radiomgr.sh" "$build" --xvfb --screenshot "$work/shot.png" 2>&1)
code=$?
[[ $code == 0 ]] || fail "the script ended with $code: $output"
if [[ -f $work/shot.png ]]; then
    cp "$work/shot.png" "$artefacts/run_radiomgr.png"
    [[ $(identify -format '%m %w %h' "$work/shot.png") == "PNG 1024 768" ]] || fail "not a PNG of the screen"
    colours=$(identify -format '%k' "$work/shot.png")
    [[ $colours -gt 4 ]] || fail "the screenshot has $colours colours: nothing drawn"
else
    fail "no screenshot"
fi
left=$(find "$work" -mindepth 1 -maxdepth 1 -name 'krl-radiomgr.*' | wc -l)
[[ $left == 0 ]] || fail "the scratch folder was left behind"
if pgrep -f "$build/radiomgr/radiomgr" >/dev/null; then
    fail "radiomgr still runs"
fi
[[ $failures == 0 ]] && echo "run_radiomgr.sh: window, screenshot, clean-up: passed"
exit $((failures > 0))
