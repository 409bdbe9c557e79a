#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer + UBSan and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
# The run's temporary files go in a folder of its own; at the end, the check
# that the run's tests left nothing in it.
source tools/test-tmp.sh
salvorin_tmp_begin
JOBS=$(nproc 2>/dev/null || echo 2)
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$JOBS"
# Every test file compiles on its own, not only inside its unity file.
python3 tools/check_test_includes.py build/ci -j "$JOBS"
# New memory is filled with 0xfe bytes, the whole of each block (the
# sanitizer fills only the first 4 KiB with 0xbe by default, and 0xbe makes a
# float of about -0.37 that a test can take for a value it wrote): a float
# read before it is written is then -1.7e38, a pointer faults, a count is
# some four thousand million and a bool fails UBSan's check. The fill comes
# first: a developer's own ASAN_OPTIONS follow it and win where they set the
# same flag.
export ASAN_OPTIONS=malloc_fill_byte=254:max_malloc_fill_size=2147483647:${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp}
source tools/gl-test-env.sh
status=0
"${SALVORIN_XVFB[@]}" ctest --preset ci -j "$JOBS" --no-label-summary || status=$?
salvorin_tmp_end "$status"
