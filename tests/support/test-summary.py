#!/usr/bin/env python3
"""Counts the passed, skipped and failed tests of each test program from the
output its runs left (tests/support/wine-run.sh writes it when LM_TEST_LOG is
set), lists every skipped test with its reason, and every failed or
unfinished test with the first lines it printed: the end of a long run's
output then says what went wrong.

A test program run again after the emulator died has several runs in its
file: a test counts once, by its last result.
"""
import os
import re
import sys

RUN = re.compile(r"^\[ RUN      \] (\S+)")
RESULT = re.compile(r"^\[(       OK |  SKIPPED |  FAILED  )\] ([^ ,]+).*\(\d+ ms\)$")
SKIP_PLACE = re.compile(r"^.+:\d+: Skipped$")


FAILURE_LINES = 8


def read_runs(path):
    """The last result of every test started in the file, the skip reasons,
    what each test printed in its last run and the number of runs."""
    results = {}
    reasons = {}
    printed = {}
    runs = 0
    current = None
    reason = None
    want_reason = False
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if line.startswith("[==========] Running"):
                runs += 1
                current = None
            m = RUN.match(line)
            if m:
                current = m.group(1)
                results.setdefault(current, "unfinished")
                printed[current] = []
                reason = None
                want_reason = False
                continue
            if current and not RESULT.match(line):
                printed[current].append(line)
            if want_reason:
                reason = line.strip()
                want_reason = False
                continue
            if current and SKIP_PLACE.match(line):
                want_reason = True
                continue
            m = RESULT.match(line)
            if m:
                kind = {"       OK ": "passed", "  SKIPPED ": "skipped", "  FAILED  ": "failed"}[m.group(1)]
                results[m.group(2)] = kind
                if kind == "skipped":
                    reasons[m.group(2)] = reason or "no reason given"
                current = None
    return results, reasons, printed, runs


def main(paths):
    kinds = ("passed", "skipped", "failed", "unfinished")
    rows = []
    skipped = []
    failed = []
    for path in sorted(p for p in paths if os.path.isfile(p)):
        name = os.path.basename(path)[: -len(".log")] if path.endswith(".log") else os.path.basename(path)
        results, reasons, printed, runs = read_runs(path)
        counts = {k: sum(1 for v in results.values() if v == k) for k in kinds}
        rows.append((name, counts, runs))
        skipped += [(name, test, reasons[test]) for test, v in sorted(results.items()) if v == "skipped"]
        failed += [(name, test, v, printed.get(test, [])) for test, v in sorted(results.items())
                   if v in ("failed", "unfinished")]
    if not rows:
        return 0
    width = max(len("test program"), max(len(r[0]) for r in rows))
    print("[summary] %-*s %7s %8s %7s %11s %5s" % (width, "test program", *kinds, "runs"))
    for name, counts, runs in rows:
        print("[summary] %-*s %7d %8d %7d %11d %5d" % (width, name, *(counts[k] for k in kinds), runs))
    for name, test, reason in skipped:
        print("[summary] skipped in %s: %s (%s)" % (name, test, reason))
    for name, test, kind, lines in failed:
        print("[summary] %s in %s: %s" % (kind, name, test))
        for line in lines[:FAILURE_LINES]:
            print("[summary]   %s" % line)
        if len(lines) > FAILURE_LINES:
            print("[summary]   ... (%d lines more in %s.log)" % (len(lines) - FAILURE_LINES, name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
