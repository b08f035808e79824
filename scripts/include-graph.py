#!/usr/bin/env python3
"""Prints the include graph between the folders of native/src and fails on a
cycle or on an arrow that points up the room order below.

Each folder of native/src is a room; a file may include headers of its own
room and of rooms lower in ROOMS. A folder missing from ROOMS is an error, so
a new room is placed on purpose.

Usage: scripts/include-graph.py [--root native/src] [--quiet]
"""
import argparse
import collections
import os
import re
import sys

# Lowest first. Rooms on one line share a level and may not include each other.
ROOMS = [
    # Records and services that know nothing of the application model.
    ["tool", "layout", "live", "alerts", "push", "market", "brokers", "lab", "labrun",
     "playground", "setup", "chartnav", "look", "client", "trade"],
    # Device answers over the pushed documents and the tape.
    ["edge"],
    # Widgets and views over plain records.
    ["ui"],
    ["shell"],
    # Chart programs and the level road shared by the chart panes.
    ["charts"],
    # Tool implementations, one folder each, and the registry that lists them.
    ["tools"],
    # The application model: App, Message, Task, the clock and the channels.
    ["app"],
    # Features over the model.
    ["agents"],
    ["start"],
    ["planner"],
    ["desk", "stable"],
    ["session"],
    # The one message handler and the ticks that reach across features.
    ["update"],
    # Entry point, boot, the loop and the window hosts.
    ["main"],
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"native/src/([A-Za-z0-9_]+)/')


def folder_graph(root):
    edges = collections.defaultdict(lambda: collections.defaultdict(list))
    folders = set()
    for d, _, files in os.walk(root):
        rel = os.path.relpath(d, root)
        if rel == ".":
            continue
        room = rel.split(os.sep)[0]
        folders.add(room)
        for f in files:
            if not f.endswith((".h", ".cpp")):
                continue
            path = os.path.join(d, f)
            with open(path, encoding="utf-8", errors="replace") as fh:
                for line in fh:
                    m = INCLUDE.match(line)
                    if m and m.group(1) != room:
                        edges[room][m.group(1)].append(os.path.relpath(path, root))
    return folders, edges


def find_cycle(folders, edges):
    state = {}
    stack = []

    def visit(n):
        state[n] = 1
        stack.append(n)
        for t in sorted(edges.get(n, {})):
            if state.get(t) == 1:
                return stack[stack.index(t):] + [t]
            if t not in state:
                found = visit(t)
                if found:
                    return found
        stack.pop()
        state[n] = 2
        return None

    for n in sorted(folders):
        if n not in state:
            found = visit(n)
            if found:
                return found
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default=os.path.join(os.path.dirname(__file__), "..", "native", "src"))
    ap.add_argument("--quiet", action="store_true")
    args = ap.parse_args()
    folders, edges = folder_graph(args.root)
    level = {room: i for i, line in enumerate(ROOMS) for room in line}
    failures = []
    for f in sorted(folders - set(level)):
        failures.append(f"folder {f}/ has no place in the room order (scripts/include-graph.py)")
    for src in sorted(edges):
        targets = edges[src]
        if not args.quiet:
            print(f"{src} -> " + " ".join(f"{t}({len(v)})" for t, v in sorted(targets.items())))
        for t, files in sorted(targets.items()):
            if src in level and t in level and level[t] >= level[src]:
                failures.append(f"upward arrow {src} -> {t}: {', '.join(sorted(set(files)))}")
    cycle = find_cycle(folders, edges)
    if cycle:
        failures.append("include cycle: " + " -> ".join(cycle))
    for f in failures:
        print("include-graph: " + f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
