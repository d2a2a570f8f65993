# Sourced by bench/run.sh, bench/callgrind.sh and .ci/bench.sh: configures build-bench/ in
# Release with the benchmarks on and the tests off, passing any arguments on to the configure
# step, and builds it. JOBS sets the build's parallel jobs (default: the number of cores).
build_bench() {
    cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DDATESRT_BUILD_BENCH=ON \
        -DDATESRT_BUILD_TESTS=OFF "$@" >/dev/null
    cmake --build build-bench --parallel "${JOBS:-$(nproc)}" >/dev/null
}
