# Sourced by the CI steps that run datesrt-clip as a user would (.ci/package.sh, .ci/windows.sh):
# a folder of camcorder-like clips made by ffmpeg alone, without the test suite's clip writer.
# ffmpeg's h264_metadata filter writes one SEI message of unregistered user data, given as the
# camcorder's UUID and a string, into the first frame it sees; the string is the maker message,
# "MDPM", its count of entries and the two entries of the date (tag 0x18: time zone, BCD year
# in two bytes, month) and the time (tag 0x19: BCD day, hour, minute, second). An argument
# cannot hold a zero byte, and the filter takes a quote (0x27, BCD 27) as the start of a quoted
# value, so the dates are chosen without either. Two such pieces joined by the concat demuxer
# make a clip whose date changes in the middle.

camcorder_uuid=17ee8c60f84d11d98cd60800200c9a66

# mdpm_message TZ YEAR-HIGH YEAR-LOW MONTH DAY HOUR MINUTE SECOND: the maker message, each field
# given as its two hexadecimal digits (BCD reads as the digits themselves).
mdpm_message() {
    printf "MDPM\\x02\\x18\\x$1\\x$2\\x$3\\x$4\\x19\\x$5\\x$6\\x$7\\x$8"
}

# dated_piece OUT SECONDS MESSAGE: SECONDS of 25 frames a second (with B-frames) and AC-3 sound,
# 188-byte packets, the message in the first frame.
dated_piece() {
    ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine \
        -t "$2" -c:v libx264 -bf 2 -bsf:v "h264_metadata=sei_user_data=$camcorder_uuid+$3" \
        -c:a ac3 -f mpegts "$1"
}

# make_test_clips DIR: into DIR (which must exist),
#   00001.MTS  192-byte packets, dated 2020/02/28 23:59:59 for a second, then 2020/02/29 11:11:11
#              for a second;
#   00002.MTS  188-byte packets, dated 2021/01/17 17:33:17 from its first frame on;
#   00003.MTS  H.264 without the maker message: refused, no recording date in it;
#   00004.MTS  text, not a transport stream: refused.
make_test_clips() {
    local dir=$1 work
    work=$(mktemp -d "$dir/.pieces.XXXXXX")
    dated_piece "$work/a.ts" 1 "$(mdpm_message 09 20 20 02 28 23 59 59)"
    dated_piece "$work/b.ts" 1 "$(mdpm_message 09 20 20 02 29 11 11 11)"
    printf "file '%s'\n" a.ts b.ts >"$work/pieces.txt"
    ffmpeg -v error -nostdin -y -f concat -safe 0 -i "$work/pieces.txt" -map 0 -c copy \
        -f mpegts -mpegts_m2ts_mode 1 "$dir/00001.MTS"
    dated_piece "$dir/00002.MTS" 1 "$(mdpm_message 09 20 21 01 17 17 33 17)"
    ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=160x120:rate=25 -t 1 -c:v libx264 \
        -f mpegts -mpegts_m2ts_mode 1 "$dir/00003.MTS"
    printf 'not a clip\r\n' >"$dir/00004.MTS"
    rm -r "$work"
}
