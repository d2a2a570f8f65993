# Sourced by the CI steps that run or check what the README shows, taken from its text so that
# the README cannot drift from what CI runs.

# readme_block NAME [README]: the lines of the shell (sh or bat) block that follows the marker line
# "<!-- check: NAME -->". Fails unless there is exactly one such marker and such a block right
# after it.
readme_block() {
    local name=$1 readme=${2:-README.md}
    awk -v marker="<!-- check: $name -->" '
        $0 == marker { markers++; want = 1; next }
        want && ($0 == "```sh" || $0 == "```bat") { inside = 1; want = 0; blocks++; next }
        want && NF { want = 0 }
        inside && /^```/ { inside = 0; next }
        inside { print }
        END {
            if (markers != 1 || blocks != 1) {
                printf "README: %d markers <!-- check: %s --> with %d sh blocks after them, " \
                       "not one\n", markers, substr(marker, 13, length(marker) - 16), blocks \
                    > "/dev/stderr"
                exit 1
            }
        }' "$readme"
}

# readme_links [README]: the targets of the README's links and pictures that are files beside
# it, "docs/burnt-in-date.png" of "![...](docs/burnt-in-date.png)"; not web addresses nor
# "#section" anchors.
readme_links() {
    grep -o '\]([^)]*)' "${1:-README.md}" | sed 's/^](//; s/)$//; s/ .*//' |
        grep -v -E '^(#|[a-z]+:)' | sort -u
}
