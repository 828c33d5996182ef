#!/usr/bin/env python3
"""The end of a test run: counts the passed, skipped and failed tests of each
test program from the output its runs left (tests/support/wine-run.sh writes
it when LM_TEST_LOG is set), lists every skipped test with its reason, every
failed or unfinished test with the first lines it printed and the tests a
run never reached, and then every test of the run that failed, whatever the
reason: ctest's reason, and for a test program how its run ended.

It fails when it names a failed run, whether or not ctest failed it: a run
whose program ended with exit code 0 after a failed test passes in ctest.
It also checks what no single run can see, and fails when
- the parts of a program (lm64.viewer.part1 ...) together did not run each
  of its tests exactly once: every part prints its place, "[ PART     ] 2/4"
  and its tests' names (tests/support/test_main.cpp);
- the test programs run selected no test at all (a GTEST_FILTER that matches
  nothing), as ctest fails a -R that selects nothing.

A test program run again after the emulator died has several runs in its
file: a test counts once, by its last result. One whose emulator died after
gtest's end with every test passed is named, and is no failed run.

  test-summary.py [--ctest-output FILE] [--entries FILE] [--filter TEXT] LOG...
    --ctest-output  what ctest printed (ctest -O): its list of failed tests
    --entries       what ctest -N printed: every test ctest knows, so that the
                    parts of a program are checked only where all of them ran
    --filter        the run's GTEST_FILTER, for the message when it selects none
"""
import argparse
import os
import re
import sys

# gtest's lines for a test's start and result, also where they follow output
# of the test's own that ended without a newline.
RUN = re.compile(r"\[ RUN      \] (\S+)$")
RESULT = re.compile(r"\[(       OK |  SKIPPED |  FAILED  )\] ([^ ,]+).*\(\d+ ms\)$")
SKIP_PLACE = re.compile(r"^.+:\d+: Skipped$")
PART = re.compile(r"^\[ PART     \] (\d+)/(\d+) ?(.*)$")
STARTED = re.compile(r"^\[==========\] Running")
END = re.compile(r"^\[==========\] \d+ tests? from \d+ test (suites?|cases?) ran\.")
HARNESS = re.compile(r"^\[harness\] (.*)$")
EMULATOR_DIED = "Wine's emulated 32-bit half died after gtest's end"
CTEST_FAILED = re.compile(r"^\s*\d+ - (\S+) \((.*)\)\s*$")
CTEST_ENTRY = re.compile(r"^\s*Test\s+#\d+: (\S+)\s*$")
PART_NAME = re.compile(r"^(.*)\.part\d+$")

FAILURE_LINES = 8
NAMES_SHOWN = 10


