#!/usr/bin/env bash
# Static analysis of the library's and the host program's own sources: clang-tidy (checks in .clang-tidy) and cppcheck.
# Usage: tools/lint.sh [BUILD_DIR]   (a build directory configured with compile commands)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-lint}
[ -n "${ORVANTA_DEPS_READY:-}" ] || tools/install-deps.sh build tidy
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DORVANTA_BUILD_TESTS=OFF >/dev/null
sources=$(git ls-files 'files/*.cpp' 'model/*.cpp' 'solver/*.cpp' 'export/*.cpp' 'reader/*.cpp' 'formats/*.cpp' 'app/*.cpp' 'generate/*.cpp')

echo "clang-tidy on: $(echo $sources | wc -w) files"
# shellcheck disable=SC2086
printf '%s\n' $sources | xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet 2>&1 \
  | grep -v 'warnings generated' | tee "$build/clang-tidy.log" || true
status=0
if grep -q 'error:' "$build/clang-tidy.log"; then
  echo "clang-tidy found problems" >&2
  status=1
fi

echo "cppcheck"
# shellcheck disable=SC2086
# The engine's headers are read so that its types are known, but findings inside them are the
# engine's, not ours; "too many configurations" is only a note about the engine's #ifdefs.
cppcheck --enable=warning,performance,portability --std=c++17 --inline-suppr --error-exitcode=1 \
  --suppress=missingIncludeSystem --suppress=toomanyconfigs '--suppress=*:/usr/include/*' \
  -q -I include -I /usr/include/coin $sources || status=1
echo "includes"
# The engine's headers only in the solver's room of the engines (solver/coin/; the build gives no
# other room their folder, this catches a path written out), and no include that climbs out of
# its folder into another room.
coin='#include *[<"]([a-z]+/)*(Cbc|Cgl|Clp|Coin|Osi)[A-Za-z0-9_]*[.]h(pp)?[>"]'
if git grep -nE "$coin" -- 'solver/*' 'model/*' 'export/*' 'reader/*' ':!solver/coin/*' ||
   git grep -nE '#include *"[.][.]/' -- 'solver/*' 'model/*' 'export/*' 'reader/*'; then
  echo "includes: an engine header outside solver/coin/, or an include out of its folder" >&2
  status=1
fi
if [ "$status" -ne 0 ]; then
  echo "lint: FAILED" >&2
  exit 1
fi
echo "lint: clean"
