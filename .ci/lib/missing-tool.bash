# Sourced by the CI steps: a step that finds a tool it needs missing fails under CI=true, where
# every tool must be installed; elsewhere it says what it leaves out and goes on without it.
skip_or_fail_missing_tool() {
    local tool=$1 leaving_out=$2
    if [[ ${CI:-} == true ]]; then
        echo "$tool is not installed; under CI=true nothing is skipped: $leaving_out" >&2
        exit 1
    fi
    echo "$tool is not installed, skipped: $leaving_out (under CI=true this fails)" >&2
}
