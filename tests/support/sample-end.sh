# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmarks that time what follows a sample's end.

# sample_end_us LOG FIRST_US: when the program in the terminal LOG ended its
# last sample, on the clock of FIRST_US, the time of that sample's first tap.
# The engine ends a sample at a poll: the first one, every 100 ms, over 2 s
# after the last tap, which no one outside sees. Each poll while the sample
# runs shows its elapsed time since the first tap, so the sample ended one
# poll after the longest elapsed time shown since the report before.
sample_end_us() {
    elapsed_ms=$(tr '\r' '\n' <"$1" | awk '
        /Finished sample:/ { last = longest; longest = 0 }
        {
            while (match($0, /[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\.[0-9][0-9][0-9]/)) {
                split(substr($0, RSTART, RLENGTH), t, /[:.]/)
                ms = ((t[1] * 60 + t[2]) * 60 + t[3]) * 1000 + t[4]
                if (ms > longest) longest = ms
                $0 = substr($0, RSTART + RLENGTH)
            }
        }
        END { print last }')
    echo $(($2 + (elapsed_ms + 100) * 1000))
}
