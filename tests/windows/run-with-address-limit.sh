#!/usr/bin/env bash
# Runs a command with its address space limited to GIB gibibytes, so that a large allocation fails
# at once instead of being granted (wine enforces no Windows job memory limit, but the limit of the
# Linux process that wine runs in holds for the Windows program as well).
# Usage: run-with-address-limit.sh GIB COMMAND [ARG...]
set -euo pipefail
gib=$1
shift
ulimit -v $((gib * 1024 * 1024))
exec "$@"
