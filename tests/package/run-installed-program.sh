#!/usr/bin/env bash
# The installed orvanta-solve runs from its prefix in a clean environment: no LD_LIBRARY_PATH, a
# PATH of the system's folders only, another working directory. It finds the library through its
# relative run path.
# Usage: run-installed-program.sh PREFIX WORK EXAMPLE.LP
set -euo pipefail
prefix=$1 work=$2 example=$3
rm -rf "$work" && mkdir -p "$work"
cp "$example" "$work/example.LP"
cd "$work"
expected=$'Values: 2 1 0\n\nObjective: 3\nValues: 2 1 0\n\nObjective: 3\nInteger status: 1 (proven optimal)'
actual=$(env -i PATH=/usr/bin:/bin "$prefix/bin/orvanta-solve" example.LP)
if [ "$actual" != "$expected" ]; then
  echo "the installed program printed:"
  echo "$actual"
  exit 1
fi
env -i PATH=/usr/bin:/bin "$prefix/bin/orvanta-solve" --version
