#!/usr/bin/env bash
# The main job: installs what is needed, builds, and runs the deepest working demonstration.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
bash scripts/build.sh build/plain
# Joins hostapd's network by PIN through the setup API, in network namespaces of its own.
exec bash examples/join_by_pin.sh build/plain "$@"
