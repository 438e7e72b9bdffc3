#!/usr/bin/python3
"""A system tray of the X11 kind (the freedesktop system tray protocol, over
XEmbed), as small as a test needs: it owns _NET_SYSTEM_TRAY_S0, tells the
screen so, and prints one JSON line per icon that asks to dock
({"dock": window}), after {"ready": true} once it owns the selection."""
import json
import sys

from Xlib import X, display, error
from Xlib.protocol import event

REQUEST_DOCK = 0


def say(what):
    sys.stdout.write(json.dumps(what) + "\n")
    sys.stdout.flush()


def main():
    d = display.Display()
    root = d.screen().root
    selection = d.intern_atom("_NET_SYSTEM_TRAY_S0")
    opcode = d.intern_atom("_NET_SYSTEM_TRAY_OPCODE")
    manager = d.intern_atom("MANAGER")
    orientation = d.intern_atom("_NET_SYSTEM_TRAY_ORIENTATION")
    tray = root.create_window(-1, -1, 1, 1, 0, X.CopyFromParent, event_mask=X.StructureNotifyMask)
    tray.change_property(orientation, d.intern_atom("CARDINAL"), 32, [0])
    tray.set_selection_owner(selection, X.CurrentTime)
    d.sync()
    if d.get_selection_owner(selection) != tray:
        say({"error": "another tray owns the selection"})
        return 1
    root.send_event(event.ClientMessage(window=root, client_type=manager,
                                        data=(32, [X.CurrentTime, selection, tray.id, 0, 0])),
                    event_mask=X.StructureNotifyMask)
    d.flush()
    say({"ready": True})
    try:
        while True:
            e = d.next_event()
            if e.type == X.ClientMessage and e.client_type == opcode:
                data = e.data[1]
                if data[1] == REQUEST_DOCK:
                    say({"dock": data[2]})
    except error.ConnectionClosedError:
        return 0  # the X server ended first


if __name__ == "__main__":
    sys.exit(main())
