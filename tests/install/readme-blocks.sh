#!/bin/sh
# Checks that each code block of README.md marked "<!-- file: PATH -->" is the file
# PATH of the source tree, byte for byte, and that each PATH given is marked: the
# host example the README shows is the one CI builds.
# Usage: tests/install/readme-blocks.sh SOURCE_DIR PATH...
set -eu
root=$1
shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Block n goes to $tmp/n, its file name to line n of $tmp/names.
awk -v out="$tmp" '
  /^<!-- file: [^ ]+ -->$/ { name = $3; next }
  name != "" && !inblock && /^```/ { inblock = 1; n++; f = out "/" n; printf "" > f; print name > (out "/names"); next }
  inblock && /^```$/ { inblock = 0; close(f); name = ""; next }
  inblock { print > f }
' "$root/README.md"
touch "$tmp/names"

status=0
for want in "$@"; do
  if ! grep -qxF "$want" "$tmp/names"; then
    echo "README.md has no block marked <!-- file: $want -->" >&2
    status=1
  fi
done
n=0
while read -r name; do
  n=$((n + 1))
  if ! cmp -s "$root/$name" "$tmp/$n"; then
    echo "README.md: the block marked $name is not that file:" >&2
    diff -u "$root/$name" "$tmp/$n" >&2 || true
    status=1
  fi
done < "$tmp/names"
exit $status