class Log:
    """What one test program's runs left in its log."""

    def __init__(self, path):
        self.name = os.path.basename(path)
        if self.name.endswith(".log"):
            self.name = self.name[: -len(".log")]
        m = PART_NAME.match(self.name)
        self.program = m.group(1) if m else self.name
        self.results = {}
        self.reasons = {}
        self.printed = {}
        self.runs = 0
        self.part = None  # (place, total, names) from the first run
        self.ending = None  # the harness's last word on how the program ended
        self.emulator_died = None  # the emulator's fault line after gtest's end
        self.reached_end = False
        current = None
        reason = None
        want_reason = False
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.rstrip("\r\n")
                m = HARNESS.match(line)
                if m:
                    if m.group(1).startswith(EMULATOR_DIED):
                        self.emulator_died = m.group(1).split(": ", 1)[-1]
                    elif not m.group(1).startswith("Wine's emulated"):
                        self.ending = m.group(1)
                    current = None
                    continue
                if STARTED.match(line):
                    self.runs += 1
                    self.reached_end = False
                    current = None
                if END.match(line):
                    self.reached_end = True
                m = PART.match(line)
                if m and self.part is None:
                    names = [n for n in m.group(3).split(":") if n]
                    self.part = (int(m.group(1)), int(m.group(2)), names)
                    continue
                m = RUN.search(line)
                if m:
                    current = m.group(1)
                    self.results.setdefault(current, "unfinished")
                    self.printed[current] = []
                    reason = None
                    want_reason = False
                    continue
                result = RESULT.search(line)
                if current and (not result or result.start() > 0):
                    self.printed[current].append(line[: result.start()] if result else line)
                if want_reason:
                    reason = (line[: result.start()] if result else line).strip()
                    want_reason = False
                    if not result:
                        continue
                if current and SKIP_PLACE.match(line):
                    want_reason = True
                    continue
                m = result
                if m:
                    kind = {"       OK ": "passed", "  SKIPPED ": "skipped", "  FAILED  ": "failed"}[m.group(1)]
                    self.results[m.group(2)] = kind
                    if kind == "skipped":
                        self.reasons[m.group(2)] = reason or "no reason given"
                    current = None
        self.not_run = [n for n in (self.part[2] if self.part else []) if n not in self.results]

    def count(self, kind):
        if kind == "not run":
            return len(self.not_run)
        return sum(1 for v in self.results.values() if v == kind)

    def in_progress(self):
        """The test the output ends in, if it ends inside one."""
        unfinished = [t for t, v in self.results.items() if v == "unfinished"]
        return unfinished[-1] if unfinished else None

    def outcome(self):
        """The tests' results in a few words: "all 49 passed", "47 passed, 2 failed"."""
        passed, skipped, failed = self.count("passed"), self.count("skipped"), self.count("failed")
        if not failed and not self.count("unfinished") and not self.not_run and passed + skipped:
            words = "all %d passed" % passed if not skipped else "all %d passed or skipped (%d skipped)" % (
                passed + skipped, skipped)
        else:
            words = "%d passed, %d failed" % (passed, failed)
            if skipped:
                words += ", %d skipped" % skipped
        return words

    def trouble(self, ctest_reason=None):
        """How the run went wrong, in a line; None for a run that went right."""
        if self.ending:
            # The harness saw the program end: "ended by signal 11 (SIGSEGV) in
            # A.one, before gtest's end: ..." or "gtest reached its end, then ...".
            ending = self.ending.replace("gtest reached its end, then the program ", "")
            if ending != self.ending:
                return "%s, then %s" % (self.outcome(), ending)
            return self.ending
        if self.runs == 0 and not self.part:
            return "printed nothing of gtest's" if ctest_reason else None
        if not self.reached_end:
            where = self.in_progress()
            where = "in %s" % where if where else "outside any test"
            why = "at ctest's time limit" if ctest_reason == "Timeout" else "from outside"
            return "stopped %s %s: its output ends there" % (why, where)
        if self.count("failed"):
            return self.outcome()
        return None


def names_line(names):
    shown = ", ".join(names[:NAMES_SHOWN])
    if len(names) > NAMES_SHOWN:
        shown += " and %d more" % (len(names) - NAMES_SHOWN)
    return shown


def check_parts(logs, entries):
    """The faults in how the parts of each program shared its tests out."""
    faults = []
    programs = {}
    for log in logs:
        programs.setdefault(log.program, []).append(log)
    for program, parts in sorted(programs.items()):
        if entries is not None:
            registered = {e for e in entries if e == program or PART_NAME.sub(r"\1", e) == program}
            if registered != {log.name for log in parts}:
                continue  # only some of its parts ran: the user's choice
        if any(log.part is None for log in parts):
            continue  # a part that never reached gtest has failed already
        totals = {log.part[1] for log in parts}
        places = sorted(log.part[0] for log in parts)
        if len(totals) != 1:
            faults.append("%s: its parts disagree on how many parts there are (%s)"
                          % (program, ", ".join(str(t) for t in sorted(totals))))
            continue
        total = totals.pop()
        missing = [p for p in range(1, total + 1) if p not in places]
        doubled = sorted({p for p in places if places.count(p) > 1})
        if missing:
            faults.append("%s: its %d entries ran parts %s of %d: the tests of part %s ran in no entry"
                          % (program, len(parts), ", ".join(map(str, places)), total,
                             ", ".join(map(str, missing))))
        if doubled:
            faults.append("%s: part %s of %d ran in more than one entry"
                          % (program, ", ".join(map(str, doubled)), total))
        seen = {}
        for log in parts:
            for name in log.part[2]:
                seen.setdefault(name, []).append(log.name)
        twice = sorted(n for n, where in seen.items() if len(where) > 1)
        if twice and not doubled:
            faults.append("%s: tests in more than one part: %s" % (program, names_line(twice)))
    return faults


