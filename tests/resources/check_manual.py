#!/usr/bin/env python3
"""Reads the manual the build compiled with 7-Zip, a CHM reader the project
did not write, and checks what the help viewer relies on: a compiled help
file for Japanese (language 0x411 in its header and system table) whose
first page is the top page, and every page of the project in it as
Shift_JIS text that says so, reading the same as its source, with no link to
a page that is not there.

    check_manual.py lm.chm resources/manual
"""
import os
import re
import struct
import subprocess
import sys

JAPANESE = 0x411
CHARSET = 'content="text/html; charset=Shift_JIS"'

failures = []


def fail(message):
    failures.append(message)


def seven_zip(*args):
    run = subprocess.run(['7z', *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if run.returncode != 0:
        sys.exit(f'7z {" ".join(args)} failed: {run.stderr.decode(errors="replace")}')
    return run.stdout


def listing(chm):
    """The archive type 7-Zip recognised and the names of the files in it."""
    text = seven_zip('l', '-slt', chm).decode('utf-8', errors='replace')
    kind = re.search(r'^Type = (.*)$', text, re.M)
    names = re.findall(r'^Path = (.*)$', text, re.M)[1:]  # the first is the archive itself
    return (kind.group(1) if kind else None), names


def entry(chm, name):
    return seven_zip('x', '-so', chm, name)


def project(source):
    """The [OPTIONS] of the project file and the files of its [FILES] section."""
    options, files, section = {}, [], None
    with open(os.path.join(source, 'lm.hhp'), encoding='utf-8') as f:
        for line in f:
            line = line.strip()
            if line.startswith('['):
                section = line
            elif section == '[OPTIONS]' and '=' in line:
                key, value = line.split('=', 1)
                options[key] = value
            elif section == '[FILES]' and line:
                files.append(line)
    return options, files


def system_table(data):
    """The entries of #SYSTEM by code: after a 4-byte version, code, length, bytes."""
    entries, at = {}, 4
    while at + 4 <= len(data):
        code, length = struct.unpack_from('<HH', data, at)
        entries[code] = data[at + 4:at + 4 + length]
        at += 4 + length
    return entries


def check_header(chm):
    with open(chm, 'rb') as f:
        head = f.read(0x18)
    if head[:4] != b'ITSF':
        fail(f'{chm} does not start with ITSF: {head[:4]!r}')
    elif struct.unpack_from('<I', head, 0x14)[0] != JAPANESE:
        fail(f'header language is 0x{struct.unpack_from("<I", head, 0x14)[0]:x}, not 0x{JAPANESE:x}')


def check_system(chm, options):
    table = system_table(entry(chm, '#SYSTEM'))
    topic = table.get(2, b'').rstrip(b'\0')
    if topic != options['Default topic'].encode('ascii'):
        fail(f'the default topic is {topic!r}, not {options["Default topic"]}')
    title = table.get(3, b'').rstrip(b'\0')
    if title.decode('cp932', errors='replace') != options['Title']:
        fail(f'the title {title!r} does not read {options["Title"]} as Shift_JIS')
    language = struct.unpack_from('<I', table.get(4, b'\0' * 4))[0]
    if language != JAPANESE:
        fail(f'the system table says language 0x{language:x}, not 0x{JAPANESE:x}')


def check_page(chm, source, name, names):
    try:
        text = entry(chm, name).decode('cp932')
    except UnicodeDecodeError as e:
        fail(f'{name} is not Shift_JIS text: {e}')
        return
    with open(os.path.join(source, name), encoding='utf-8') as f:
        wanted = f.read()
    if text.replace('\r\n', '\n') != wanted.replace('\r\n', '\n'):
        fail(f'{name} does not read the same as its source')
    if name.endswith(('.html', '.hhc')) and CHARSET not in text:
        fail(f'{name} does not declare charset=Shift_JIS')
    for target in re.findall(r'(?:href|value)="([^"#:]+\.(?:html|css))"', text):
        if target not in names:
            fail(f'{name} links to {target}, which is not in the help file')


def main():
    chm, source = sys.argv[1], sys.argv[2]
    kind, names = listing(chm)
    if kind != 'Chm':
        sys.exit(f'7-Zip reads {chm} as {kind}, not as a compiled help file')
    options, files = project(source)
    contents = options['Contents file']
    for name in files + [contents, '#SYSTEM']:
        if name not in names:
            fail(f'{name} is missing from the help file')
    check_header(chm)
    if '#SYSTEM' in names:
        check_system(chm, options)
    for name in files + [contents]:
        if name in names:
            check_page(chm, source, name, names)
    for message in failures:
        print(message)
    if failures:
        sys.exit(1)
    print(f'{chm}: {len(files)} files and the contents in a Japanese help file, first page '
          f'{options["Default topic"]}')


if __name__ == '__main__':
    main()
