#!/usr/bin/env python3
"""Reads the #include lines of src/ and fails, naming file and line, when a layer reaches upwards.

Arguments: the src folder, the file listing the core's, the DBF engine's and the GUI library's
sources (written by CMake), the Qt include root and the QScintilla include folder.
"""
import os
import re
import sys

WIDGET_MODULES = ("QtWidgets", "QtPrintSupport", "QtOpenGLWidgets", "Qsci")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def read_lists(path):
    lists = {}
    for line in open(path, encoding="utf-8"):
        key, _, value = line.rstrip("\n").partition("=")
        lists[key] = {os.path.realpath(p) for p in value.split(";") if p}
    return lists


def widget_headers(qt_root, qsci_dir):
    """Header names that only a widget module or QScintilla provides, in every spelling."""
    def names(folder):
        return set(os.listdir(folder)) if os.path.isdir(folder) else set()
    widget, other = set(), set()
    for module in os.listdir(qt_root):
        target = widget if module in WIDGET_MODULES else other
        target.update(names(os.path.join(qt_root, module)))
    widget.update(names(qsci_dir))
    widget -= other   # qaction.h and a few more live in QtGui too
    return widget


def is_widget_include(spelling, widget):
    first = spelling.split("/")[0]
    if first in WIDGET_MODULES:
        return True
    return "/" not in spelling and spelling in widget


def resolve(src, including_file, spelling):
    """Our file that an include names, or None for a library header."""
    for base in (os.path.dirname(including_file), src):
        candidate = os.path.realpath(os.path.join(base, spelling))
        if candidate.startswith(src + os.sep) and os.path.isfile(candidate):
            return candidate
    return None


def folder_of(src, path):
    rel = os.path.relpath(path, src)
    return rel.split(os.sep)[0] if os.sep in rel else None


def main():
    src = os.path.realpath(sys.argv[1])
    lists = read_lists(sys.argv[2])
    widget = widget_headers(sys.argv[3], sys.argv[4])
    core, dbf, gui = lists["core"], lists["dbf"], lists["gui"]
    failures = []
    edges = {}   # (from folder, to folder) -> first "file:line" seen

    def fail(rel, n, text):
        failures.append(f"{rel}:{n}: {text}")

    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.realpath(os.path.join(root, name))
            rel = os.path.relpath(path, src)
            folder = folder_of(src, path)
            for n, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                spelling = m.group(2).strip()
                ours = resolve(src, path, spelling)
                if ours is None:
                    if (path in core or path in dbf) and is_widget_include(spelling, widget):
                        layer = "the DBF engine" if path in dbf else "the core"
                        fail(rel, n, f"{layer} includes the widget or QScintilla header <{spelling}>")
                    continue
                target = folder_of(src, ours)
                target_rel = os.path.relpath(ours, src)
                if folder == "dbf" and target != "dbf":
                    fail(rel, n, f"the DBF engine includes {target_rel}, which is outside dbf/")
                if folder == "base" and target != "base":
                    fail(rel, n, f"base/ includes {target_rel}; it includes nothing else of ours")
                if path in core and ours in gui:
                    fail(rel, n, f"a core file includes {target_rel} of the GUI library")
                if folder == "db" and (ours in gui or target == "mainwindow"):
                    fail(rel, n, f"db/ includes {target_rel}, a window, query-tab or data-page header")
                if folder and target and folder != target:
                    edges.setdefault((folder, target), f"{rel}:{n}")

    failures += cycle_faults(edges)
    for f in failures:
        print(f)
    if failures:
        print(f"{len(failures)} layering fault(s)")
        return 1
    print("layering: no upward includes, no folder cycle")
    return 0


def cycle_faults(edges):
    """One fault per group of folders that reach each other, naming an include of every step."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
        graph.setdefault(b, set())
    faults = []
    for group in components(graph):
        if len(group) < 2:
            continue
        ring = shortest_ring(graph, min(group), group)
        steps = ", ".join(f"{edges[(x, y)]}: {x}/ includes {y}/"
                          for x, y in zip(ring, ring[1:] + ring[:1]))
        faults.append(" and ".join(f"{f}/" for f in ring) + " include each other (" + steps + ")")
    return faults


def components(graph):
    """Strongly connected components (Tarjan)."""
    index, low, stack, on_stack, result = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = set()
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.add(w)
                if w == v:
                    break
            result.append(group)

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return result


def shortest_ring(graph, start, group):
    """The shortest path from start back to start inside group, as the list of folders on it."""
    previous = {}
    frontier = [start]
    while frontier:
        nxt = []
        for v in frontier:
            for w in sorted(graph[v] & group):
                if w == start:
                    ring = [v]
                    while ring[-1] != start:
                        ring.append(previous[ring[-1]])
                    return ring[::-1]
                if w not in previous:
                    previous[w] = v
                    nxt.append(w)
        frontier = nxt
    return [start]


if __name__ == "__main__":
    sys.exit(main())