def read_lines(path):
    if not path:
        return []
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return [line.rstrip("\r\n") for line in f]
    except OSError:
        return []


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--ctest-output")
    parser.add_argument("--entries")
    parser.add_argument("--filter", default="")
    parser.add_argument("logs", nargs="*")
    args = parser.parse_args(argv)

    ctest_failed = {}
    in_list = False
    for line in read_lines(args.ctest_output):
        if line.startswith("The following tests FAILED"):
            in_list = True
            continue
        m = CTEST_FAILED.match(line) if in_list else None
        if m:
            ctest_failed[m.group(1)] = m.group(2)
        elif in_list and line.strip():
            in_list = False
    entries = None
    if args.entries:
        entries = {m.group(1) for m in map(CTEST_ENTRY.match, read_lines(args.entries)) if m}

    logs = [Log(p) for p in sorted(p for p in args.logs if os.path.isfile(p))]
    faults = check_parts(logs, entries)
    if logs and all(log.part is not None for log in logs) and not any(log.part[2] for log in logs):
        if args.filter:
            faults.append("GTEST_FILTER='%s' selects no test of the test programs run" % args.filter)
        else:
            faults.append("the test programs run have no test")

    kinds = ("passed", "skipped", "failed", "unfinished", "not run")
    if logs:
        width = max(len("test program"), max(len(log.name) for log in logs))
        print("[summary] %-*s %7s %8s %7s %11s %8s %5s" % (width, "test program", *kinds, "runs"))
        for log in logs:
            print("[summary] %-*s %7d %8d %7d %11d %8d %5d"
                  % (width, log.name, *(log.count(k) for k in kinds), log.runs))
    for log in logs:
        for test, v in sorted(log.results.items()):
            if v == "skipped":
                print("[summary] skipped in %s: %s (%s)" % (log.name, test, log.reasons[test]))
    for log in logs:
        for test, v in sorted(log.results.items()):
            if v not in ("failed", "unfinished"):
                continue
            lines = log.printed.get(test, [])
            print("[summary] %s in %s: %s" % (v, log.name, test))
            for line in lines[:FAILURE_LINES]:
                print("[summary]   %s" % line)
            if len(lines) > FAILURE_LINES:
                print("[summary]   ... (%d lines more in %s.log)" % (len(lines) - FAILURE_LINES, log.name))
        if log.not_run:
            print("[summary] not run in %s: %s" % (log.name, names_line(log.not_run)))

    # Every test of the run that failed, and how.
    by_name = {log.name: log for log in logs}
    failed_runs = []
    for name, reason in ctest_failed.items():
        log = by_name.get(name)
        how = log.trouble(reason) if log else None
        failed_runs.append((name, reason, how))
    for log in logs:
        if log.name not in ctest_failed:
            how = log.trouble()
            if how:
                failed_runs.append((log.name, None, how))
    for name, reason, how in sorted(failed_runs):
        line = "[summary] run failed: %s" % name
        if reason:
            line += " (%s)" % reason
        if how:
            line += ": %s" % how
        print(line)
    for log in logs:
        if log.emulator_died and not log.trouble(ctest_failed.get(log.name)):
            print("[summary] the emulator died in %s after gtest's end, every test passed or skipped"
                  " (not counted as a failure): %s" % (log.name, log.emulator_died))
    for fault in faults:
        print("[summary] FAILED: %s" % fault)
    return 1 if faults or failed_runs else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
