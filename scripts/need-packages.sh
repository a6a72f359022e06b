#!/usr/bin/env bash
# Installs those of the named Debian packages that are missing, with apt-get (as
# root, else through sudo). Where there is no dpkg it only names them, and the
# build that follows reports what is really missing.
set -euo pipefail

missing=()
if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "need-packages: no dpkg here; make sure these are installed: $*" >&2
  exit 0
fi
for pkg in "$@"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "need-packages: missing ${missing[*]}; as root run: apt-get update && apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "need-packages: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq >&2
"${as_root[@]}" apt-get install -y -qq "${missing[@]}" >&2
