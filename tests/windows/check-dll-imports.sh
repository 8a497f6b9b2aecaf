#!/usr/bin/env bash
# The DLL must load with nothing beside it but Windows' own DLLs: the engine and the GCC runtime are
# linked into it statically, so a host ships orvanta.dll alone.
# Usage: check-dll-imports.sh DLL OBJDUMP ALLOWED-DLL...
set -euo pipefail
dll=$1 objdump=$2
shift 2
imports=$("$objdump" -p "$dll" | awk '/DLL Name:/ { print $3 }')
bad=""
for name in $imports; do
  allowed=no
  for ok in "$@"; do
    if [ "${name,,}" = "${ok,,}" ]; then allowed=yes; fi
  done
  if [ $allowed = no ]; then bad+=" $name"; fi
done
if [ -n "$bad" ]; then
  echo "$dll needs DLLs that Windows does not have:$bad"
  exit 1
fi
echo "ok: $dll imports only from" $imports
