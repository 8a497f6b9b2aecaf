#!/usr/bin/env bash
# The installed orvanta-solve (and orvanta-generate beside it) runs from its prefix in a clean
# environment: no LD_LIBRARY_PATH, a PATH of the system's folders only, another working directory.
# It finds the library through its relative run path.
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
# The generator installed beside it runs the same way, and its models are the solver's inputs.
env -i PATH=/usr/bin:/bin "$prefix/bin/orvanta-generate" --folder study --count 2 --sensors 20
env -i PATH=/usr/bin:/bin "$prefix/bin/orvanta-solve" --int --csv - study/output | grep -c ',int,' \
  | grep -qx 2
