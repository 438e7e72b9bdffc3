#!/bin/sh
# The bus daemon of scripts/run.sh's private session. Its notices (as root in
# a container it cannot raise its file limit) go to the system log, not to
# the terminal Wempo runs in.
exec dbus-daemon --syslog-only "$@"
