#!/usr/bin/python3
"""A screen reader that hangs: it asks for every key, as screen readers do,
and then answers none of them in time (its main loop is held for two seconds
at each). Prints "ready" once registered; ends on SIGTERM."""
import signal
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def on_key(event, data=None):
    time.sleep(2)
    return False


def main():
    listener = Atspi.DeviceListener.new(on_key, None)
    kinds = (1 << Atspi.EventType.KEY_PRESSED_EVENT) | (1 << Atspi.EventType.KEY_RELEASED_EVENT)
    sync = Atspi.KeyListenerSyncType.SYNCHRONOUS | Atspi.KeyListenerSyncType.CANCONSUME
    # Every key with every set of modifiers, as a screen reader asks.
    for mask in range(256):
        Atspi.register_keystroke_listener(listener, [], mask, kinds, sync)
    signal.signal(signal.SIGTERM, lambda *_: Atspi.event_quit())
    print("ready", flush=True)
    Atspi.event_main()


if __name__ == "__main__":
    main()
