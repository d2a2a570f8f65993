#!/usr/bin/env bash
# Two general MPLS readers, libbluray and MediaInfo, read the sample playlist and every
# real-shaped test playlist, and must agree with what datesrt made of them
# (tests/readers/mpls_readers_test.cpp). Installs libbluray-dev, mediainfo and pkg-config when
# missing; the tests run with CI=true, so that a reader still missing fails instead of skipping.
# CI runs them in the whole suite (.ci/run); this is for running them alone.
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/lib/install-missing.bash
source .ci/lib/shared-build.bash
source .ci/lib/file-size-limit.bash
install_missing cmake g++ libgtest-dev pkg-config libbluray-dev mediainfo
echo "libbluray $(pkg-config --modversion libbluray), $(mediainfo --Version | tail -n 1)"

# Run on its own, this configures build/ again, so that a build made before libbluray-dev was
# installed links it now.
shared_build
(limit_file_size && CI=true ctest --test-dir build --output-on-failure --no-tests=error -R '/MplsReaders\.')
