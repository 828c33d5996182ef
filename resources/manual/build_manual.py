#!/usr/bin/env python3
"""Compiles the manual's pages into lm.chm with chmcmd.

The pages are kept in UTF-8; the help viewer reads a Japanese help file
(language 0x411) as Shift_JIS, so every text file is written into the work
folder as Shift_JIS (code page 932) before chmcmd compiles it there. A
character that code page 932 has no byte for stops the build, and so does a
page that does not say it is Shift_JIS.

    build_manual.py --chmcmd /usr/bin/chmcmd --work build/lm64/manual --out build/lm64/lm.chm
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PROJECT = 'lm.hhp'
TEXT_KINDS = ('.hhp', '.hhc', '.html', '.css')
CHARSET = re.compile(rb'<meta http-equiv="Content-Type" content="text/html; charset=Shift_JIS">')


def project_files():
    """The project file, its contents file and the files its [FILES] section names."""
    names = [PROJECT]
    section = None
    with open(os.path.join(HERE, PROJECT), encoding='utf-8') as f:
        for line in f:
            line = line.strip()
            if line.startswith('['):
                section = line
            elif section == '[FILES]' and line:
                names.append(line)
            elif section == '[OPTIONS]' and line.startswith('Contents file='):
                names.append(line.split('=', 1)[1])
    return names


def to_shift_jis(name):
    with open(os.path.join(HERE, name), encoding='utf-8') as f:
        text = f.read()
    try:
        data = text.replace('\r\n', '\n').replace('\n', '\r\n').encode('cp932')
    except UnicodeEncodeError as e:
        line = text.count('\n', 0, e.start) + 1
        sys.exit(f'{name}:{line}: {text[e.start:e.end]!r} has no Shift_JIS byte')
    if name.endswith(('.html', '.hhc')) and not CHARSET.search(data):
        sys.exit(f'{name}: the page does not declare charset=Shift_JIS')
    return data


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--chmcmd', required=True)
    parser.add_argument('--work', required=True)
    parser.add_argument('--out', required=True)
    args = parser.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    for name in project_files():
        target = os.path.join(args.work, name)
        if name.endswith(TEXT_KINDS):
            with open(target, 'wb') as f:
                f.write(to_shift_jis(name))
        else:
            shutil.copyfile(os.path.join(HERE, name), target)

    run = subprocess.run([args.chmcmd, PROJECT], cwd=args.work,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors='replace')
    compiled = os.path.join(args.work, 'lm.chm')
    if run.returncode != 0 or not os.path.isfile(compiled):
        sys.stderr.write(run.stdout)
        sys.exit(f'chmcmd failed ({run.returncode})')
    os.replace(compiled, args.out)


if __name__ == '__main__':
    main()
