#!/usr/bin/env bash
# Every strong symbol that the shared library defines must belong to one of its four classes or be
# one of its public functions, whose names begin with OVSolve, OVCalcIntSolution, OVReadLpText,
# OVWriteLpText or OVLpText. Weak symbols (instances of standard templates that the toolchain
# exports anyway) are allowed.
set -euo pipefail
lib=$1
bad=$(nm -DC --defined-only "$lib" \
  | awk '$2 ~ /^[TDBR]$/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }' \
  | grep -Ev '^(OVMathModel|OVFloatSolution|OVIntSolution|Orvanta)::' \
  | grep -Ev '^(typeinfo|vtable|typeinfo name) for (OVMathModel|OVFloatSolution|OVIntSolution|Orvanta)$' \
  | grep -Ev '^(OVSolve|OVCalcIntSolution|OVReadLpText|OVWriteLpText|OVLpText)[A-Za-z0-9_]*(\(|$)' \
  || true)
if [ -n "$bad" ]; then
  echo "exported symbols outside the four classes and the OVSolve*, OVCalcIntSolution, OVReadLpText*, OVWriteLpText*, OVLpText* names:"
  echo "$bad"
  exit 1
fi
count=$(nm -DC --defined-only "$lib" | awk '$2 ~ /^[TDBR]$/' | wc -l)
echo "ok: $count exported symbols, all members of the four classes or public OV functions"
