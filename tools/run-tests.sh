#!/usr/bin/env bash
# Builds and runs the whole test kit: the format check, a warnings-as-errors
# build with every test, the unit tests under ASan+UBSan and the threaded ones
# under TSan, and a bounded run of each libFuzzer target (clang, ASan+UBSan).
# KLAVOR_TEST_CONFIGS narrows the run, for example "release" or "release asan";
# KLAVOR_FUZZ_SECONDS sets how long each fuzz target runs (60 by default).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${KLAVOR_JOBS:-$(nproc)}
configs=${KLAVOR_TEST_CONFIGS:-"release asan tsan fuzz"}

tools/check-format.sh

run_config() {
    local name=$1 sanitize=$2 type=$3
    local dir="build-test/$name"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DKLAVOR_WERROR=ON \
        -DKLAVOR_SANITIZE="$sanitize" >/dev/null
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 1200)
}

# Under a sanitizer only the unit-test programs are built and run: the plug-in
# binaries, their hosting tests and the benchmarks are covered by the plain build.
run_sanitized() {
    local name=$1 sanitize=$2 type=$3
    shift 3
    local dir="build-test/$name"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DKLAVOR_WERROR=ON \
        -DKLAVOR_SANITIZE="$sanitize" -DKLAVOR_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$dir" -j "$jobs" --target "$@"
    for target in "$@"; do
        echo "== $name: $target"
        (cd "$dir/tests" && "./$target")
    done
}

# Only the fuzz targets are built; each starts from the seed corpus in fuzz/corpus
# and keeps what it finds in the build tree.
run_fuzz() {
    local dir="build-test/fuzz"
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKLAVOR_FUZZ=ON \
        -DKLAVOR_SANITIZE=address,undefined -DKLAVOR_BUILD_TESTS=OFF -DKLAVOR_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$dir" -j "$jobs" --target state_fuzzer preset_fuzzer
    for target in state preset; do
        mkdir -p "$dir/corpus/$target" "$dir/artifacts"
        "$dir/fuzz/${target}_fuzzer" -max_total_time="${KLAVOR_FUZZ_SECONDS:-60}" -timeout=10 -print_final_stats=1 \
            -artifact_prefix="$dir/artifacts/$target-" "$dir/corpus/$target" "fuzz/corpus/$target"
    done
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

for config in $configs; do
    case "$config" in
        release) run_config release "" RelWithDebInfo ;;
        asan) run_sanitized asan "address,undefined" Debug \
            dsp_tests preamp_tests preamp_realtime_tests tube_tests resources_tests plugin_tests editor_stress_tests ;;
        tsan) run_sanitized tsan "thread" RelWithDebInfo dsp_tests preamp_realtime_tests plugin_tests editor_stress_tests ;;
        fuzz) run_fuzz ;;
        *) echo "unknown test configuration: $config" >&2; exit 2 ;;
    esac
done
