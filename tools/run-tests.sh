#!/usr/bin/env bash
# Builds and runs the whole test kit: the format check, a warnings-as-errors
# build with every test, the unit tests under ASan+UBSan and the threaded ones
# under TSan, and a bounded run of each libFuzzer target. The ASan+UBSan
# configuration is built with clang and also holds the fuzz targets, so that
# JUCE is compiled once per configuration. The plain build is the release
# configuration the plug-in is installed from (tools/release-build.sh). Each
# stage's wall time is printed when it ends, failed or not, and all of them at
# the end.
# KLAVOR_TEST_CONFIGS narrows the run, for example "release" or "release asan";
# KLAVOR_FUZZ_SECONDS sets how long each fuzz target runs (60 by default; 600
# for the nightly-length run before a release).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/release-build.sh

jobs=${KLAVOR_JOBS:-$(nproc)}
configs=${KLAVOR_TEST_CONFIGS:-"release asan tsan fuzz"}

stage_times=()
current_stage=""
current_start=0

# Records the time of the stage that is running, if any: a failing command
# ends the script (set -e) inside its stage.
end_stage() {
    local outcome=$1
    [ -z "$current_stage" ] && return
    local seconds=$((SECONDS - current_start))
    stage_times+=("$(printf '%-8s %4d s%s' "$current_stage" "$seconds" "$outcome")")
    echo "== $current_stage: ${seconds} s$outcome"
    current_stage=""
}

print_stage_times() {
    end_stage " (failed)"
    [ "${#stage_times[@]}" -eq 0 ] && return
    echo "== stage wall times:"
    printf '   %s\n' "${stage_times[@]}"
}
trap print_stage_times EXIT

# Runs a stage and prints its wall time when it ends, failed or not.
stage() {
    current_stage=$1
    current_start=$SECONDS
    shift
    "$@"
    end_stage ""
}

run_release() {
    configure_release
    cmake --build "$release_dir" -j "$jobs"
    (cd "$release_dir" && ctest --output-on-failure -j "$jobs" --timeout 1200)
}

# The sanitizer configurations run the build-time generators of the release
# build (they write the same files in every configuration), built there first.
release_generators=(klavor_tubegen klavor_artwork klavor_fontgen klavor_presetgen klavor_manualgen)

build_release_generators() {
    [ -f "$release_dir/build.ninja" ] || configure_release
    cmake --build "$release_dir" -j "$jobs" --target "${release_generators[@]}"
}

# The ASan+UBSan configuration: clang, so that the libFuzzer targets build in
# it too (tests and fuzzers share its one JUCE build). The release build holds
# the project's code to its warnings; clang's own warnings do not stop this one.
# A debug build (assertions on) at -O1, as the sanitizers' authors advise.
# Both sanitizer configurations keep the line tables their reports need and no
# more debug information (a quarter of the compile time), and leave out JUCE's
# hosting of LV2 plug-ins, which none of their programs uses.
configure_asan() {
    build_release_generators
    CC=clang CXX=clang++ cmake -S . -B build-test/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_FLAGS_DEBUG="-gline-tables-only -O1" -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only -O1" \
        -DKLAVOR_SANITIZE="address,undefined" -DKLAVOR_FUZZ=ON -DKLAVOR_BUILD_BENCHMARKS=OFF \
        -DKLAVOR_LV2_HOSTING=OFF -DKLAVOR_TOOLS_DIR="$PWD/$release_dir" >/dev/null
}

configure_tsan() {
    build_release_generators
    cmake -S . -B build-test/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKLAVOR_WERROR=ON \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
        -DKLAVOR_SANITIZE=thread -DKLAVOR_BUILD_BENCHMARKS=OFF -DKLAVOR_LV2_HOSTING=OFF \
        -DKLAVOR_TOOLS_DIR="$PWD/$release_dir" >/dev/null
}

