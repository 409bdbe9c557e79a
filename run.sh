#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts the game.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
JOBS=$(nproc 2>/dev/null || echo 2)
cmake --preset release >/dev/null
cmake --build --preset release -j "$JOBS"
# The game runs in its data folder: GameData and Resource lie below it, and
# the settings, screenshots and score logs are written there.
cd build/release/data && exec ../salvorin2 "$@"
