#!/usr/bin/python3
"""What a screen reader finds of one application, read through libatspi, the
library screen readers use: the application's windows (role and name) and,
for each name asked for, the roles of the nodes under its first window that
have that name, in tree order. Prints one JSON object."""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def children(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield child


def walk(node):
    stack = [node]
    while stack:
        node = stack.pop()
        yield node
        stack.extend(reversed(list(children(node))))


def main():
    app_name, names = sys.argv[1], sys.argv[2:]
    out = {"windows": [], "found": {name: [] for name in names}}
    app = next((a for a in children(Atspi.get_desktop(0)) if a.get_name() == app_name), None)
    if app is not None:
        windows = list(children(app))
        out["windows"] = [{"role": w.get_role_name(), "name": w.get_name()} for w in windows]
        for node in walk(windows[0]) if windows else []:
            name = node.get_name()
            if name in out["found"]:
                out["found"][name].append(node.get_role_name())
    print(json.dumps(out))


if __name__ == "__main__":
    main()
