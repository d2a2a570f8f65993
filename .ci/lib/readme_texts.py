#!/usr/bin/env python3
"""Holds the README's and the manual page's texts against the program's.

- The console messages: every text of the message table in src/driver/messages.cpp, decoded
  from its Shift_JIS bytes, is a row of the README's message table (the one after the marker
  "<!-- check: messages -->") and a tag of the manual page's DIAGNOSTICS, in the table's order,
  each row and tag a text of the table with example values in place of its "%s" and "%d".
- The console examples: every plain fenced block of the README (one without a language) follows
  a marker "<!-- console: COMMAND -->" and is what COMMAND prints, converted from code page 932,
  when it runs with bash in the STREAM folder of a card whose PLAYLIST/00001.MPL is the sample
  playlist and where datesrt has written the sample's subtitle files. The folder also holds
  the clip 00010.MTS of tests/make_readme_clip.cpp (the test clip writer's two seconds, dated across
  three seconds of the camera's clock), and datesrt-clip has written its 00010.srt. A block with
  a language (```text, ```sh) is not console output and is not run.

  readme_texts.py --datesrt build/datesrt --datesrt-clip build/datesrt-clip \
      --make-clip build/tests/make_readme_clip
"""

import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
README = ROOT / "README.md"
MANUAL = ROOT / "man" / "datesrt.1"
MESSAGES = ROOT / "src" / "driver" / "messages.cpp"
SAMPLE = ROOT / "examples" / "00001.mpls"

ESCAPE = re.compile(rb'\\(x[0-9A-Fa-f]+|[0-7]{1,3}|.)')
SIMPLE_ESCAPES = {b"n": b"\n", b"t": b"\t", b"\\": b"\\", b'"': b'"', b"'": b"'", b"?": b"?"}


