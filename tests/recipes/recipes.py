#!/usr/bin/env python3
"""Runs the README's recipes on test clips and checks what they made.

The commands are taken from the README's text: every shell block of its "Recipes" section is
preceded by a marker `<!-- recipe: NAME -->`, and each NAME has a check here. A block without a
marker, a marker without a check, or a check whose recipe is gone fails, so that the README
cannot drift from what is tested.

Each recipe runs with bash, unchanged, in a folder of its own that holds what a user's folder
holds after `datesrt`: the clips 00001.m2ts to 00003.m2ts of examples/00001.mpls (made here with
ffmpeg, H.264, AC-3 and a camcorder's PGS subtitle stream in MPEG-TS, as long as its PlayItems),
the playlist and the subtitle files that datesrt wrote from it. The card's recipes (CARD_RECIPES) run instead in the STREAM folder of
a card laid out as an AVCHD camcorder names its files, where the same clips are 00001.MTS to
00003.MTS and datesrt was run on ../PLAYLIST/00001.MPL.

The join recipe also runs on a card whose playlist is the Sony card's of the test playlists
(make_sample sony-card: 13 clips, three recordings of several clips among them), with test
clips of its PlayItems' lengths, where each clip's first picture in the joined file is measured
against its first cue in playlist.srt.

The clip join runs in a folder of clips without their playlist, made by the test clip writer
as a camcorder writes them (make_camcorder_clip: H.264 with the camera's dates, AC-3, PGS), one
of them named .mts amid .MTS. The burn recipe runs on an interlaced 00001.m2ts too, and the
join on a card whose clips' sound runs on past their PlayItems.

The joined clip's recipes (JOINED_RECIPES) run beside one clip of three such recordings joined
by cat: mpv told to carry its clock on, where every picture mpv shows is judged against its own
date and the subtitle file; and the clip made one timeline, on which plain mpv, the Matroska
recipe and the burn recipe are judged picture by picture the same way (and, to show what the
step is for, the two ffmpeg recipes on the joined clip itself).

  recipes.py check --datesrt build/datesrt --make-sample build/tests/make_sample \
      --make-clip build/tests/make_camcorder_clip
  recipes.py picture --datesrt build/datesrt --out docs/burnt-in-date.png   (the README's picture)
"""

import argparse
import json
from concurrent.futures import ThreadPoolExecutor
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
README = ROOT / "README.md"
PLAYLIST = ROOT / "examples" / "00001.mpls"
PICTURE = ROOT / "docs" / "burnt-in-date.png"

# The test clips' frame rate: it divides the PlayItems' durations (3.5 s, 2 s and 1.7 s) into
# whole frames.
FPS = 50
WIDTH, HEIGHT = 640, 360

# The programs check() runs: datesrt (datesrt-clip beside it), the test playlist writer's
# make_sample and the test clip writer's make_camcorder_clip.
DATESRT = MAKE_SAMPLE = MAKE_CLIP = None

MARKER = re.compile(r"^<!-- recipe: ([a-z0-9-]+) -->$")


class CheckFailed(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise CheckFailed(message)


def run(args, **kwargs):
    """Runs a tool, failing with its output when it fails."""
    result = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, **kwargs)
    if result.returncode != 0:
        raise CheckFailed(f"{args[0]} ended with status {result.returncode}:\n"
                          + result.stderr.decode(errors="replace")[-3000:])
    return result.stdout


# --- The README -----------------------------------------------------------------------------

def readme_recipes(text):
    """The marked shell blocks of the "## Recipes" section, as {name: commands}."""
    lines = text.splitlines()
    try:
        start = lines.index("## Recipes")
    except ValueError:
        raise CheckFailed("the README has no \"## Recipes\" section") from None
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("## ")),
               len(lines))
    recipes = {}
    pending = None
    i = start + 1
    while i < end:
        line = lines[i]
        marker = MARKER.match(line)
        if marker:
            pending = marker.group(1)
            expect(pending not in recipes, f"recipe {pending} is marked twice")
        elif line.startswith("```"):
            closing = next((j for j in range(i + 1, end) if lines[j].startswith("```")), None)
            expect(closing is not None, f"README line {i + 1}: a block that is not closed")
            if line == "```sh":
                expect(pending is not None,
                       f"README line {i + 1}: a shell block in Recipes without a recipe marker")
                recipes[pending] = "\n".join(lines[i + 1:closing]) + "\n"
            else:
                expect(pending is None, f"README line {i + 1}: recipe {pending} is not a sh block")
            pending = None
            i = closing
        elif line.strip():
            expect(pending is None, f"README line {i + 1}: recipe {pending} is not followed by "
                                    "its shell block")
        i += 1
    return recipes


# --- Subtitle files -------------------------------------------------------------------------

def parse_time(text):
    """Milliseconds of an SRT (00:00:01,000) or WebVTT (00:01.000, 00:00:01.000) time."""
    match = re.fullmatch(r"(?:(\d+):)?(\d\d):(\d\d)[,.](\d\d\d)", text)
    expect(match, f"not a cue time: {text!r}")
    hours, minutes, seconds, millis = (int(g or 0) for g in match.groups())
    return ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis


def read_cues(path):
    """The cues of an SRT or WebVTT file as (start ms, end ms, text)."""
    text = path.read_bytes().decode("ascii").replace("\r\n", "\n")
    cues = []
    for block in text.split("\n\n"):
        lines = [line for line in block.split("\n") if line]
        timing = next((k for k, line in enumerate(lines) if "-->" in line), None)
        if timing is None:
            continue
        start, end = lines[timing].split(" --> ")
        cues.append((parse_time(start), parse_time(end.split(" ")[0]),
                     "\n".join(lines[timing + 1:])))
    return cues


# --- ffprobe --------------------------------------------------------------------------------

def probe(path, *args):
    return json.loads(run(["ffprobe", "-v", "error", "-of", "json", *args, str(path)]))


def streams(path):
    return probe(path, "-show_entries", "stream=index,codec_type,codec_name")["streams"]


def subtitle_packets(path):
    """Time, duration and bytes of each packet of the subtitle stream."""
    return probe(path, "-select_streams", "s", "-show_entries",
                 "packet=pts_time,duration_time,data", "-show_data")["packets"]


def packet_bytes(dump):
    """The bytes of ffprobe's -show_data hex dump: "00000000: 3230 3038 ...  2008..."."""
    out = bytearray()
    for line in dump.strip().split("\n"):
        out += bytes.fromhex(line[10:50].replace(" ", ""))
    return bytes(out)


def subtitle_cues(path, codec):
    """The cues of the one subtitle stream of `path`, read back from its packets."""
    subs = [s for s in streams(path) if s["codec_type"] == "subtitle"]
    expect(len(subs) == 1, f"{path.name}: {len(subs)} subtitle streams, not 1")
    expect(subs[0]["codec_name"] == codec,
           f"{path.name}: the subtitle stream is {subs[0]['codec_name']}, not {codec}")
    cues = []
    for packet in subtitle_packets(path):
        data = packet_bytes(packet["data"])
        if codec == "mov_text":
            # A mov_text sample is the text's 16-bit big-endian length, the text, style boxes.
            data = data[2:2 + int.from_bytes(data[:2], "big")]
        start = round(float(packet["pts_time"]) * 1000)
        cues.append((start, start + round(float(packet["duration_time"]) * 1000),
                     data.decode("ascii")))
    return cues


def expect_same_cues(got, wrote, what):
    """Same number of cues; the first and last with their times and text."""
    expect(len(got) == len(wrote), f"{what}: {len(got)} cues, datesrt wrote {len(wrote)}")
    for label, k in (("first", 0), ("last", -1)):
        expect(got[k] == wrote[k], f"{what}: {label} cue {got[k]}, datesrt wrote {wrote[k]}")
    print(f"  {what}: {len(got)} cues, first {got[0]}, last {got[-1]}")


def stream_frames(path, stream):
    """The codec of the first `stream` ("v" or "a") of `path` and an MD5 of each of its frames:
    of each decoded picture, and of each sound packet as it is stored. H.264 is stored
    differently in MPEG-TS and in MP4 or Matroska (start codes against lengths), so only the
    decoded pictures can be compared; an AC-3 packet is the same bytes in every container, while
    its decoded samples depend on the packet before (the blocks overlap), which a join changes."""
    codec = next(s["codec_name"] for s in streams(path)
                 if s["codec_type"] == {"v": "video", "a": "audio"}[stream])
    lines = run(["ffmpeg", "-v", "error", "-i", str(path), "-map", f"0:{stream}:0",
                 *(["-c", "copy"] if stream == "a" else []), "-f", "framemd5", "-"]
                ).decode().splitlines()
    # framemd5 lines: stream, dts, pts, duration, size, MD5[, side data].
    return codec, [line.split(",")[5].strip() for line in lines if not line.startswith("#")]


