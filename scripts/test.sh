#!/usr/bin/env bash
# Installs what is needed, checks that the C++ sources are in the tree's format, then builds and
# runs the whole test suite: plainly, under AddressSanitizer with UndefinedBehaviorSanitizer, the
# threaded code under ThreadSanitizer, and every fuzz target for a bounded time. Under CI (CI set)
# a skipped test counts as a failure.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh || exit 1

jobs=$(nproc)
werror=()
[ -n "${CI:-}" ] && werror=(-DKRL_WERROR=ON)
fuzz_seconds=${KRL_FUZZ_SECONDS:-20}
passed=0 failed=0 skipped=0 status=0

run_ctest() {  # run_ctest <label> <build dir> [ctest args...]
  local name=$1 dir=$2; shift 2
  local log="$dir/ctest.log"
  echo "== $name"
  (cd "$dir" && ${CTEST_PREFIX:-} ctest --output-on-failure -j "$jobs" "$@") 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local total fail skip
  total=$(grep -oP 'tests failed out of \K[0-9]+' "$log" | tail -1)
  fail=$(grep -oP '[0-9]+(?= tests failed out of)' "$log" | tail -1)
  skip=$(grep -c -E '\*\*\*Skipped|Not Run' "$log")
  total=${total:-0}; fail=${fail:-0}
  passed=$((passed + total - fail - skip)); failed=$((failed + fail)); skipped=$((skipped + skip))
  [ "$rc" -eq 0 ] || status=1
  if [ -n "${CI:-}" ] && [ "$skip" -gt 0 ]; then
    echo "$name: $skip test(s) skipped under CI"; status=1
  fi
}

build() {  # build <dir> [cmake args...]
  if ! bash scripts/build.sh "$@"; then echo "build of $1 failed"; status=1; return 1; fi
}

echo "== format"
bash scripts/check-format.sh || status=1

main_job() {  # main_job <name> <command...>: one run of the README's main job
  local name=$1; shift
  if timeout 180 "$@" >"build/plain/main-job-$name.log" 2>&1; then
    echo "main job $name: ok"; passed=$((passed + 1))
  else
    echo "main job $name: FAILED"; tail -20 "build/plain/main-job-$name.log"
    failed=$((failed + 1)); status=1
  fi
}

# The plain build also builds the benchmark programs (CI does not run them).
if build build/plain -DKRL_BUILD_BENCHMARKS=ON "${werror[@]}"; then
  run_ctest plain build/plain
  # The README's main job, each mode, as the README gives it; then once as the ordinary user
  # KRL_CI_USER (CI makes one), which needs unprivileged user namespaces.
  echo "== main job"
  for mode in --pin --push-button --read-ap --set-ap --upnp; do
    main_job "${mode#--}" bash scripts/demo.sh "$mode"
  done
  if [ -n "${KRL_CI_USER:-}" ]; then
    if runuser -u "$KRL_CI_USER" -- unshare -rn true 2>/dev/null; then
      main_job "pin-as-$KRL_CI_USER" runuser -u "$KRL_CI_USER" -- \
        env TMPDIR=/tmp bash examples/join_by_pin.sh build/plain --pin
    else
      echo "main job as $KRL_CI_USER: not run, this kernel does not allow unprivileged user namespaces"
    fi
  fi
fi
if build build/asan -DKRL_SANITIZE=address "${werror[@]}"; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_ctest asan+ubsan build/asan
fi
if build build/tsan -DKRL_SANITIZE=thread "${werror[@]}"; then
  # ThreadSanitizer's runtime needs the classic address-space layout.
  CTEST_PREFIX="setarch $(uname -m) -R" TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    run_ctest tsan build/tsan -L threaded
fi
if build build/fuzz -DKRL_FUZZ=ON -DKRL_BUILD_TESTS=OFF -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 "${werror[@]}"; then
  echo "== fuzz (${fuzz_seconds}s per target, $((jobs / 2 > 0 ? jobs / 2 : 1)) at a time)"
  fuzz_one() {  # fuzz_one <target>: runs it from its seeds; its exit status is the outcome
    local f=$1 corpus="build/fuzz/corpus/$(basename "$1")"
    mkdir -p "$corpus"
    # New inputs go to the corpus; the committed seeds are read as well.
    "$f" -max_total_time="$fuzz_seconds" -print_final_stats=0 -artifact_prefix="$f-" \
      "$corpus" "build/fuzz/fuzz/seeds/$(basename "$f")" >"$f.log" 2>&1
  }
  targets=() pids=()
  for f in build/fuzz/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    while [ "$(jobs -rp | wc -l)" -ge $((jobs / 2 > 0 ? jobs / 2 : 1)) ]; do wait -n; done
    fuzz_one "$f" & targets+=("$f") pids+=($!)
  done
  for i in "${!targets[@]}"; do
    f=${targets[$i]}
    if wait "${pids[$i]}"; then
      echo "fuzz $(basename "$f"): ok"; passed=$((passed + 1))
    else
      echo "fuzz $(basename "$f"): FAILED"; tail -40 "$f.log"; failed=$((failed + 1)); status=1
    fi
  done
fi
echo "suite: $passed passed, $failed failed, $skipped skipped"
exit $status