class CheckFailed(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise CheckFailed(message)


# --- The program's message table ------------------------------------------------------------

def unescape(literal):
    """The bytes of the body of a C string literal."""
    def one(match):
        escape = match.group(1)
        if escape[:1] == b"x":
            return bytes([int(escape[1:], 16)])
        if escape[:1].isdigit():
            return bytes([int(escape, 8)])
        expect(escape in SIMPLE_ESCAPES, f"messages.cpp: unknown escape \\{escape.decode()}")
        return SIMPLE_ESCAPES[escape]
    return ESCAPE.sub(one, literal)


def message_texts():
    """The texts of kMessageTexts as (key, text), decoded from code page 932. Each entry's
    comment gives its key and byte length, which the decoded bytes must have."""
    source = MESSAGES.read_bytes()
    table = re.search(rb"kMessageTexts\[kMessageCount\] = \{(.*?)\n\};", source, re.S)
    expect(table, f"{MESSAGES.name}: no kMessageTexts table")
    entries = re.findall(rb"// (Msg\w+), (\d+) bytes:[^\n]*\n\s*((?:\"(?:[^\"\\]|\\.)*\"\s*)+),",
                         table.group(1))
    expect(entries, f"{MESSAGES.name}: no entries in kMessageTexts")
    texts = []
    for key, length, literals in entries:
        data = b"".join(unescape(body) for body in re.findall(rb'"((?:[^"\\]|\\.)*)"', literals))
        expect(len(data) == int(length), f"{MESSAGES.name}: {key.decode()} decodes to "
                                         f"{len(data)} bytes, its comment says {int(length)}")
        texts.append((key.decode(), data.decode("cp932")))
    keys = re.search(rb"enum MessageKey : int \{(.*?)kMessageCount", (
        ROOT / "include" / "datesrt" / "messages.hpp").read_bytes(), re.S)
    expect([k for k, _ in texts] == re.findall(r"Msg\w+", keys.group(1).decode()),
           f"{MESSAGES.name}: the table's entries are not the message keys, in their order")
    return texts


def console_lines(texts):
    """The texts as console lines: a text without a line end at its end runs on into the next
    one (the clip's name, then its subtitle file's), and a line's blanks and line ends around
    it are left out. Each as (keys, regular expression) with ".+" for each "%s" and "%d"."""
    lines = []
    pending_keys, pending = [], ""
    for key, text in texts:
        pending_keys.append(key)
        pending += text
        if text.endswith("\n"):
            pieces = re.split(r"%[sd]", pending.strip(" \n"))
            lines.append(("+".join(pending_keys),
                          re.compile(".+".join(re.escape(piece) for piece in pieces))))
            pending_keys, pending = [], ""
    expect(not pending_keys, f"{pending_keys} do not end a line")
    return lines


def expect_lines(lines, shown, where):
    """The shown texts are the console lines, one each, in the same order."""
    expect(len(shown) == len(lines),
           f"{where}: {len(shown)} messages, the program has {len(lines)} lines of messages")
    for (keys, pattern), text in zip(lines, shown):
        expect(pattern.fullmatch(text),
               f"{where}: {text!r} is not the text of {keys}, {pattern.pattern!r}")
    print(f"{where}: the {len(lines)} lines of messages, in the program's order")


def readme_message_table(readme):
    """The first cells of the rows of the README's message table, each one code span."""
    lines = readme.splitlines()
    markers = [i for i, line in enumerate(lines) if line == "<!-- check: messages -->"]
    expect(len(markers) == 1, f"README: {len(markers)} markers <!-- check: messages -->, not 1")
    rows = []
    for line in lines[markers[0] + 3:]:
        if not line.startswith("|"):
            break
        cell = line.split("|")[1].strip()
        span = re.fullmatch(r"`([^`]+)`", cell)
        expect(span, f"README: the message table's first cell is not one code span: {cell}")
        rows.append(span.group(1).strip())
    expect(lines[markers[0] + 2].startswith("|---"), "README: no table after the messages marker")
    return rows


def roff_text(line):
    """The text of a tag line of the manual page: a font macro's arguments run together, or a
    plain line, without the font changes, break points and escapes."""
    words = line
    if line.startswith("."):
        macro, _, rest = line.partition(" ")
        expect(macro in (".B", ".I", ".BI", ".IB", ".BR", ".RB", ".IR", ".RI"),
               f"manual page: the tag {line!r} is not a font macro")
        words = "".join(shlex.split(rest, posix=True))
    words = re.sub(r"\\f[BIRP]", "", words).replace(r"\:", "").replace(r"\-", "-")
    expect("\\" not in words, f"manual page: an escape left in the tag {line!r}")
    return words.strip(" ")


def manual_diagnostics(manual):
    """The tags of the manual page's DIAGNOSTICS: the line after each .TP."""
    lines = manual.splitlines()
    expect(lines.count(".SH DIAGNOSTICS") == 1, "manual page: not one DIAGNOSTICS section")
    start = lines.index(".SH DIAGNOSTICS")
    end = next(i for i in range(start + 1, len(lines)) if lines[i].startswith(".SH "))
    return [roff_text(lines[i + 1]) for i in range(start, end) if lines[i] == ".TP"]


# --- The README's console examples ----------------------------------------------------------

def console_examples(readme):
    """The plain fenced blocks of the README as (command, text): each must follow a marker."""
    lines = readme.splitlines()
    examples = []
    i = 0
    while i < len(lines):
        if lines[i].startswith("```"):
            closing = next(j for j in range(i + 1, len(lines)) if lines[j].startswith("```"))
            if lines[i] == "```":
                k = i - 1
                while k >= 0 and not lines[k].strip():
                    k -= 1
                marker = re.fullmatch(r"<!-- console: (.+) -->", lines[k]) if k >= 0 else None
                expect(marker, f"README line {i + 1}: a console example without a marker "
                               "<!-- console: COMMAND --> before it")
                examples.append((marker.group(1), "\n".join(lines[i + 1:closing])))
            i = closing
        i += 1
    return examples


def normalized(text):
    """Lines without the blanks at their ends (a README's editor drops them), and without the
    empty lines at the end."""
    return "\n".join(line.rstrip(" \r") for line in text.split("\n")).rstrip("\n")


def check_examples(readme, datesrt, datesrt_clip, make_clip):
    examples = console_examples(readme)
    with tempfile.TemporaryDirectory(prefix="datesrt-readme.") as scratch:
        bdmv = Path(scratch) / "PRIVATE" / "AVCHD" / "BDMV"
        (bdmv / "PLAYLIST").mkdir(parents=True)
        stream = bdmv / "STREAM"
        stream.mkdir()
        shutil.copy(SAMPLE, bdmv / "PLAYLIST" / "00001.MPL")
        env = {**os.environ, "PATH": f"{datesrt.parent}:{datesrt_clip.parent}:{os.environ['PATH']}",
               "LC_ALL": "C.UTF-8"}
        subprocess.run([str(datesrt), "../PLAYLIST/00001.MPL"], cwd=stream, check=True,
                       stdout=subprocess.DEVNULL, env=env)
        # ffmpeg's encodes are kept outside the card, which holds the clip alone.
        made = subprocess.run([str(make_clip), str(stream / "00010.MTS"),
                               str(Path(scratch) / "encodes")], env=env)
        expect(made.returncode == 0, f"{make_clip.name} did not write the example clip")
        subprocess.run([str(datesrt_clip), "00010.MTS"], cwd=stream, check=True,
                       stdout=subprocess.DEVNULL, env=env)
        for command, text in examples:
            result = subprocess.run(["bash", "-c", f"set -o pipefail; {command} | iconv -c -f CP932 -t UTF-8"],
                                    cwd=stream, capture_output=True, env=env)
            expect(result.returncode == 0, f"README: {command} ended with status "
                                           f"{result.returncode}: {result.stderr.decode()}")
            printed = result.stdout.decode()
            expect(normalized(printed) == normalized(text),
                   f"README: the example of {command} is not what it prints, which is:\n{printed}")
            print(f"README: {command}: {len(text.splitlines())} lines, as printed")
    print(f"README: all {len(examples)} console examples are what their commands print")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--datesrt", required=True, help="the datesrt program to run")
    parser.add_argument("--datesrt-clip", required=True, help="the datesrt-clip program to run")
    parser.add_argument("--make-clip", required=True,
                        help="the program that writes the example clip (tests/make_readme_clip.cpp)")
    args = parser.parse_args()
    try:
        lines = console_lines(message_texts())
        readme = README.read_text()
        expect_lines(lines, readme_message_table(readme), "README's message table")
        expect_lines(lines, manual_diagnostics(MANUAL.read_text()), "manual page's DIAGNOSTICS")
        check_examples(readme, Path(args.datesrt).resolve(), Path(args.datesrt_clip).resolve(),
                       Path(args.make_clip).resolve())
    except CheckFailed as failure:
        print(f"readme texts: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
