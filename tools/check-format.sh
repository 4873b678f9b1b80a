#!/usr/bin/env bash
# Fails when a source file of the project is not formatted by .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."

format=$(command -v clang-format-14 || command -v clang-format)
mapfile -t files < <(git ls-files '*.h' '*.cpp')
[ "${#files[@]}" -eq 0 ] && exit 0
"$format" --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files checked"
