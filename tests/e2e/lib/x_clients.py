#!/usr/bin/python3
"""The X server's clients, as its X-Resource extension tells them: each
connection's resource base, the process it belongs to and how many resources
of each kind it holds, as one JSON list."""
import json

from Xlib import display
from Xlib.ext import res


def clients(d):
    pids = {}
    ids = d.res_query_client_ids([{"client": 0, "mask": res.LocalClientPIDMask}])
    for entry in ids.ids:
        if entry.spec.mask == res.LocalClientPIDMask and entry.value:
            pids[entry.spec.client] = entry.value[0]
    out = []
    for client in d.res_query_clients().clients:
        base = client.resource_base
        kinds = {}
        for t in d.res_query_client_resources(base).types:
            kinds[d.get_atom_name(t.resource_type)] = t.count
        out.append({"base": base, "pid": pids.get(base), "resources": kinds})
    return out


def main():
    d = display.Display()
    print(json.dumps(clients(d)))


if __name__ == "__main__":
    main()