def expect_copied(source, output, what, kinds=("v", "a")):
    """The picture and the sound (or the `kinds` named) are the clips' own: the same codecs,
    the same pictures and the same sound packets, frame for frame. Encoding them again would
    change both."""
    for stream in kinds:
        codec, frames = stream_frames(output, stream)
        expect(codec == source[stream][0],
               f"{what}: the {stream} stream is {codec}, the clips' {source[stream][0]}")
        expect(frames == source[stream][1],
               f"{what}: the {stream} stream's frames are not the clips' frames")
    if kinds == ("v", "a"):
        print(f"  {what}: {source['v'][0]} and {source['a'][0]} copied, "
              f"{len(source['v'][1])} pictures and {len(source['a'][1])} sound packets as the "
              f"clips'")
    else:
        print(f"  {what}: {source['v'][0]} copied, {len(source['v'][1])} pictures as the clips'")


# --- Pictures -------------------------------------------------------------------------------

def gray_frame(path, seconds):
    """The frame at `seconds` as WIDTH x HEIGHT gray bytes."""
    frame = run(["ffmpeg", "-v", "error", "-i", str(path), "-ss", str(seconds),
                 "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"])
    expect(len(frame) == WIDTH * HEIGHT, f"{path.name}: no {WIDTH}x{HEIGHT} frame at {seconds} s")
    return frame


def mean_difference(a, b, inside):
    """Mean absolute difference of two gray frames over the pixels for which inside(x, y)."""
    total = count = 0
    for y in range(HEIGHT):
        row = y * WIDTH
        for x in range(WIDTH):
            if inside(x, y):
                total += abs(a[row + x] - b[row + x])
                count += 1
    return total / count


