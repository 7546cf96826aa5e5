#!/usr/bin/python3
# Prints the accessibility tree of one running application as a screen reader reads it over
# AT-SPI: one JSON object per line with the element's role, name, the names of the labels
# it is labelled by and whether it is on screen.
#
#   atspitree.py PID
#
# Exits 1 when no application with that process id is on the accessibility bus.
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def labels_of(node):
    names = []
    for relation in node.get_relation_set() or []:
        if relation.get_relation_type() != Atspi.RelationType.LABELLED_BY:
            continue
        for i in range(relation.get_n_targets()):
            names.append(relation.get_target(i).get_name() or "")
    return names


def walk(node, shown, out):
    states = node.get_state_set()
    # On screen only when every ancestor is: some elements (tables) say they are showing
    # inside a hidden page.
    shown = shown and states.contains(Atspi.StateType.SHOWING)
    out.append({
        "role": node.get_role_name(),
        "name": node.get_name() or "",
        "labelledBy": labels_of(node),
        "showing": shown,
    })
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, shown, out)


def main():
    pid = int(sys.argv[1])
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_process_id() != pid:
            continue
        nodes = []
        walk(app, True, nodes)
        for node in nodes:
            print(json.dumps(node))
        return 0
    print("no application with process id %d on the accessibility bus" % pid, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
