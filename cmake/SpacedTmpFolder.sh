#!/bin/sh
# Runs the command that follows with TMPDIR naming a new folder whose path
# holds a space, removes the folder after, and answers the command's status.
folder=$(mktemp -d "${TMPDIR:-/tmp}/spaced folder.XXXXXX") || exit 1
trap 'chmod -R u+rwx "$folder" 2>/dev/null; rm -rf "$folder"' EXIT
TMPDIR=$folder "$@"
