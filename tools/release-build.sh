# Sourced by tools/install-plugin.sh and tools/run-tests.sh: the one release
# configuration, in build-test/release. The plug-in is installed from it and
# the tests' first stage builds and runs everything in it, so a machine that
# installs and then tests (a user following the README, or CI) compiles the
# plug-in once. Warnings in the project's own code are errors in both.
release_dir=build-test/release

configure_release() {
    cmake -S . -B "$release_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKLAVOR_WERROR=ON -DKLAVOR_SANITIZE= \
        >/dev/null
}
