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

# Every camcorder's clip also holds a presentation-graphics subtitle stream (PGS). ffmpeg has no
# encoder for it but copies one from a .sup file, whose segments each have "PG", a PTS and a DTS
# (90 kHz, 32 bits) before them. hex N VALUE: VALUE as N bytes, most significant first, written
# as printf escapes.
hex() { printf '%0*x' $(($1 * 2)) "$2" | sed 's/../\\x&/g'; }

# pgs_segment PTS TYPE BODY: one segment of type TYPE (two hexadecimal digits) with the body
# BODY (printf escapes).
pgs_segment() {
    local length
    length=$(printf "$3" | wc -c)
    printf "PG$(hex 4 "$1")$(hex 4 "$1")\\x$2$(hex 2 "$length")$3"
}

# camcorder_sup OUT: two display sets of a 1920x1080 picture: at 0 s an epoch start that shows a
# 16x8 bitmap near the bottom right (composition, window, palette, object, end), at 0.5 s one
# that clears it (composition, window, end). The bitmap's lines are run-length coded: 8 pixels
# of palette entry 1 (00 88 01), 8 of entry 0 (00 08), the end of the line (00 00).
camcorder_sup() {
    local window='\x01\x00\x07\x08\x03\xe8\x00\x10\x00\x08' line='\x00\x88\x01\x00\x08\x00\x00'
    local bitmap=$line$line$line$line$line$line$line$line
    {
        pgs_segment 0 16 '\x07\x80\x04\x38\x10\x00\x00\x80\x00\x00\x01\x00\x00\x00\x00\x07\x08\x03\xe8'
        pgs_segment 0 17 "$window"
        pgs_segment 0 14 '\x00\x00\x01\xeb\x80\x80\xff'
        pgs_segment 0 15 "\\x00\\x00\\x00\\xc0$(hex 3 60)\\x00\\x10\\x00\\x08$bitmap"
        pgs_segment 0 80 ''
        pgs_segment 45000 16 '\x07\x80\x04\x38\x10\x00\x01\x00\x00\x00\x00'
        pgs_segment 45000 17 "$window"
        pgs_segment 45000 80 ''
    } >"$1"
}

# dated_piece OUT SECONDS MESSAGE SUP [OPTION...]: SECONDS of 25 frames a second (with B-frames),
# AC-3 sound and the PGS stream of SUP on a camcorder's PIDs, the message in the first frame,
# 188-byte packets (-mpegts_m2ts_mode 1 among the OPTIONs: 192-byte ones, with which ffmpeg lists
# the PGS stream as a camcorder does, type 0x90; in 188-byte packets it makes it private data).
dated_piece() {
    ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine \
        -i "$4" -t "$2" -map 0 -map 1 -map 2 -c:v libx264 -bf 2 \
        -bsf:v "h264_metadata=sei_user_data=$camcorder_uuid+$3" -c:a ac3 -c:s copy \
        -streamid 0:0x1011 -streamid 1:0x1100 -streamid 2:0x1200 "${@:5}" -f mpegts "$1"
}

# make_test_clips DIR: into DIR (which must exist),
#   00001.MTS  192-byte packets, dated 2020/02/28 23:59:59 for a second, then 2020/02/29 11:11:11
#              for a second, with a PGS stream (type 0x90);
#   00002.MTS  188-byte packets, dated 2021/01/17 17:33:17 from its first frame on, with the PGS
#              stream as private data;
#   00003.MTS  H.264 without the maker message: refused, no recording date in it;
#   00004.MTS  text, not a transport stream: refused.
make_test_clips() {
    local dir=$1 work
    work=$(mktemp -d "$dir/.pieces.XXXXXX")
    camcorder_sup "$work/pgs.sup"
    dated_piece "$work/a.ts" 1 "$(mdpm_message 09 20 20 02 28 23 59 59)" "$work/pgs.sup" \
        -mpegts_m2ts_mode 1
    dated_piece "$work/b.ts" 1 "$(mdpm_message 09 20 20 02 29 11 11 11)" "$work/pgs.sup" \
        -mpegts_m2ts_mode 1
    printf "file '%s'\n" a.ts b.ts >"$work/pieces.txt"
    ffmpeg -v error -nostdin -y -f concat -safe 0 -i "$work/pieces.txt" -map 0 -c copy \
        -f mpegts -mpegts_m2ts_mode 1 "$dir/00001.MTS"
    dated_piece "$dir/00002.MTS" 1 "$(mdpm_message 09 20 21 01 17 17 33 17)" "$work/pgs.sup"
    ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=160x120:rate=25 -t 1 -c:v libx264 \
        -f mpegts -mpegts_m2ts_mode 1 "$dir/00003.MTS"
    printf 'not a clip\r\n' >"$dir/00004.MTS"
    rm -r "$work"
}
