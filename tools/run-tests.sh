#!/usr/bin/env bash
# Builds and runs the whole test kit: the format check, a warnings-as-errors
# build with every test, and the same tests under ASan+UBSan and under TSan.
# KLAVOR_TEST_CONFIGS narrows the run, for example "release" or "release asan".
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${KLAVOR_JOBS:-$(nproc)}
configs=${KLAVOR_TEST_CONFIGS:-"release asan tsan"}

tools/check-format.sh

run_config() {
    local name=$1 sanitize=$2 type=$3
    local dir="build-test/$name"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DKLAVOR_WERROR=ON \
        -DKLAVOR_SANITIZE="$sanitize" >/dev/null
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 1200)
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

for config in $configs; do
    case "$config" in
        release) run_config release "" RelWithDebInfo ;;
        asan) run_config asan "address,undefined" Debug ;;
        tsan) run_config tsan "thread" RelWithDebInfo ;;
        *) echo "unknown test configuration: $config" >&2; exit 2 ;;
    esac
done
