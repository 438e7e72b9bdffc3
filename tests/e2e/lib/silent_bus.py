"""A session bus that takes connections on a socket and never says a word, as a
bus that has hung does. For each connection it prints one JSON line: the process
that connected (its id and its arguments), so a test can tell who asked."""
import json
import os
import socket
import struct
import sys

path = sys.argv[1]
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)
server.listen(64)
print(json.dumps({"ready": True}), flush=True)
held = []
while True:
    peer, _ = server.accept()
    pid, _uid, _gid = struct.unpack("3i", peer.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED,
                                                          struct.calcsize("3i")))
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            args = [a.decode(errors="replace") for a in f.read().split(b"\0") if a]
    except OSError:
        args = []
    print(json.dumps({"pid": pid, "args": args}), flush=True)
    held.append(peer)
