# bench/run.sh's figures of one size on one file system, from lines "turn name seconds" (each
# the median of a turn's runs of that name): the ratios to the floor, taken within each turn, and
# the breakdown of the time beyond the floor, from the medians over the turns. The variables
# (-v) give what is not timed: turns, runs, files, bytes, cues, same (yes or NO: the other
# builds wrote the same bytes), faults and zero_faults (a run's and a run of no PlayItems'),
# fault_cost (seconds), rss and zero_rss (KiB); the summary line goes to summary_file, starting
# with `summary` (the size and the file system).
{ t[$2, $1] = $3; seen[$2] = 1 }

# The value at fraction p of the sorted v[1..n], between neighbours where it falls between: the
# rule of bench/quantile.hpp's quantile(), which the C++ benchmarks use, counted here from 1.
function quantile(v, n, p,   at, i) {
    at = 1 + (n - 1) * p
    i = int(at)
    return i < n ? v[i] + (at - i) * (v[i + 1] - v[i]) : v[n]
}

# Sorts v[1..n] and returns its median; sets low and high to its quartiles, the spread printed.
function sorted_median(v, n,   i, j, x) {
    for (i = 2; i <= n; i++)
        for (j = i; j > 1 && v[j - 1] > v[j]; j--) { x = v[j]; v[j] = v[j - 1]; v[j - 1] = x }
    low = quantile(v, n, 0.25)
    high = quantile(v, n, 0.75)
    return quantile(v, n, 0.5)
}

# The median over the turns of one name's figures.
function med(name,   v, i) {
    for (i = 1; i <= turns; i++) v[i] = t[name, i]
    return sorted_median(v, turns)
}

# The median over the turns of `name` / (`spawn` + the write limit); sets low and high.
function ratio(name, spawn,   v, i) {
    for (i = 1; i <= turns; i++) v[i] = t[name, i] / (t[spawn, i] + t["write-limit", i])
    return sorted_median(v, turns)
}

END {
    ms = 1e3
    programMs = med("datesrt") * ms
    noopMs = med("noop") * ms
    dynamicNoopMs = med("dynamic-noop") * ms
    writeMs = med("write-limit") * ms
    floorMs = noopMs + writeMs
    zeroMs = med("zero") * ms
    faultCount = faults - zero_faults
    faultMs = faultCount * fault_cost * ms
    nullMs = med("into-null") * ms
    copyMs = (med("write-limit") - med("write-limit-into-null")) * ms
    libraryMs = dynamicNoopMs - noopMs
    startMs = zeroMs - dynamicNoopMs
    # The run into /dev/null (datesrt_into_null, which opens /dev/null for each output file)
    # does all the program's own work, makes the same calls and touches the same buffers, but
    # its writes copy nothing; the write limit's calls into /dev/null tell what its own copying
    # costs. So the program's work is the run into /dev/null less the
    # run of no PlayItems, the faults and the write limit's calls; the kernel's share beyond the
    # floor is what the program's copying costs more than the write limit's.
    ownMs = nullMs - zeroMs - faultMs - (writeMs - copyMs)
    programCopyMs = programMs - nullMs

    printf "  %d files, %.2f MB, %d cues (each written to both files); the other builds write the same bytes: %s\n", files, bytes / 1e6, cues, same
    printf "  medians of %d turns of %d runs; each ratio the median of the turns' ratios (their quartiles)\n", turns, runs
    toFloor = ratio("datesrt", "noop")
    toFloorRange = sprintf("%.2f-%.2f", low, high)
    printf "    datesrt     %8.2f ms   datesrt / floor   %5.2f (%s)\n", programMs, toFloor, toFloorRange
    printf "    floor       %8.2f ms   static no-op's spawn %.2f + write limit %.2f\n", floorMs, noopMs, writeMs
    toShared = ratio("datesrt", "dynamic-noop")
    printf "    with the C library's start: dynamic no-op's spawn %.2f + write limit, datesrt / that %.2f (%.2f-%.2f)\n", dynamicNoopMs, toShared, low, high
    printf "    reference   %8.2f ms   reference / floor %5.2f\n", med("reference") * ms, ratio("reference", "noop")
    if (seen["baseline"]) {
        baseline = ratio("baseline", "noop")
        baselineRange = sprintf("%.2f-%.2f", low, high)
        for (i = 1; i <= turns; i++) v[i] = t["datesrt", i] / t["baseline", i]
        printf "    baseline    %8.2f ms   baseline / floor  %5.2f (%s); datesrt / baseline %.3f", med("baseline") * ms, baseline, baselineRange, sorted_median(v, turns)
        printf " (%.3f-%.3f)\n", low, high
    }
    printf "  beyond the floor, %.2f ms:\n", programMs - floorMs
    printf "    C library   %8.2f ms   loading it at run time: the dynamic no-op's spawn less the static one's\n", libraryMs
    printf "    start-up    %8.2f ms   a run of no PlayItems %.2f less the dynamic no-op's spawn\n", startMs, zeroMs
    printf "    page faults %8.2f ms   %d more than that run's, at %.2f us each\n", faultMs, faultCount, fault_cost * 1e6
    printf "    own work    %8.2f ms   %.1f ns a cue: a run into /dev/null (%.2f) less the run of no PlayItems, the faults and the write limit's calls\n", ownMs, ownMs * 1e6 / (cues > 0 ? cues : 1), nullMs
    printf "    the kernel  %8.2f ms   copying the bytes: datesrt less its run into /dev/null %.2f, the write limit less its calls into it %.2f\n", programCopyMs - copyMs, programCopyMs, copyMs
    printf "  peak RSS %d KiB, %d KiB above a run of no PlayItems\n", rss, rss - zero_rss
    line = sprintf("  %-13s %5.2f (%s)  (%.2f)", summary, toFloor, toFloorRange, toShared)
    if (seen["baseline"]) line = line sprintf("   baseline %.2f (%s)", baseline, baselineRange)
    print line > summary_file
}
