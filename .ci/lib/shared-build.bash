# Sourced by the CI steps that use the README's build of the test suite, build/ (g++, warnings
# fatal). .ci/run makes it with the README's test command before any step and exports
# DATESRT_SHARED_BUILD=build; a step run on its own makes it here.
shared_build() {
    if [[ ${DATESRT_SHARED_BUILD:-} != build ]]; then
        cmake -S . -B build -DDATESRT_WERROR=ON
        cmake --build build --parallel "$(nproc)"
    fi
}