# Under a sanitizer only the unit-test programs are built and run: the plug-in
# binaries, their hosting tests and the benchmarks are covered by the plain build.
# Their cases run side by side, one process each, as many at once as there are
# jobs (each program's cases carry its name as their label).
run_sanitized() {
    local name=$1
    shift
    local dir="build-test/$name"
    "configure_$name"
    cmake --build "$dir" -j "$jobs" --target "$@"
    local programs
    programs=$(IFS='|' && echo "$*")
    (cd "$dir" && ctest --output-on-failure -j "$jobs" -L "^($programs)\$")
}

# Each fuzz target starts from the seed corpus in fuzz/corpus and keeps what it
# finds in the build tree: state_fuzzer and preset_fuzzer read inputs in the
# processor, vst3_state_fuzzer hands them to the built VST3 component's
# setState. Inputs up to 64 KB (a whole state with long preset paths; the
# larger crafted cases are tested in the unit tests), and ASan keeps short
# allocation stacks and a small quarantine: several times more inputs a second.
# A crash's input is saved, to be run again under the default options for the
# full report. As many targets run side by side as there are jobs (one a core),
# each for its full time, so on a two-core machine the stage takes two rounds.
# They mutate with an XML dictionary (fuzz/xml.dict). Their logs are printed
# when all have ended; a JUCE assertion in one (but the tag-case notice below)
# fails the stage, as a crash does.
fuzz_targets=(state preset vst3_state)

run_fuzzer() {
    local dir=$1 target=$2
    mkdir -p "$dir/corpus/$target" "$dir/artifacts"
    ASAN_OPTIONS="$ASAN_OPTIONS:malloc_context_size=2:max_malloc_fill_size=0:quarantine_size_mb=16" \
        "$dir/fuzz/${target}_fuzzer" -max_total_time="${KLAVOR_FUZZ_SECONDS:-60}" -timeout=10 -max_len=65536 \
        -dict=fuzz/xml.dict -print_final_stats=1 -artifact_prefix="$dir/artifacts/$target-" "$dir/corpus/$target" \
        "fuzz/corpus/${target%_state}" >"$dir/$target-fuzz.log" 2>&1
}

run_fuzz() {
    local dir="build-test/asan" target pid failed=0
    local -a round=()
    configure_asan
    cmake --build "$dir" -j "$jobs" --target "${fuzz_targets[@]/%/_fuzzer}"
    for target in "${fuzz_targets[@]}"; do
        run_fuzzer "$dir" "$target" &
        round+=($!)
        if [ "${#round[@]}" -ge "$jobs" ] || [ "$target" = "${fuzz_targets[-1]}" ]; then
            for pid in "${round[@]}"; do
                wait "$pid" || failed=1
            done
            round=()
        fi
    done
    for target in "${fuzz_targets[@]}"; do
        echo "== fuzz: $target"
        cat "$dir/$target-fuzz.log"
        # Except JUCE's notice that a tag matched only ignoring case
        # (XmlElement::hasTagName): outside XML may spell a tag so, and JUCE's
        # lookups still match it.
        if grep '^JUCE Assertion failure' "$dir/$target-fuzz.log" | grep -qv 'juce_XmlElement.cpp:476$'; then
            echo "fuzz: $target hit a JUCE assertion (above)" >&2
            failed=1
        fi
    done
    return "$failed"
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

stage format tools/check-format.sh

for config in $configs; do
    case "$config" in
        release) stage release run_release ;;
        asan) stage asan run_sanitized asan \
            dsp_tests preamp_tests preamp_realtime_tests tube_tests resources_tests plugin_tests editor_stress_tests \
            plugin_vst3_state_tests standalone_settings_tests lifetime_tests ;;
        # Fewer lifetime rounds under TSan, where making an instance is slowest.
        tsan) KLAVOR_LIFETIME_ROUNDS=${KLAVOR_LIFETIME_ROUNDS:-5} stage tsan run_sanitized tsan \
            dsp_tests preamp_realtime_tests plugin_tests editor_stress_tests channel_threads_tests lifetime_tests ;;
        fuzz) stage fuzz run_fuzz ;;
        *) echo "unknown test configuration: $config" >&2; exit 2 ;;
    esac
done
