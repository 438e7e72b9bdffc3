#!/usr/bin/python3
"""The events one application sends a screen reader, as libatspi hands them to
one: a focus that moves, a state that changes (checked, expanded...), a value
or name that changes. Registers for them as a screen reader does (only then
does a toolkit send them), prints "ready" once registered, then one JSON line
per event of the application named on the command line:
{"type", "detail1", "role", "name", "description", "states", "value"}. Ends on SIGTERM."""
import json
import signal
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

EVENTS = [
    "focus:",
    "object:state-changed:focused",
    "object:state-changed:checked",
    "object:state-changed:pressed",
    "object:state-changed:expanded",
    "object:state-changed:selected",
    "object:property-change:accessible-value",
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
]

STATE_NAMES = {
    Atspi.StateType.CHECKED: "checked",
    Atspi.StateType.CHECKABLE: "checkable",
    Atspi.StateType.PRESSED: "pressed",
    Atspi.StateType.EXPANDED: "expanded",
    Atspi.StateType.EXPANDABLE: "expandable",
    Atspi.StateType.FOCUSED: "focused",
    Atspi.StateType.SELECTED: "selected",
    Atspi.StateType.SENSITIVE: "sensitive",
}


def describe(event):
    src = event.source
    out = {"type": event.type, "detail1": event.detail1, "role": "", "name": "", "description": "", "states": [],
           "value": None}
    try:
        out["role"] = src.get_role_name()
        out["name"] = src.get_name()
        out["description"] = src.get_description()
        states = src.get_state_set()
        out["states"] = [name for state, name in STATE_NAMES.items() if states.contains(state)]
        if "Value" in src.get_interfaces():
            out["value"] = Atspi.Value.get_current_value(src)
    except GLib.Error:
        # The object went away while it was read: what it was is unknown.
        pass
    return out


def main():
    app_name = sys.argv[1]

    def on_event(event):
        try:
            app = event.source.get_application()
            if app is None or app.get_name() != app_name:
                return
        except GLib.Error:
            return
        print(json.dumps(describe(event)), flush=True)

    listener = Atspi.EventListener.new(on_event)
    for name in EVENTS:
        listener.register(name)
    signal.signal(signal.SIGTERM, lambda *_: Atspi.event_quit())
    print("ready", flush=True)
    Atspi.event_main()


if __name__ == "__main__":
    main()
