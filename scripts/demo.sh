#!/usr/bin/env bash
# The main job: installs what is needed, builds, and runs the deepest working demonstration.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
bash scripts/build.sh build/plain
echo "no demonstration yet"
