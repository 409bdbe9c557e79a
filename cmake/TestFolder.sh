#!/bin/sh
# Runs one ctest test (the command line that follows) in a temporary folder
# of its own under the system's temporary folder, and removes the folder
# whatever the outcome: a pass, a failure, a crash, or an interrupt (Ctrl-C,
# a TERM or HUP sent to this script: the folder goes once the program has
# ended). Only a KILL, which ctest sends at a test's timeout, leaves it; a
# run that sets TMPDIR to a folder of its own and removes that afterwards
# catches those too.
#
# TMPDIR names the folder for the program (std::filesystem's
# temp_directory_path, mkstemp's callers, the libraries), TEST_TMPDIR for
# GoogleTest's testing::TempDir(), which adds the final '/' itself. Every
# add_test of CMakeLists.txt and cmake/*.cmake goes through this script
# (SALVORIN_TEST_FOLDER). A program ended by a signal ends this script by
# the same signal, so that ctest reports it as such.
folder=$(mktemp -d "${TMPDIR:-/tmp}/salvorin-test.XXXXXX") || exit 1
# A folder the test left without write permission is opened up first.
remove_folder()
{
    chmod -R u+rwx "$folder" 2>/dev/null
    rm -rf "$folder"
}
trap remove_folder EXIT
for signal in HUP INT TERM; do
    trap 'remove_folder; trap - EXIT '"$signal"'; kill -s '"$signal"' $$' "$signal"
done
TMPDIR=$folder
TEST_TMPDIR=$folder
export TMPDIR TEST_TMPDIR

"$@"
status=$?
remove_folder
trap - EXIT HUP INT TERM
case $status in
129 | 130 | 131 | 132 | 134 | 135 | 136 | 137 | 139 | 141 | 143)
    ulimit -c 0
    kill -s "$(kill -l "$status")" $$
    ;;
esac
exit "$status"
