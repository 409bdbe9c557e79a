#!/usr/bin/env bash
# Builds the `plain` preset (optimised and without sanitizers, as the
# players' program is built; tests and modules in unity files) and runs every
# test of it. .ci/run calls it after test.sh: a test that passes under the
# sanitizers can still fail here (an unset value glibc leaves as it was, a
# freed block handed out again at once, another inlining or order).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
source tools/test-tmp.sh
salvorin_tmp_begin
JOBS=$(nproc 2>/dev/null || echo 2)
cmake --preset plain >/dev/null
cmake --build --preset plain -j "$JOBS"
source tools/gl-test-env.sh
# glibc fills each new block with 0x01 and each freed one with 0xfe: a value
# read before it is written, or after its block was freed, is then no zero.
export MALLOC_PERTURB_=254
status=0
"${SALVORIN_XVFB[@]}" ctest --preset plain -j "$JOBS" --no-label-summary || status=$?
salvorin_tmp_end "$status"
