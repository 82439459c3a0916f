#!/usr/bin/env bash
# A manual page that groff reads without a warning (every warning on).
# Usage: man_check.sh GROFF PAGE
set -euo pipefail
warnings=$(LC_ALL=C.UTF-8 "$1" -ww -z -man "$2" 2>&1)
if [[ -n "$warnings" ]]; then
  echo "$2: $warnings" >&2
  exit 1
fi