def changed_pixels(a, b):
    """The (x, y) of the pixels whose gray differs by more than a quarter of its range."""
    return [(k % WIDTH, k // WIDTH) for k in range(WIDTH * HEIGHT) if abs(a[k] - b[k]) > 64]


def bottom_right(x, y):
    return x >= WIDTH // 2 and y >= HEIGHT * 3 // 4


def elsewhere(x, y):
    return not bottom_right(x, y)


# --- A camcorder's subtitle stream ---------------------------------------------------------

# Every AVCHD camcorder writes, beside its H.264 (PID 0x1011) and AC-3 (0x1100), a
# presentation-graphics subtitle stream (PGS, stream type 0x90, PID 0x1200). The test clips
# carry one, so that a recipe that copies every stream of a clip fails here as it fails on a
# card. ffmpeg has no PGS encoder: the display sets are written here, as a .sup file (each
# segment led by "PG" and its PTS and DTS), which ffmpeg copies into the clip.
CAMCORDER_STREAMS = [("h264", "0x1011"), ("ac3", "0x1100"), ("hdmv_pgs_subtitle", "0x1200")]
STREAM_IDS = ["-streamid", "0:0x1011", "-streamid", "1:0x1100", "-streamid", "2:0x1200"]

# The bitmap's size, and the size of the picture it is placed on.
PGS_WIDTH, PGS_HEIGHT = 16, 8
WIDTH_HD, HEIGHT_HD = 1920, 1080


def pgs_segment(kind, body):
    """A segment: its type (0x14 palette, 0x15 object, 0x16 composition, 0x17 window, 0x80
    end), its body's length, its body."""
    return bytes([kind]) + len(body).to_bytes(2, "big") + body


def pgs_display_set(number, show):
    """The `number`th composition: an epoch start showing a small white bitmap at the bottom
    right of a 1920x1080 picture when `show`, else one that clears the screen."""
    x, y = 1800, 1000
    # Picture size, frame rate code, composition number and state, no palette update,
    # palette 0, the objects (id, window, no cropping, place).
    composition = (WIDTH_HD.to_bytes(2, "big") + HEIGHT_HD.to_bytes(2, "big") + b"\x10"
                   + number.to_bytes(2, "big") + bytes([0x80 if show else 0, 0, 0, int(show)]))
    if show:
        composition += bytes([0, 0, 0, 0]) + x.to_bytes(2, "big") + y.to_bytes(2, "big")
    window = bytes([1, 0]) + b"".join(v.to_bytes(2, "big") for v in (x, y, PGS_WIDTH, PGS_HEIGHT))
    segments = [pgs_segment(0x16, composition), pgs_segment(0x17, window)]
    if show:
        # Palette 0, version 0, entry 1 white (Y, Cr, Cb, alpha).
        segments.append(pgs_segment(0x14, bytes([0, 0, 1, 235, 128, 128, 255])))
        # Each line: 8 pixels of entry 1 (00 10LLLLLL CC), 8 of entry 0 (00 00LLLLLL), its end.
        bitmap = bytes([0, 0x80 | PGS_WIDTH // 2, 1, 0, PGS_WIDTH // 2, 0, 0]) * PGS_HEIGHT
        # Object 0, version 0, first and last in sequence, the data's length, size, bitmap.
        segments.append(pgs_segment(0x15, bytes([0, 0, 0, 0xC0])
                                    + (4 + len(bitmap)).to_bytes(3, "big")
                                    + PGS_WIDTH.to_bytes(2, "big") + PGS_HEIGHT.to_bytes(2, "big")
                                    + bitmap))
    segments.append(pgs_segment(0x80, b""))
    return segments



def write_camcorder_sup(path, ms):
    """A .sup of a few display sets, one a second from the start (at most three), within `ms`."""
    out = bytearray()
    for k in range(min(3, (ms + 999) // 1000)):
        pts = k * 90000
        for segment in pgs_display_set(k, k % 2 == 0):
            out += b"PG" + pts.to_bytes(4, "big") + pts.to_bytes(4, "big") + segment
    path.write_bytes(bytes(out))


def expect_camcorder_streams(path):
    """The test clip has a camcorder's streams on a camcorder's PIDs, the PGS one included."""
    found = [(s["codec_name"], s["id"]) for s in
             probe(path, "-show_entries", "stream=codec_name,id")["streams"]]
    expect(found == CAMCORDER_STREAMS, f"{path.name}: streams {found}, not {CAMCORDER_STREAMS}")


def expect_dates_only_subtitle_track(path):
    """ffprobe: the file's one subtitle track is the dates', marked default."""
    subs = probe(path, "-select_streams", "s", "-show_entries",
                 "stream=index,codec_name:stream_disposition=default")["streams"]
    expect(len(subs) == 1, f"{path.name}: {len(subs)} subtitle tracks, not the dates' alone: "
                           f"{[s['codec_name'] for s in subs]}")
    expect(subs[0]["codec_name"] in ("subrip", "mov_text"),
           f"{path.name}: the subtitle track is {subs[0]['codec_name']}, not the dates")
    expect(subs[0]["disposition"]["default"] == 1,
           f"{path.name}: the subtitle track is not marked default")


# --- The folder a recipe runs in ------------------------------------------------------------

# An interlaced test clip: 60 fields a second, as an NTSC camcorder's 1080i, two to each of its
# 30 pictures. A white bar moves over the colour bars, 8 pixels a field, so that each picture's
# two fields show it at two places, away from the bottom right where the date goes.
FIELDS = 60
MOVING_BAR = (f"smptehdbars=size={WIDTH}x{HEIGHT}:rate={FIELDS}[bars];"
              f"color=c=white:size=40x120:rate={FIELDS}[bar];"
              "[bars][bar]overlay=x='40+mod(n*8\\,200)':y=60,"
              "tinterlace=mode=interleave_top,setfield=tff")


def make_clips(folder, clips, interlaced=False, sound_past_ms=0):
    """Test clips named and timed like the PlayItems: SMPTE colour bars, a 1 kHz tone and a
    camcorder's PGS stream, H.264, AC-3 and PGS in MPEG-TS (ffmpeg writes the 192-byte packets
    of .m2ts for that extension). `interlaced`: the picture is MOVING_BAR, coded as fields (top
    first). `sound_past_ms`: the sound runs on that long after the picture."""
    for name, ms in clips:
        rate = FIELDS // 2 if interlaced else FPS
        expect(ms * rate % 1000 == 0, f"{name}: {ms} ms is no whole number of frames at {rate}")
        sup = folder / f"{name}.sup"
        write_camcorder_sup(sup, ms)
        picture = MOVING_BAR if interlaced else f"smptehdbars=size={WIDTH}x{HEIGHT}:rate={FPS}"
        fields = ["-flags", "+ildct+ilme", "-x264-params", "tff=1"] if interlaced else []
        run(["ffmpeg", "-v", "error", "-f", "lavfi", "-t", f"{ms / 1000}", "-i", picture,
             "-f", "lavfi", "-t", f"{(ms + sound_past_ms) / 1000}", "-i",
             "sine=frequency=1000:sample_rate=48000", "-i", sup.name,
             "-map", "0", "-map", "1", "-map", "2", "-c:v", "libx264", "-preset", "veryfast",
             "-pix_fmt", "yuv420p", *fields, "-c:a", "ac3", "-c:s", "copy", *STREAM_IDS,
             f"{name}.m2ts"], cwd=folder)
        sup.unlink()
        expect_camcorder_streams(folder / f"{name}.m2ts")


def lay_out(folder, datesrt):
    """Clips, playlist and subtitle files, as in the user's folder after a datesrt run. The
    clips are the PlayItems as datesrt saw them: the names in the order it printed them, each as
    long as its item subtitle file runs. Returns them as (name, ms)."""
    folder.mkdir()
    shutil.copy(PLAYLIST, folder / PLAYLIST.name)
    console = run([str(datesrt), PLAYLIST.name], cwd=folder)
    # "PlayItem AV Stream FileName = [00001.m2ts] ===>> [00001.srt]": ASCII amid Shift_JIS.
    names = [n.decode() for n in re.findall(rb"FileName = \[(\w+)\.m2ts\]", console)]
    clips = [(name, read_cues(folder / f"{name}.srt")[-1][1]) for name in names]
    make_clips(folder, clips)
    expected = sorted([f"{n}.m2ts" for n in names] + [f"{n}.srt" for n in names]
                      + [PLAYLIST.name, "playlist.srt"])
    expect(sorted(os.listdir(folder)) == expected, f"unexpected files: {os.listdir(folder)}")
    return clips


def lay_out_card(card, template, datesrt):
    """A card's tree, PRIVATE/AVCHD/BDMV/ with PLAYLIST/00001.MPL (the sample) and STREAM/ with
    the template's clips as NNNNN.MTS, the same bytes. datesrt runs in STREAM on the playlist as
    the README's Usage shows, so that its subtitle files land beside the clips. Returns STREAM."""
    bdmv = card / "PRIVATE" / "AVCHD" / "BDMV"
    (bdmv / "PLAYLIST").mkdir(parents=True)
    stream = bdmv / "STREAM"
    stream.mkdir()
    shutil.copy(PLAYLIST, bdmv / "PLAYLIST" / "00001.MPL")
    clips = sorted(p.stem for p in template.glob("*.m2ts"))
    for name in clips:
        shutil.copy(template / f"{name}.m2ts", stream / f"{name}.MTS")
    run([str(datesrt), "../PLAYLIST/00001.MPL"], cwd=stream)
    expected = sorted([f"{n}.MTS" for n in clips] + [f"{n}.srt" for n in clips] + ["playlist.srt"])
    expect(sorted(os.listdir(stream)) == expected, f"card: unexpected files {os.listdir(stream)}")
    for name in [*clips, "playlist"]:
        expect((stream / f"{name}.srt").read_bytes() == (template / f"{name}.srt").read_bytes(),
               f"card: {name}.srt differs from the one written beside the .m2ts clips")
    return stream


def mpv_home(scratch, name):
    """A home for mpv that keeps it headless (no window, no sound device) and has it print the
    subtitle text on its status line."""
    home = scratch / f"{name}-mpv-home"
    home.mkdir()
    (home / "mpv.conf").write_text("vo=null\nao=null\nterm-status-msg=subtitle: ${sub-text}\\n\n")
    return home


def shown_subtitles(output):
    """The subtitle texts mpv showed, each once, in order."""
    shown = []
    for text in re.findall(r"subtitle: ([^\r\n\x1b]+)", output):
        if not shown or shown[-1] != text:
            shown.append(text)
    return shown


def expect_default_picture_and_sound(path):
    """ffprobe: the picture and the sound of `path` are marked default, each of them."""
    marks = [(s["codec_type"], s["codec_name"], s["disposition"]["default"]) for s in
             probe(path, "-show_entries", "stream=codec_type,codec_name:stream_disposition=default")
             ["streams"] if s["codec_type"] in ("video", "audio")]
    expect(sorted(kind for kind, _, _ in marks) == ["audio", "video"],
           f"{path.name}: the picture and sound tracks are {marks}")
    for kind, codec, default in marks:
        expect(default == 1, f"{path.name}: the {kind} track ({codec}) is not marked default")
    print(f"  {path.name}: " + " and ".join(f"the {kind} ({codec})" for kind, codec, _ in marks)
          + " marked default")


def expect_default_track(path, scratch, wrote):
    """The dates are the one subtitle track of `path`, marked default, and mpv, given the file
    alone in a folder
    (no .srt beside it to load), selects that track by itself and shows every cue. The picture
    and the sound are marked default too."""
    expect_default_picture_and_sound(path)
    expect_dates_only_subtitle_track(path)
    alone = scratch / f"{path.name}-alone"
    alone.mkdir()
    shutil.copy(path, alone / path.name)
    output = run_recipe(f"mpv on {path.name} alone", f"mpv {path.name}\n", alone,
                        env={"MPV_HOME": str(mpv_home(scratch, path.name))})
    expect(re.search(r"\(\+\) Subs +--sid=1 ", output),
           f"mpv did not select the subtitle track of {path.name}:\n" + output)
    shown = shown_subtitles(output)
    expect(shown == [cue[2] for cue in wrote], f"mpv showed {shown} of {path.name}")
    print(f"  {path.name}: the subtitle track is marked default; mpv, with no .srt beside the "
          f"file, selected it and showed its {len(shown)} cues")


def run_recipe(name, commands, folder, env=None, user=None):
    """Runs the README's commands with bash in `folder`; its console output."""
    print(f"== recipe {name}:\n" + "".join(f"   $ {line}\n" for line in commands.splitlines()))
    args = ["bash", "-e", "-c", commands]
    # The commands call datesrt by name.
    env = {"PATH": f"{DATESRT.parent}:{os.environ['PATH']}", **(env or {})}
    if user:
        args = ["runuser", "-u", user, "--", "env", *(f"{k}={v}" for k, v in env.items())] + args
    result = subprocess.run(args, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, env={**os.environ, **(env or {})},
                            timeout=120)
    output = result.stdout.decode(errors="replace")
    expect(result.returncode == 0,
           f"recipe {name} ended with status {result.returncode}:\n{output[-3000:]}")
    return output


# --- The checks, one per recipe -------------------------------------------------------------

def check_play_mpv(commands, folder, scratch, clips, recipe="play-mpv"):
    output = run_recipe(recipe, commands, folder, env={"MPV_HOME": str(mpv_home(scratch, recipe))})
    # The clip's own PGS track is listed first; mpv picks the file beside it.
    expect(re.search(r"\(\+\) Subs +--sid=\d+ '00001.srt' \(subrip\) \(external\)", output),
           "mpv did not load and pick 00001.srt by itself:\n" + output)
    shown = shown_subtitles(output)
    wrote = [cue[2] for cue in read_cues(folder / "00001.srt")]
    expect(shown == wrote, f"mpv showed {shown}, datesrt wrote {wrote}")
    print(f"  mpv loaded 00001.srt and showed its {len(shown)} cues in order")


def check_play_mpv_card(commands, folder, scratch, clips):
    # mpv takes 00001.srt for 00001.MTS by the name without its extension, whatever that is.
    expect("00001.MTS" in commands, "the card's recipe does not play 00001.MTS")
    check_play_mpv(commands, folder, scratch, clips, recipe="play-mpv-card")


def check_play_vlc(commands, folder, scratch, clips):
    # VLC refuses to run as root, which CI is: it runs as nobody then, with a home of its own
    # whose vlcrc keeps it headless, ends it at the end of the clip and has it say what it does.
    home = scratch / "vlc-home"
    (home / ".config" / "vlc").mkdir(parents=True)
    (home / ".config" / "vlc" / "vlcrc").write_text(
        "intf=dummy\nvout=dummy\naout=dummy\nplay-and-exit=1\nverbose=2\n")
    user = None
    if os.geteuid() == 0:
        user = "nobody"
        for path in (scratch, *scratch.rglob("*")):
            path.chmod(0o777 if path.is_dir() else 0o666)
    output = run_recipe("play-vlc", commands, folder, env={"HOME": str(home)}, user=user)
    subtitle = folder / "00001.srt"
    expect(f"autodetected subtitle: {subtitle}" in output,
           "VLC did not find 00001.srt by itself:\n" + output[-3000:])
    expect("detected SubRIP format" in output, "VLC did not read 00001.srt as SubRip")
    cues = len(read_cues(subtitle))
    expect(f"loaded {cues} subtitles" in output, f"VLC did not load the {cues} cues")
    print(f"  VLC found 00001.srt beside the clip and loaded its {cues} cues")


def check_mkv(commands, folder, scratch, clips):
    run_recipe("mkv", commands, folder)
    output = folder / "00001.mkv"
    wrote = read_cues(folder / "00001.srt")
    expect_same_cues(subtitle_cues(output, "subrip"), wrote, output.name)
    expect_copied(clip_frames([folder / "00001.m2ts"]), output, output.name)
    expect_default_track(output, scratch, wrote)


def check_mp4(commands, folder, scratch, clips):
    run_recipe("mp4", commands, folder)
    output = folder / "00001.mp4"
    wrote = read_cues(folder / "00001.srt")
    expect_same_cues(subtitle_cues(output, "mov_text"), wrote, output.name)
    source = clip_frames([folder / "00001.m2ts"])
    expect_copied(source, output, output.name, kinds=("v",))
    # The sound as browsers play it in MP4: AAC, not the clip's AC-3, and as long as the clip's
    # but for the encoder's padding of its last frames (some 0.13 s).
    codec, packets = stream_frames(output, "a")
    expect(codec == "aac", f"{output.name}: the sound is {codec}, not AAC")
    seconds = [float(run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                          "stream=duration", "-of", "csv=p=0", str(path)]).decode().split()[0])
               for path in (folder / "00001.m2ts", output)]
    expect(abs(seconds[0] - seconds[1]) < 0.25,
           f"{output.name}: {seconds[1]} s of sound, the clip's {seconds[0]} s")
    print(f"  {output.name}: the sound is AAC, {len(packets)} packets, {seconds[1]:.2f} s as the "
          f"clip's {source['a'][0]} {seconds[0]:.2f} s")
    expect_default_track(output, scratch, wrote)


def check_burn(commands, folder, scratch, clips):
    # libass names the font file it picked in ffmpeg's report at the verbose level; FFREPORT
    # asks for that report without changing the command.
    report = scratch / "burn-report.log"
    run_recipe("burn", commands, folder, env={"FFREPORT": f"file={report}:level=40"})
    burnt = dated_clip(folder)
    log = report.read_text(errors="replace")
    fonts = re.findall(r"fontselect: \(([^,]+), .*?\) -> ([^,\s]+)", log)
    expect(fonts, "ffmpeg's report names no font")
    for family, file in fonts:
        expect("Mono" in Path(file).name, f"the date was drawn in {file}, not a monospace font")
    print(f"  font: {', '.join(sorted({f'{family} ({file})' for family, file in fonts}))}")
    # Mid-cue frames: the first three cues of 00001.srt, one second apart.
    times = [0.5, 1.5, 2.5]
    plain = [gray_frame(folder / "00001.m2ts", t) for t in times]
    dated = [gray_frame(burnt, t) for t in times]
    for t, p, d in zip(times, plain, dated):
        corner, rest = mean_difference(p, d, bottom_right), mean_difference(p, d, elsewhere)
        print(f"  {t} s: mean difference from the plain frame {corner:.2f} at bottom right, "
              f"{rest:.2f} elsewhere")
        expect(corner > 2.0, f"at {t} s the bottom right of the picture shows no date")
        expect(rest < 1.0, f"at {t} s the picture changed outside its bottom right")
    # From one second to the next the last digit changes: pixels that change strongly, at the
    # bottom right of the burnt frames, while the plain clip's bars stand still.
    for k in range(len(times) - 1):
        moved = changed_pixels(dated[k], dated[k + 1])
        still = changed_pixels(plain[k], plain[k + 1])
        print(f"  {times[k]} s to {times[k + 1]} s: {len(moved)} pixels changed, "
              f"{len(still)} in the plain clip")
        expect(len(moved) >= 20 and not still,
               f"the burnt-in date did not change from {times[k]} s to {times[k + 1]} s")
        expect(all(bottom_right(x, y) for x, y in moved),
               f"from {times[k]} s to {times[k + 1]} s the picture changed outside the date")
    # A progressive clip is left as it is: its pictures are not made into twice as many.
    counts = [picture_count(path) for path in (folder / "00001.m2ts", burnt)]
    expect(field_order(burnt) == "progressive" and counts[0] == counts[1],
           f"{burnt.name}: {counts[1]} pictures ({field_order(burnt)}), the clip's {counts[0]}")
    print(f"  {burnt.name}: progressive, {counts[1]} pictures as the clip's")
    burn_interlaced(commands, scratch, clips)


def field_order(path):
    """ffprobe's field order of the picture: "progressive", or the fields' order, "tt" (top
    field first) or "bb", "tb", "bt"."""
    return probe(path, "-select_streams", "v:0", "-show_entries",
                 "stream=field_order")["streams"][0]["field_order"]


def comb_teeth(frame):
    """The pixels outside the bottom right that stand out from the lines above and below them,
    both the same way, by more than an eighth of the range: the teeth of a comb, where the two
    fields of a picture show a moving edge at two places. A picture of one moment has none: its
    edges step from one line to the next."""
    teeth = 0
    for y in range(1, HEIGHT - 1):
        row = y * WIDTH
        for x in range(WIDTH):
            if elsewhere(x, y):
                up = frame[row + x] - frame[row - WIDTH + x]
                down = frame[row + x] - frame[row + WIDTH + x]
                teeth += min(abs(up), abs(down)) > 32 and (up > 0) == (down > 0)
    return teeth


def burn_interlaced(commands, scratch, clips):
    """The burn recipe on an interlaced 00001.m2ts (MOVING_BAR): each field becomes a picture
    of its own, progressive, with no comb, and the date is drawn at the bottom right."""
    folder = scratch / "burn-interlaced"
    shutil.copytree(scratch / "template", folder)
    (folder / "00001.m2ts").unlink()
    make_clips(folder, [("00001", dict(clips)["00001"])], interlaced=True)
    clip = folder / "00001.m2ts"
    expect(field_order(clip) == "tt", f"the interlaced test clip is {field_order(clip)}")
    run_recipe("burn on an interlaced clip", commands, folder)
    burnt = dated_clip(folder)
    counts = [picture_count(path) for path in (clip, burnt)]
    expect(field_order(burnt) == "progressive" and counts[1] == 2 * counts[0],
           f"{burnt.name}: {counts[1]} pictures ({field_order(burnt)}) of the clip's "
           f"{counts[0]}, not a progressive one for each of its {2 * counts[0]} fields")
    print(f"  interlaced 00001.m2ts ({field_order(clip)}, {counts[0]} pictures): {burnt.name} "
          f"progressive, {counts[1]} pictures, one a field")
    for t in (0.5, 1.5, 2.5):
        plain, dated = gray_frame(clip, t), gray_frame(burnt, t)
        woven, left = comb_teeth(plain), comb_teeth(dated)
        corner = mean_difference(plain, dated, bottom_right)
        print(f"  {t} s: {left} comb teeth, the clip's picture {woven}; mean difference "
              f"{corner:.2f} at bottom right")
        expect(woven > 1000, f"at {t} s the interlaced clip shows no comb: it tests nothing")
        expect(left == 0, f"at {t} s {burnt.name} shows {left} comb teeth")
        expect(corner > 2.0, f"at {t} s the bottom right of {burnt.name} shows no date")


def check_clips_card(commands, folder, scratch, clips):
    before = {p.name: p.read_bytes() for p in folder.glob("*.srt")}
    output = run_recipe("clips-card", commands, folder)
    listed = [f"{name}.MTS" for name, _ in clips]
    expect(output.splitlines() == listed, f"the card's clips listed as {output.splitlines()}, "
                                          f"not {listed}")
    for path in folder.glob("*.MTS"):
        expect(path.name in listed, f"{path.name} is in STREAM but not listed")
    expect({p.name: p.read_bytes() for p in folder.glob("*.srt")} == before,
           "running datesrt again changed the subtitle files")
    print(f"  listed {', '.join(listed)}, the clips of STREAM in the playlist's order")


def first_pictures(path, clip_frames_counts):
    """The time in ms of each clip's first picture in the joined file `path`, the clips having
    the given numbers of pictures, one after the other."""
    shown = sorted(round(float(f["pts_time"]) * 1000) for f in
                   probe(path, "-select_streams", "v", "-show_entries", "packet=pts_time")["packets"])
    expect(len(shown) == sum(clip_frames_counts),
           f"{path.name}: {len(shown)} pictures, the clips have {sum(clip_frames_counts)}")
    starts, first = [], 0
    for count in clip_frames_counts:
        starts.append(shown[first])
        first += count
    return starts


def first_cues(folder, names):
    """The start in ms of each clip's first cue in playlist.srt: its cues follow the cues of
    the clips before, as many as their own subtitle files hold."""
    playlist = read_cues(folder / "playlist.srt")
    starts, first = [], 0
    for name in names:
        starts.append(playlist[first][0])
        first += len(read_cues(folder / f"{name}.srt"))
    return starts


def picture_count(path):
    return int(probe(path, "-count_packets", "-select_streams", "v", "-show_entries",
                     "stream=nb_read_packets")["streams"][0]["nb_read_packets"])


def expect_in_step(folder, names, joined, fps):
    """Each clip's first picture in `joined` is within a picture of its first cue in
    playlist.srt; prints the offsets. Returns the largest."""
    pictures = first_pictures(joined, [picture_count(folder / f"{name}.MTS") for name in names])
    cues = first_cues(folder, names)
    offsets = [p - c for p, c in zip(pictures, cues)]
    for name, picture, cue, offset in zip(names, pictures, cues, offsets):
        print(f"  {name}.MTS: first picture at {picture} ms, its first cue at {cue} ms: "
              f"{offset:+d} ms")
    worst = max(offsets, key=abs)
    expect(abs(worst) < 1000 / fps, f"{joined.name}: a clip's picture is {worst} ms off its "
                                    f"dates, more than a picture ({1000 / fps:.0f} ms)")
    return worst


def check_join(commands, folder, scratch, clips):
    run_recipe("join", commands, folder)
    output = folder / "playlist.mkv"
    wrote = read_cues(folder / "playlist.srt")
    expect_same_cues(subtitle_cues(output, "subrip"), wrote, output.name)
    names = [name for name, _ in clips]
    source = clip_frames([folder / f"{name}.MTS" for name in names])
    expect_copied(source, output, output.name)
    playlist_ms = sum(ms for _, ms in clips)
    expect(wrote[-1][1] == playlist_ms, "playlist.srt does not end where the playlist ends")
    # expect_copied found the joined pictures to be the clips' own, frame for frame.
    frames = len(source["v"][1])
    expect(frames * 1000 == playlist_ms * FPS,
           f"{output.name}: {frames} frames at {FPS} per second, not {playlist_ms} ms")
    worst = expect_in_step(folder, names, output, FPS)
    print(f"  {output.name}: {frames} frames, {playlist_ms} ms of picture as the playlist; "
          f"every clip within {abs(worst)} ms of its dates")
    expect_default_track(output, scratch, wrote)
    join_sound_past(commands, scratch, clips)
    join_card_lengths(commands, scratch)


# How long the sound of join_sound_past()'s clips runs on after their picture and PlayItem end:
# some AC-3 blocks of 32 ms.
SOUND_PAST_MS = 200


def sound_packets(path):
    """The sound packets of `path` as (pts s, dts s, MD5 of the bytes)."""
    return [(float(p["pts_time"]), float(p["dts_time"]), p["data_hash"]) for p in
            probe(path, "-select_streams", "a", "-show_data_hash", "MD5", "-show_entries",
                  "packet=pts_time,dts_time,data_hash")["packets"]]


def join_sound_past(commands, scratch, clips):
    """The join recipe on a card whose clips' sound runs on SOUND_PAST_MS after their
    PlayItems end: ffmpeg says nothing of timestamps, and the joined sound is each clip's own
    sound packets up to its PlayItem's end (those whose decode time comes before it), at
    their times moved to where the clip starts, none moved further. The clips joined with
    their sound, as for the picture, show why: ffmpeg warns and moves the packets."""
    template = scratch / "template-sound-past"
    template.mkdir()
    for path in (scratch / "template").iterdir():
        if path.suffix != ".m2ts":
            shutil.copy(path, template / path.name)
    make_clips(template, clips, sound_past_ms=SOUND_PAST_MS)
    stream = lay_out_card(scratch / "join-sound-past", template, DATESRT)
    output = run_recipe(f"join on clips whose sound runs {SOUND_PAST_MS} ms past their end",
                        commands, stream)
    expect("Non-monotonous DTS" not in output and "Non-monotonic DTS" not in output,
           "ffmpeg moved packets of the join:\n" + output[-3000:])
    wanted, offset = [], 0
    for name, ms in clips:
        clip = stream / f"{name}.MTS"
        start = float(probe(clip, "-show_entries", "format=start_time")["format"]["start_time"])
        own = sound_packets(clip)
        expect(own[-1][1] - start > ms / 1000, f"{clip.name}: its sound ends before its PlayItem")
        wanted += [(round((pts - start) * 1000) + offset, md5) for pts, dts, md5 in own
                   if dts - start < ms / 1000]
        offset += ms
    joined = [(round(pts * 1000), md5) for pts, _, md5 in sound_packets(stream / "playlist.mkv")]
    expect(len(joined) == len(wanted) and all(
        got[1] == want[1] and abs(got[0] - want[0]) <= 1 for got, want in zip(joined, wanted)),
        f"playlist.mkv: {len(joined)} sound packets, not the clips' {len(wanted)} up to their "
        "ends at their times: " + str(next(((g, w) for g, w in zip(joined, wanted) if g != w),
                                             None)))
    # The sound's end cuts no picture: each clip's pictures end before its PlayItem does.
    pictures = [picture_count(path) for path in
                (stream / "playlist.mkv", *(stream / f"{name}.MTS" for name, _ in clips))]
    expect(pictures[0] == sum(pictures[1:]),
           f"playlist.mkv: {pictures[0]} pictures, the clips have {sum(pictures[1:])}")
    print(f"  no timestamp warning; playlist.mkv's {len(joined)} sound packets are the clips' "
          f"own up to each PlayItem's end, each at its time, and its {pictures[0]} pictures "
          "all the clips'")
    plain = subprocess.run(["ffmpeg", "-nostdin", "-f", "concat", "-i", "clips.txt", "-map",
                            "0:v", "-map", "0:a", "-c", "copy", "plain.mkv"], cwd=stream,
                           capture_output=True)
    expect(plain.returncode == 0, "ffmpeg failed on the clips joined with their sound")
    warned = len(re.findall(r"Non-monotonous DTS", plain.stderr.decode(errors="replace")))
    expect(warned, "the clips joined with their sound drew no warning: these clips do not show "
                   "what sound.txt is for")
    print(f"  the clips joined with their sound, as for the picture: {warned} warnings of "
          "non-monotonous DTS")


# The Sony card's clips are recorded at 50 fields a second, 25 pictures.
CARD_FPS = 25


def join_card_lengths(commands, scratch):
    """The join recipe on the Sony card of the test playlists, its clips made as long as its
    PlayItems: each clip's first picture against its first cue in playlist.srt. The concat
    demuxer left to its own lengths is measured too, to show that these clips would show the
    drift the PlayItems' lengths prevent."""
    print("== recipe join on the clips of a Sony card")
    card = scratch / "join-sony-card"
    bdmv = card / "PRIVATE" / "AVCHD" / "BDMV"
    (bdmv / "PLAYLIST").mkdir(parents=True)
    stream = bdmv / "STREAM"
    stream.mkdir()
    run([str(MAKE_SAMPLE), str(bdmv / "PLAYLIST" / "00001.MPL"), "sony-card"])
    console = run([str(DATESRT), "../PLAYLIST/00001.MPL"], cwd=stream)
    names = [n.decode() for n in re.findall(rb"FileName = \[(\w+)\.m2ts\]", console)]
    lengths = [read_cues(stream / f"{name}.srt")[-1][1] for name in names]
    # Small pictures of one colour, so that 2 hours of them take seconds to make.
    sups = scratch / "join-sony-card-pgs"
    sups.mkdir()
    for name, ms in zip(names, lengths):
        write_camcorder_sup(sups / f"{name}.sup", ms)
    jobs = [["ffmpeg", "-v", "error", "-f", "lavfi", "-i", f"color=c=gray:size=64x36:rate={CARD_FPS}",
             "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000",
             "-i", str(sups / f"{name}.sup"), "-t", f"{ms / 1000}", "-map", "0", "-map", "1",
             "-map", "2", "-c:v", "libx264", "-preset", "ultrafast", "-threads", "1",
             "-pix_fmt", "yuv420p", "-c:a", "ac3", "-c:s", "copy", *STREAM_IDS, "-f", "mpegts",
             "-mpegts_m2ts_mode", "1", f"{name}.MTS"] for name, ms in zip(names, lengths)]
    with ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        list(pool.map(lambda args: run(args, cwd=stream), jobs))
    for name in names:
        expect_camcorder_streams(stream / f"{name}.MTS")
    print("clips: " + ", ".join(f"{name}.MTS {ms} ms" for name, ms in zip(names, lengths)))
    run_recipe("join", commands, stream)
    wrote = read_cues(stream / "playlist.srt")
    joined = stream / "playlist.mkv"
    expect_same_cues(subtitle_cues(joined, "subrip"), wrote, joined.name)
    worst = expect_in_step(stream, names, joined, CARD_FPS)
    print(f"  every clip's first picture within {abs(worst)} ms of its first cue, "
          f"{len(names)} clips of {sum(lengths) / 1000:.3f} s")
    plain = stream / "plain.txt"
    plain.write_text("".join(f"file {name}.MTS\n" for name in names))
    run(["ffmpeg", "-v", "error", "-f", "concat", "-i", plain.name, "-i", "playlist.srt",
         "-map", "0:v", "-map", "0:a", "-map", "1", "-c", "copy", "plain.mkv"], cwd=stream)
    print("  the same clips joined without their lengths:")
    try:
        drift = expect_in_step(stream, names, stream / "plain.mkv", CARD_FPS)
    except CheckFailed as failure:
        print(f"  {failure}")
    else:
        raise CheckFailed(f"joined without their lengths, the clips were within {drift} ms of "
                          "their dates too: these clips do not show the drift")


# The clips the clip join runs on, made by the test clip writer as a camcorder writes them
# (make_camcorder_clip): file name, pictures at 25 a second, the camera's date at the first
# picture. Their sound starts 80 ms before the picture and ends some milliseconds after it. One
# is named in lower case, as clips copied by another program may be, amid the others.
CAMCORDER_CLIPS = [("00001.MTS", 62, "2021 1 17 17 33 17"),
                   ("00002.mts", 47, "2021 1 17 18 2 55"),
                   ("00003.MTS", 88, "2021 1 18 9 0 0")]
CAMCORDER_FPS = 25


def lay_out_clips(folder, cache):
    """A folder of clips with no playlist, as a camcorder wrote them; no subtitle files yet."""
    folder.mkdir()
    for name, frames, date in CAMCORDER_CLIPS:
        run([str(MAKE_CLIP), name, str(cache), str(frames), *date.split()], cwd=folder)
        expect_camcorder_streams(folder / name)
    print("clips: " + ", ".join(f"{name} {frames} pictures from {date}"
                                for name, frames, date in CAMCORDER_CLIPS))
    return folder


def expect_clips_in_step(folder, names, joined, subtitle):
    """Each clip's first picture in `joined` stands to its first cue in the `subtitle` file's
    cues as it stands to the first cue of its own subtitle file in the clip alone, within 2 ms
    (the cues count in milliseconds); prints the offsets. Returns the largest difference.
    `names` are the clips' file names."""
    pictures = first_pictures(joined, [picture_count(folder / name) for name in names])
    cues = [cue[0] for cue in subtitle]
    worst, first = 0, 0
    for name, picture in zip(names, pictures):
        own = read_cues(folder / f"{Path(name).stem}.srt")
        alone = probe(folder / name, "-show_entries", "format=start_time")["format"]
        shown = sorted(float(f["pts_time"]) for f in
                       probe(folder / name, "-select_streams", "v", "-show_entries",
                             "packet=pts_time")["packets"])
        in_clip = round((shown[0] - float(alone["start_time"])) * 1000) - own[0][0]
        in_join = picture - cues[first]
        print(f"  {name}: first picture at {picture} ms, its first cue at {cues[first]} ms: "
              f"{in_join:+d} ms, in the clip alone {in_clip:+d} ms")
        worst = max(worst, abs(in_join - in_clip), key=abs)
        first += len(own)
    expect(worst <= 2, f"{joined.name}: a clip's picture is {worst} ms off its dates")
    return worst


def check_join_clips(commands, folder, scratch, clips):
    run_recipe("join-clips", commands, folder)
    names = [name for name, _, _ in CAMCORDER_CLIPS]
    stems = [Path(name).stem for name in names]
    output = folder / "clips.mkv"
    made = sorted(os.listdir(folder))
    expect(made == sorted(names + [f"{n}.srt" for n in stems]
                          + ["clips.txt", "dates.txt", output.name]),
           f"the clip join left {made}")
    # The dates of each clip, from its first picture on: its own subtitle file's cues, moved
    # to where the clip starts in the joined file, after the clips before it, each as long
    # as ffprobe finds it.
    wrote, start = [], 0
    for name in names:
        wrote += [(a + start, b + start, text)
                  for a, b, text in read_cues(folder / f"{Path(name).stem}.srt")]
        length = probe(folder / name, "-show_entries", "format=duration")["format"]
        start += round(float(length["duration"]) * 1000)
    got = subtitle_cues(output, "subrip")
    expect(got == wrote, f"{output.name}: the cues {got}, not the clips' own {wrote}")
    print(f"  {output.name}: the {len(got)} cues of the clips' subtitle files, each clip's "
          "moved to where it starts")
    # Every clip's pictures and sound, the lower-case one's too, one after the other.
    expect_copied(clip_frames([folder / name for name in names]), output, output.name)
    worst = expect_clips_in_step(folder, names, output, got)
    print(f"  every clip's pictures within {abs(worst)} ms of its dates")
    expect_default_track(output, scratch, wrote)
    # The subtitle files joined without the clips' lengths: each ends at its last cue, before
    # its clip's sound does, and the dates would run ahead of the pictures.
    plain = folder / "plain.txt"
    plain.write_text("".join(f"file {name}.srt\n" for name in stems))
    run(["ffmpeg", "-v", "error", "-f", "concat", "-i", plain.name, "-i", "clips.mkv",
         "-map", "1:v", "-map", "0", "-c", "copy", "plain.mkv"], cwd=folder)
    print("  the subtitle files joined without the clips' lengths:")
    try:
        drift = expect_clips_in_step(folder, names, folder / "plain.mkv",
                                     subtitle_cues(folder / "plain.mkv", "subrip"))
    except CheckFailed as failure:
        print(f"  {failure}")
    else:
        raise CheckFailed(f"joined without their lengths, the dates were within {drift} ms of "
                          "the pictures too: these clips do not show the drift")


# The recordings of the joined clip (make_camcorder_clip, as CAMCORDER_CLIPS): pictures at 25
# a second, the camera's date at the first picture. `cat` joins them into one 00001.MTS, as a
# user's `cat` or `copy /b` does: each recording's PTS start again from the same value.
JOINED_RECORDINGS = [(62, "2021 1 17 17 33 17"), (47, "2021 1 17 18 2 55"),
                     (40, "2021 1 18 9 0 0")]


def lay_out_joined(folder, cache):
    """A folder with one clip of three recordings joined end to end, and the subtitle file
    datesrt-clip wrote for it."""
    folder.mkdir()
    joined = bytearray()
    for k, (frames, date) in enumerate(JOINED_RECORDINGS):
        part = folder / f"part{k}.MTS"
        run([str(MAKE_CLIP), part.name, str(cache), str(frames), *date.split()], cwd=folder)
        expect_camcorder_streams(part)
        joined += part.read_bytes()
        part.unlink()
    (folder / "00001.MTS").write_bytes(bytes(joined))
    run([str(DATESRT.parent / "datesrt-clip"), "00001.MTS"], cwd=folder)
    print("joined clip 00001.MTS: " + ", ".join(f"{frames} pictures from {date}"
                                                for frames, date in JOINED_RECORDINGS))
    return folder


def mdpm_date(data):
    """The date-time text of the camcorder's MDPM message in a picture's bytes (H.264 in
    MPEG-TS), as the subtitle files write it; None without one. The message is an SEI of
    unregistered user data: a UUID, "MDPM", a count, then 5-byte entries, 0x18 the time zone,
    the year's two halves and the month, 0x19 the day, hour, minute and second, all BCD."""
    raw = re.sub(rb"\x00\x00\x03", b"\x00\x00", data)
    at = raw.find(b"MDPM")
    if at < 0:
        return None
    entries = {}
    for k in range(raw[at + 4]):
        entry = raw[at + 5 + 5 * k:at + 10 + 5 * k]
        if len(entry) == 5:
            entries.setdefault(entry[0], entry[1:])
    if 0x18 not in entries or 0x19 not in entries:
        return None
    # The time zone (the date's first byte) is not BCD and not shown.
    high, low, month = (int(f"{b:02x}") for b in entries[0x18][1:])
    day, hour, minute, second = (int(f"{b:02x}") for b in entries[0x19])
    return (f"{high * 100 + low:04d}/{month:02d}/{day:02d} "
            f"{hour:02d}:{minute:02d}:{second:02d}")


def own_dates(clip):
    """Each picture's own date, in the order the pictures are shown: the clip's video packets
    in file order, a new recording where the decode time goes back, each recording's pictures
    by their PTS."""
    recordings = []
    last_dts = None
    for packet in probe(clip, "-select_streams", "v", "-show_entries", "packet=pts,dts,data",
                        "-show_data")["packets"]:
        dts = int(packet.get("dts", packet["pts"]))
        if last_dts is None or dts < last_dts:
            recordings.append([])
        last_dts = dts
        recordings[-1].append((int(packet["pts"]), mdpm_date(packet_bytes(packet["data"]))))
    return [date for recording in recordings for _, date in sorted(recording)]


def cue_at(cues, ms):
    """The text of the cue shown at `ms`, None between cues."""
    return next((text for start, end, text in cues if start <= ms < end), None)


def mpv_frames(folder, scratch, name, commands):
    """Runs `commands` (an mpv command line) with a headless mpv that starts paused and steps
    through the pictures one at a time, printing at each its time and the subtitle shown with
    it; returns them as (ms, text) in order. Played on a clock, mpv passes over some pictures
    between two looks. Its first look is at the start of the sound, before the first picture,
    and its last at the end of the sound, where it has left off the last pictures."""
    home = scratch / f"{name}-mpv-frames"
    (home / "scripts").mkdir(parents=True)
    (home / "mpv.conf").write_text("vo=null\nao=null\npause=yes\nkeep-open=always\n"
                                   "really-quiet=yes\n")
    # Every 10 ms: a new time is a new picture, looked at and stepped past. mpv passes over
    # the first step asked for at a join: a step that has not come in a second is asked for
    # again (a step asked for twice while the first is on its way would pass over a picture);
    # five seconds with no new picture, or the end, quit.
    (home / "scripts" / "frames.lua").write_text(
        "local shown = nil\n"
        "local waited = 0\n"
        "mp.add_periodic_timer(0.01, function()\n"
        "  local t = mp.get_property_number('time-pos')\n"
        "  if t == nil then return end\n"
        "  if t ~= shown then\n"
        "    shown = t\n"
        "    waited = 0\n"
        "    io.write(string.format('FRAME %.6f %s\\n', t, mp.get_property('sub-text', '')))\n"
        "    mp.command('frame-step')\n"
        "    return\n"
        "  end\n"
        "  waited = waited + 1\n"
        "  if mp.get_property_bool('eof-reached') or waited > 500 then\n"
        "    mp.command('quit')\n"
        "  elseif waited % 100 == 0 then\n"
        "    mp.command('frame-step')\n"
        "  end\n"
        "end)\n")
    output = run_recipe(name, commands, folder, env={"MPV_HOME": str(home)})
    return [(round(float(time) * 1000), text)
            for time, text in re.findall(r"^FRAME (\S+) ?(.*)$", output, re.MULTILINE)]


def judge_frames(what, looks, dates, cues):
    """Per picture: the date mpv showed with it, its own MDPM date and the subtitle file's cue
    at mpv's time of it agree. `looks` are mpv_frames(): after the one at the sound's start, one
    a picture in order, up to the one at the sound's end. Returns the pictures that disagree,
    as text."""
    judged = looks[1:-1]
    expect(len(dates) - 4 <= len(judged) <= len(dates),
           f"{what}: {len(looks)} looks for the clip's {len(dates)} pictures")
    wrong = []
    for k, ((ms, text), date) in enumerate(zip(judged, dates)):
        cue = cue_at(cues, ms)
        if text != date or cue != date:
            wrong.append(f"picture {k} at {ms} ms: its own date {date}, shown {text!r}, "
                         f"the cue at its time {cue!r}")
    return wrong


def check_play_mpv_joined(commands, folder, scratch, clips):
    expect("00001.MTS" in commands, "the joined clip's recipe does not play 00001.MTS")
    dates = own_dates(folder / "00001.MTS")
    cues = read_cues(folder / "00001.srt")
    recordings = len(JOINED_RECORDINGS)
    expect(len({d[:16] for d in dates}) >= recordings and None not in dates,
           "the joined clip's pictures do not carry the recordings' dates")
    shown = mpv_frames(folder, scratch, "play-mpv-joined", commands)
    wrong = judge_frames("mpv", shown, dates, cues)
    expect(not wrong, "mpv on the joined clip: " + "; ".join(wrong[:5]))
    print(f"  mpv showed each of {len(shown) - 2} pictures of the {len(dates)} of the "
          f"{recordings} recordings (all but the last it left off) with its own date, the cue "
          "of 00001.srt at its time")
    # Without the option, mpv starts its clock again at each recording: the later recordings'
    # pictures come at the first one's times, with its dates.
    plain = mpv_frames(folder, scratch, "mpv without the option", "mpv 00001.MTS\n")
    try:
        wrong = judge_frames("plain mpv", plain, dates, cues)
    except CheckFailed as failure:
        wrong = [str(failure)]
    expect(wrong, "plain mpv showed the joined clip's dates right too: the clip does not show "
                  "what the option is for")
    print(f"  without the option: {len(wrong)} pictures wrong, the first {wrong[0]}")


def wrong_in_file(path):
    """ffprobe's judge of a file made from a dated clip: each picture, at its own time in the
    file, against the cue of the file's subtitle track there. Returns the pictures whose own
    MDPM date is not that cue's text, as text, and the number of pictures."""
    cues = subtitle_cues(path, "subrip")
    pictures = sorted((round(float(packet["pts_time"]) * 1000),
                       mdpm_date(packet_bytes(packet["data"])))
                      for packet in probe(path, "-select_streams", "v", "-show_entries",
                                          "packet=pts_time,data", "-show_data")["packets"])
    wrong = [f"the picture at {ms} ms: its own date {date}, the cue there {cue_at(cues, ms)!r}"
             for ms, date in pictures if cue_at(cues, ms) != date]
    return wrong, len(pictures)


def dated_pictures(path, start=0.0):
    """Each picture of `path` as (ms, its own MDPM date), in the order shown, its time counted
    from `start` seconds."""
    return sorted((round((float(packet["pts_time"]) - start) * 1000),
                   mdpm_date(packet_bytes(packet["data"])))
                  for packet in probe(path, "-select_streams", "v", "-show_entries",
                                      "packet=pts_time,data", "-show_data")["packets"])


def start_time(path):
    """Where players put the start of `path`, and with it an .srt's zero: ffprobe's start."""
    return float(probe(path, "-show_entries", "format=start_time")["format"]["start_time"])


def gray_frames(path):
    """Every picture of `path` as it decodes, in the order shown, as gray bytes; the picture's
    width and height."""
    size = probe(path, "-select_streams", "v", "-show_entries", "stream=width,height")["streams"][0]
    width, height = size["width"], size["height"]
    raw = run(["ffmpeg", "-v", "error", "-i", str(path), "-fps_mode", "passthrough", "-f",
               "rawvideo", "-pix_fmt", "gray", "-"])
    return [raw[k:k + width * height] for k in range(0, len(raw), width * height)], width, height


def wrong_in_burnt(where, commands, pictures, plain):
    """The burn recipe's judge: each picture of the file the `commands` made in `where`, at its
    time there, against `pictures` (each picture of the clip as (ms, its own date), where
    00001.srt puts it, and `plain`, the same pictures decoded, gray_frames()): from the clip's
    first picture on, the file has one picture at each of their times; above the date each is
    that picture, as far as the pictures tell apart (the test pictures change once a second);
    and the date drawn into each is that picture's own. The date drawn is read by
    likeness: the recipe is run again once for each date of 00001.srt (and once for none), with
    a subtitle file that shows that date all through, and each picture is taken to show the
    date of the run whose picture it is most like, over the pixels in which those runs' pictures
    differ at the bottom right (the date's digits); a picture about as like two of them counts
    as wrong. Returns the pictures that disagree, as text, and the number of pictures of the
    file."""
    burnt = dated_clip(where)
    expect("00001.srt" in commands and burnt.name in commands,
           f"the burn recipe does not burn 00001.srt into {burnt.name}")
    times = sorted(round(float(packet["pts_time"]) * 1000) for packet in
                   probe(burnt, "-select_streams", "v", "-show_entries",
                         "packet=pts_time")["packets"])
    frames, width, height = gray_frames(burnt)
    expect(len(frames) == len(times), f"{burnt.name}: {len(frames)} pictures decoded, "
                                      f"{len(times)} stored")

    def like(k, text):
        srt = where / f"like-{k}.srt"
        # A cue that shows no date is one long after the clip's end.
        srt.write_text(f"1\n00:00:00,000 --> 10:00:00,000\n{text}\n\n" if text else
                       "1\n09:00:00,000 --> 10:00:00,000\nx\n\n")
        output = where / f"like-{k}.mp4"
        run(["bash", "-e", "-c", commands.replace("00001.srt", srt.name)
             .replace(burnt.name, output.name)], cwd=where)
        pictures = gray_frames(output)[0]
        expect(len(pictures) == len(frames), f"{output.name}: {len(pictures)} pictures, "
                                             f"{burnt.name} {len(frames)}")
        output.unlink()
        srt.unlink()
        return text, pictures

    texts = [None, *sorted({cue[2] for cue in read_cues(where / "00001.srt")})]
    with ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        likes = dict(pool.map(like, range(len(texts)), texts))
    wrong = []
    first = pictures[0][0]
    shown = [(ms, k) for k, ms in enumerate(times) if ms >= first]
    at = [ms for ms, _ in shown]
    if at != [ms for ms, _ in pictures]:
        k = next((k for k, (ms, _) in enumerate(pictures) if k >= len(at) or at[k] != ms),
                 len(pictures))
        wrong.append(f"{len(shown)} pictures from {first} ms on for the clip's {len(pictures)}, "
                     f"picture {k} at {at[k:k + 1]} ms, not at "
                     f"{[ms for ms, _ in pictures][k:k + 1]}")
    # The recipe draws the date at the bottom right; above it, every other pixel of every other
    # row tells the pictures apart.
    corner = [y * width + x for y in range(height * 3 // 4, height)
              for x in range(width // 2, width)]
    above = [y * width + x for y in range(0, height * 3 // 4, 2) for x in range(0, width, 2)]

    def unlike(a, b):
        return sum(abs(a[i] - b[i]) for i in above) / len(above)

    # The pictures that look alike (those of one second) stand for each other.
    kinds = []
    for picture in plain:
        if all(unlike(picture, kind) > 0.3 for kind in kinds):
            kinds.append(picture)
    for (ms, k), (_, date), picture in zip(shown, pictures, plain):
        nearest = min(unlike(frames[k], kind) for kind in kinds)
        if unlike(frames[k], picture) > nearest + 0.3:
            wrong.append(f"the picture at {ms} ms: not the clip's picture there "
                         f"({unlike(frames[k], picture):.2f} unlike it, {nearest:.2f} another)")
        digits = [i for i in corner
                  if max(like[k][i] for like in likes.values())
                  - min(like[k][i] for like in likes.values()) > 48]
        expect(digits, f"{burnt.name}: the runs' pictures at {ms} ms do not differ")
        distance = sorted((sum(abs(frames[k][i] - like[k][i]) for i in digits) / len(digits),
                           text or "") for text, like in likes.items())
        drawn = distance[0][1] if distance[1][0] > 1.25 * distance[0][0] else "?"
        if drawn != date:
            wrong.append(f"the picture at {ms} ms: its own date {date}, drawn {drawn!r}")
    return wrong, len(times)


def check_joined_timeline(commands, folder, scratch, clips):
    """The joined clip made one timeline: the same pictures and sound; each picture at its time
    there with its own date in 00001.srt, which datesrt-clip writes again for it; plain mpv, the
    Matroska recipe and the burn recipe on it show every picture with its own date. On the
    joined clip itself the two ffmpeg recipes do not; on one recording alone they do."""
    joined, one = folder / "00001.MTS", folder / "00001.m2ts"
    run_recipe("joined-timeline", commands, folder)
    expect(sorted(os.listdir(folder)) == ["00001.MTS", "00001.m2ts", "00001.srt"],
           f"the joined clip's recipe left {sorted(os.listdir(folder))}")
    expect_copied(clip_frames([joined]), one, one.name)
    cues = read_cues(folder / "00001.srt")
    pictures = dated_pictures(one, start_time(one))
    expect([date for _, date in pictures] == own_dates(joined),
           f"{one.name}: its pictures are not the joined clip's in their order")
    wrong = [f"the picture at {ms} ms: its own date {date}, the cue there {cue_at(cues, ms)!r}"
             for ms, date in pictures if cue_at(cues, ms) != date]
    expect(not wrong, f"{one.name} with 00001.srt: " + "; ".join(wrong[:5]))
    print(f"  {one.name}: each of its {len(pictures)} pictures, at its time from the clip's "
          "start, with its own date in 00001.srt")
    again = scratch / "joined-timeline-again"
    again.mkdir()
    run([str(DATESRT.parent / "datesrt-clip"), "-o", str(again), one.name], cwd=folder)
    expect((again / "00001.srt").read_bytes() == (folder / "00001.srt").read_bytes(),
           f"datesrt-clip writes another 00001.srt for {one.name}")
    print(f"  datesrt-clip writes the same 00001.srt for {one.name}")
    recipes = readme_recipes(README.read_text())
    expect("mpv 00001.m2ts" in recipes["play-mpv"], "the play recipe does not play 00001.m2ts")
    # mpv's looks (mpv_frames()) are paired with the pictures by time, so that a picture mpv
    # steps over under load moves no other.
    shown = mpv_frames(folder, scratch, "play-mpv on the one timeline", recipes["play-mpv"])[1:-1]
    expect(len(pictures) - 4 <= len(shown) <= len(pictures),
           f"mpv on {one.name}: {len(shown)} looks for the clip's {len(pictures)} pictures")
    wrong = []
    for ms, text in shown:
        date = next((date for at, date in pictures if abs(at - ms) <= 1), "no picture")
        if text != date or cue_at(cues, ms) != date:
            wrong.append(f"the picture at {ms} ms: its own date {date}, shown {text!r}, the cue "
                         f"at its time {cue_at(cues, ms)!r}")
    expect(not wrong, f"mpv on {one.name}: " + "; ".join(wrong[:5]))
    print(f"  plain mpv showed each of {len(shown)} pictures of the {len(pictures)} with its own "
          "date, the cue of 00001.srt at its time")
    # The Matroska and burn recipes, as written for 00001.m2ts, on the one timeline, on the
    # joined clip itself and on its first recording alone, each with its own 00001.srt.
    frames, date = JOINED_RECORDINGS[0]
    for label, clip in (("the one timeline", one), ("the joined clip", joined),
                        ("one recording", None)):
        where = scratch / f"joined-{label.replace(' ', '-')}"
        where.mkdir()
        if clip:
            shutil.copy(clip, where / "00001.m2ts")
            shutil.copy(folder / "00001.srt", where / "00001.srt")
            own, plain = pictures, gray_frames(one)[0]
        else:
            run([str(MAKE_CLIP), "00001.m2ts", str(scratch / "clip-cache"), str(frames),
                 *date.split()], cwd=where)
            run([str(DATESRT.parent / "datesrt-clip"), "00001.m2ts"], cwd=where)
            own = dated_pictures(where / "00001.m2ts", start_time(where / "00001.m2ts"))
            plain = gray_frames(where / "00001.m2ts")[0]
        run_recipe(f"mkv on {label}", recipes["mkv"], where)
        in_mkv, mkv_pictures = wrong_in_file(where / "00001.mkv")
        run_recipe(f"burn on {label}", recipes["burn"], where)
        in_burnt, burnt_pictures = wrong_in_burnt(where, recipes["burn"], own, plain)
        if clip == joined:
            expect(in_mkv and in_burnt, f"the recipes on the joined clip itself show every "
                                        "picture with its own date: the README says they do not")
            print(f"  on the joined clip itself: 00001.mkv has {len(in_mkv)} of its "
                  f"{mkv_pictures} pictures off their dates, the first {in_mkv[0]}; "
                  f"{dated_clip(where).name}: {in_burnt[0]}; {len(in_burnt) - 1} pictures "
                  f"wrong, the first {in_burnt[1:2]}")
        else:
            expect(not in_mkv, f"00001.mkv of {label}: " + "; ".join(in_mkv[:5]))
            expect(not in_burnt, f"{dated_clip(where).name} of {label}: "
                                 + "; ".join(in_burnt[:5]))
            print(f"  on {label}: each of the {mkv_pictures} pictures of 00001.mkv, at its time "
                  f"there, with its own date in the subtitle track; each of the {len(own)} of "
                  f"{dated_clip(where).name} ({burnt_pictures} stored) with its own date drawn")


def check_webvtt(commands, folder, scratch, clips):
    run_recipe("webvtt", commands, folder)
    output = folder / "playlist.vtt"
    expect(output.read_bytes().startswith(b"WEBVTT"), f"{output.name} is not WebVTT")
    expect_same_cues(read_cues(output), read_cues(folder / "playlist.srt"), output.name)


CHECKS = {
    "play-mpv": check_play_mpv,
    "play-mpv-card": check_play_mpv_card,
    "play-vlc": check_play_vlc,
    "play-mpv-joined": check_play_mpv_joined,
    "joined-timeline": check_joined_timeline,
    "mkv": check_mkv,
    "mp4": check_mp4,
    "burn": check_burn,
    "clips-card": check_clips_card,
    "join": check_join,
    "join-clips": check_join_clips,
    "webvtt": check_webvtt,
}
# The recipes that run in a card's STREAM folder (lay_out_card), not beside the .m2ts clips.
CARD_RECIPES = {"play-mpv-card", "clips-card", "join"}
# The recipes that run in a folder of clips without their playlist (lay_out_clips).
CLIP_RECIPES = {"join-clips"}
# The recipes that run beside a clip of recordings joined end to end (lay_out_joined).
JOINED_RECIPES = {"play-mpv-joined", "joined-timeline"}


def clip_frames(paths):
    """stream_frames() of the clips `paths`, one after the other."""
    frames = {}
    for stream in ("v", "a"):
        decoded = [stream_frames(path, stream) for path in paths]
        expect(len({codec for codec, _ in decoded}) == 1, "the clips' codecs differ")
        frames[stream] = (decoded[0][0], [md5 for _, clip in decoded for md5 in clip])
    return frames


def dated_clip(folder):
    """The one file the burn recipe made."""
    made = [p for p in folder.iterdir() if p.stem.startswith("00001-")]
    expect(len(made) == 1, f"the burn recipe made {[p.name for p in made]}, not one file")
    return made[0]


# --- Commands -------------------------------------------------------------------------------

def check(args):
    text = README.read_text()
    # The README shows the picture that `picture` makes (docs/make-picture.sh).
    expect(f"]({PICTURE.relative_to(ROOT)})" in text, f"the README does not show {PICTURE.name}")
    expect(PICTURE.read_bytes().startswith(b"\x89PNG\r\n"), f"{PICTURE} is not a PNG")
    recipes = readme_recipes(text)
    expect(set(recipes) == set(CHECKS),
           f"README recipes {sorted(recipes)} are not the checked ones {sorted(CHECKS)}")
    global DATESRT, MAKE_SAMPLE, MAKE_CLIP
    datesrt = DATESRT = Path(args.datesrt).resolve()
    MAKE_SAMPLE = Path(args.make_sample).resolve()
    MAKE_CLIP = Path(args.make_clip).resolve()
    with tempfile.TemporaryDirectory(prefix="datesrt-recipes.") as scratch:
        scratch = Path(scratch)
        template = scratch / "template"
        clips = lay_out(template, datesrt)
        print("clips: " + ", ".join(f"{name}.m2ts {ms} ms" for name, ms in clips))
        for name, commands in recipes.items():
            folder = scratch / name
            if name in CARD_RECIPES:
                folder = lay_out_card(folder, template, datesrt)
            elif name in CLIP_RECIPES:
                folder = lay_out_clips(folder, scratch / "clip-cache")
            elif name in JOINED_RECIPES:
                folder = lay_out_joined(folder, scratch / "clip-cache")
            else:
                shutil.copytree(template, folder)
            CHECKS[name](commands, folder, scratch, clips)
    print(f"all {len(recipes)} recipes of the README ran and passed their checks")


def picture(args):
    """One frame of the first clip with the date burnt in by the README's burn recipe."""
    global DATESRT
    DATESRT = Path(args.datesrt).resolve()
    commands = readme_recipes(README.read_text())["burn"]
    with tempfile.TemporaryDirectory(prefix="datesrt-picture.") as scratch:
        folder = Path(scratch) / "clips"
        lay_out(folder, DATESRT)
        run_recipe("burn", commands, folder)
        run(["ffmpeg", "-v", "error", "-y", "-i", str(dated_clip(folder)), "-ss", "1.5",
             "-frames:v", "1", str(Path(args.out).resolve())])
    print(f"wrote {args.out}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    for name in ("check", "picture"):
        command = sub.add_parser(name)
        command.add_argument("--datesrt", required=True, help="the datesrt program to run")
        if name == "check":
            command.add_argument("--make-sample", required=True,
                                 help="tests' make_sample, which writes the Sony card's playlist")
            command.add_argument("--make-clip", required=True,
                                 help="tests' make_camcorder_clip, which writes the clips that "
                                      "the clip join runs on")
        if name == "picture":
            command.add_argument("--out", required=True, help="the PNG to write")
    args = parser.parse_args()
    try:
        {"check": check, "picture": picture}[args.command](args)
    except CheckFailed as failure:
        print(f"recipes: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
