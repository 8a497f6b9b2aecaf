#!/usr/bin/env bash
# The DLL's export table must hold exactly the members of the four classes and the public functions
# (names beginning with OVSolve, OVCalcIntSolution, OVReadLpText, OVWriteLpText or OVLpText) that
# the public headers declare: nothing of the engine, the C++ runtime or the helpers, and nothing
# declared missing (a host that calls a function the DLL does not export fails to link or to load).
# Usage: check-dll-exports.sh DLL OBJDUMP CXXFILT EXPECTED-LIST
set -euo pipefail
dll=$1 objdump=$2 cxxfilt=$3 expected=$4

# The names follow the "[Ordinal/Name Pointer] Table" heading of objdump -p, one "[n] name" a line.
exports=$("$objdump" -p "$dll" | awk '
  /^\[Ordinal\/Name Pointer\] Table/ { inTable = 1; next }
  inTable && /^[[:space:]]*\[[[:space:]]*[0-9]+\]/ { print $NF; next }
  inTable { inTable = 0 }')
if [ -z "$exports" ]; then
  echo "no export table found in $dll"
  exit 1
fi
# Only those names may appear at all, whatever the list says.
outside=$(printf '%s\n' "$exports" | "$cxxfilt" \
  | grep -Ev '^(OVMathModel|OVFloatSolution|OVIntSolution|Orvanta)::|^(OVSolve|OVCalcIntSolution|OVReadLpText|OVWriteLpText|OVLpText)[A-Za-z0-9_]*\(' || true)
if [ -n "$outside" ]; then
  echo "exports outside the four classes and the OVSolve*, OVCalcIntSolution, OVReadLpText*, OVWriteLpText*, OVLpText* names:"
  echo "$outside"
  exit 1
fi
# Constructors and destructors appear twice (complete and base object), under one demangled name.
actual=$(printf '%s\n' "$exports" | "$cxxfilt" | LC_ALL=C sort -u)
wanted=$(LC_ALL=C sort -u "$expected")
if [ "$actual" != "$wanted" ]; then
  echo "the export table of $dll differs from $expected (< exported only, > declared only):"
  diff <(printf '%s\n' "$actual") <(printf '%s\n' "$wanted") | grep '^[<>]' || true
  exit 1
fi
echo "ok: $(printf '%s\n' "$exports" | wc -l) exports, the $(printf '%s\n' "$wanted" | wc -l) members of the four classes and public OV functions"
