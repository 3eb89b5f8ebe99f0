#!/usr/bin/env bash
# krl_join's messages when the setup API cannot be used: each says what failed, once, with the
# file's bytes escaped. Usage: krl_join_messages_test.sh BUILD_DIR.
set -uo pipefail
build=$(cd "$1" && pwd)
client=$build/examples/join_network/krl_join
work=$(mktemp -d "${TMPDIR:-/tmp}/krl-join-messages.$$.XXXXXX")
chmod 755 "$work"  # the read-only rows run as another user when this test runs as root
trap 'rm -rf "$work"' EXIT
failures=0

# expect NAME PATTERN COUNT ENV...: krl_join --pin 12345670 with ENV (run by ${runner[@]})
# prints PATTERN COUNT times.
runner=()
expect() {
    local name=$1 pattern=$2 count=$3
    shift 3
    local output found
    output=$("${runner[@]}" env -u KRL_DRIVER_CONFIG "$@" "$client" --pin 12345670 --timeout 1 2>&1)
    found=$(grep -cF -- "$pattern" <<<"$output")
    if [[ $found != "$count" ]]; then
        echo "FAILED: $name: '$pattern' $found times, wanted $count; output:"
        echo "$output"
        failures=$((failures + 1))
    fi
}

head -c 3000 /dev/urandom >"$work/garbage.db"
KRL_REGISTRY_DB=$work/registry.db python3 -c \
    'import ctypes, sys; sys.exit(ctypes.CDLL(sys.argv[1]).DllRegisterServer() & 0xFFFFFFFF != 0)' \
    "$build/pairapi/libpairapi.so"
: >"$work/empty.conf"
printf 'adapter {A}\n\033[2J\001colour red\n' >"$work/bad.conf"
driver=(KRL_DRIVER_LIBRARY="$build/platform/driver/libsimdriver.so" KRL_REGISTRY_DB="$work/registry.db")

expect "registry is a folder" "the registry $work cannot be opened" 1 KRL_REGISTRY_DB="$work"
expect "registry is garbage" "is damaged or not a registry" 1 KRL_REGISTRY_DB="$work/garbage.db"
expect "nothing registered" "(Pairapi.KrlApi) is not registered" 1 KRL_REGISTRY_DB="$work/new.db"
expect "no driver configuration" "KRL_DRIVER_CONFIG, the simulated driver's configuration, is not set" 1 \
    "${driver[@]}"
expect "empty driver configuration" "the configuration names no device ZUZORERI" 1 \
    "${driver[@]}" KRL_DRIVER_CONFIG="$work/empty.conf"
expect "bad bytes escaped" "line 2: '\\x1B[2J\\x01colour' is not a known key" 1 \
    "${driver[@]}" KRL_DRIVER_CONFIG="$work/bad.conf"
expect "configuration is a folder" "$work: is not a regular file" 1 \
    "${driver[@]}" KRL_DRIVER_CONFIG="$work"
expect "no raw escape" $'\033' 0 "${driver[@]}" KRL_DRIVER_CONFIG="$work/bad.conf"

# A server library that does not load, as when libwscproto.so is missing: the registered path
# names a library whose own dependency is gone; the loader's reason is shown.
mkdir "$work/lib"
cc -shared -fPIC -o "$work/lib/libkrlgone.so" -x c /dev/null
cc -shared -fPIC -o "$work/lib/libpairapi.so" -x c /dev/null -Wl,--no-as-needed -L"$work/lib" -lkrlgone
rm "$work/lib/libkrlgone.so"
cp "$work/registry.db" "$work/moved.db"
python3 - "$work/moved.db" "$work/lib/libpairapi.so" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("UPDATE vals SET data = ? WHERE name = '' AND key IN "
           "(SELECT id FROM keys WHERE fold = upper('InprocServer32'))",
           ((sys.argv[2] + "\0").encode("utf-16-le"),))
db.commit()
PY
expect "server does not load" "could not be loaded: libkrlgone.so: cannot open shared object file" 1 \
    KRL_REGISTRY_DB="$work/moved.db"

# A registry the client may not write: read-only, and another user's.
cp "$work/registry.db" "$work/readonly.db"
cp "$work/registry.db" "$work/foreign.db"
chmod 444 "$work/readonly.db"
if [[ $(id -u) == 0 ]]; then
    runner=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    # Readable by everyone, writable by its owner only (the registry is made owner-only).
    chown 1234 "$work/foreign.db"
    chmod 644 "$work/foreign.db"
    expect "registry of another user" "foreign.db cannot be written (read-only, or another user's?)" 1 \
        KRL_REGISTRY_DB="$work/foreign.db"
fi
expect "registry is read-only" "readonly.db cannot be written (read-only, or another user's?)" 1 \
    KRL_REGISTRY_DB="$work/readonly.db"
runner=()

# A PIN whose checksum digit is wrong is warned about; a right one is not. (The test's own
# registry: the user's is never touched.)
output=$(env KRL_REGISTRY_DB="$work/registry.db" "$client" --pin 12345671 --timeout 1 2>&1)
grep -q "warning: the PIN's last digit is not its checksum" <<<"$output" ||
    { echo "FAILED: no checksum warning"; failures=$((failures + 1)); }
output=$(env KRL_REGISTRY_DB="$work/registry.db" "$client" --pin 12345670 --timeout 1 2>&1)
grep -q "warning" <<<"$output" && { echo "FAILED: warning for a good PIN"; failures=$((failures + 1)); }

[[ $failures == 0 ]] && echo "krl_join messages: all cases passed"
exit $((failures != 0))
