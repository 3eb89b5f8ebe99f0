#!/usr/bin/env bash
# build.sh <build dir> [cmake options...]: configures (once) and builds one flavour of the tree.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
