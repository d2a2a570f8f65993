# Sourced by the CI steps that run the test suite. A fault in the cue loop can write without end
# and fill the disk, so ctest runs under a limit on the size of every file its processes write:
# a process that goes past it dies of SIGXFSZ and its test fails. The largest file a test needs is the sparse playlist of 4 GiB
# and 8 bytes that the FileOf4GiBAnd8Bytes test makes (it holds no data, but its size counts);
# the limit is 1 MiB above it. The processes the tests start run under a tighter limit of their
# own (tests/run_program.cpp).
test_file_size_limit_kib=$((4 * 1024 * 1024 + 1024))

# limit_file_size: sets the limit in the calling shell (use it in a subshell around ctest) and
# makes sure that it holds: a file one byte past it must fail.
limit_file_size() {
    ulimit -f "$test_file_size_limit_kib"
    local probe status=0
    probe=$(mktemp)
    # truncate makes a file of that size without writing its data; past the limit it is killed.
    { truncate -s $((test_file_size_limit_kib * 1024 + 1)) "$probe"; } 2>/dev/null || status=$?
    rm -f "$probe"
    if ((status == 0)); then
        echo "ulimit -f $test_file_size_limit_kib does not stop a larger file" >&2
        return 1
    fi
    echo "== file-size limit: $test_file_size_limit_kib KiB a file"
}
