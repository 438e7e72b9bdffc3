#!/usr/bin/python3
# The screen as KWin draws it, written as a PNG file: KWin's ScreenShot2
# interface on the session bus (KWin started with its permission check off)
# writes the raw image into a pipe handed over with the call.
#   kwin_screenshot.py BUS_ADDRESS OUT.png
import os
import struct
import sys
import zlib

import gi

gi.require_version('Gio', '2.0')
from gi.repository import Gio, GLib  # noqa: E402


def png(path, width, height, rows):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n')
        out.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)))
        out.write(chunk(b'IDAT', zlib.compress(b''.join(b'\0' + r for r in rows), 3)))
        out.write(chunk(b'IEND', b''))


def main():
    address, path = sys.argv[1], sys.argv[2]
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
    read_end, write_end = os.pipe()
    fds = Gio.UnixFDList.new()
    index = fds.append(write_end)
    os.close(write_end)
    reply, _ = bus.call_with_unix_fd_list_sync(
        'org.kde.KWin', '/org/kde/KWin/ScreenShot2', 'org.kde.KWin.ScreenShot2', 'CaptureWorkspace',
        GLib.Variant('(a{sv}h)', ({'native-resolution': GLib.Variant('b', True)}, index)),
        GLib.VariantType('(a{sv})'), Gio.DBusCallFlags.NONE, 15000, fds, None)
    meta = reply.unpack()[0]
    # The list holds a copy of the writing end: the pipe ends only once it is gone.
    fds = None
    data = bytearray()
    while True:
        part = os.read(read_end, 1 << 20)
        if not part:
            break
        data += part
    width, height, stride = meta['width'], meta['height'], meta['stride']
    if meta.get('format') not in (4, 5, 6) or len(data) < stride * height:
        sys.exit(f'unexpected image: {meta}, {len(data)} bytes')
    rows = []
    for y in range(height):
        # Qt's 32-bit (A)RGB in the machine's (little-endian) order: B, G, R, A.
        row = data[y * stride:y * stride + width * 4]
        rgba = bytearray(row)
        rgba[0::4], rgba[2::4] = row[2::4], row[0::4]
        if meta['format'] == 4:  # no alpha: opaque
            rgba[3::4] = b'\xff' * width
        rows.append(bytes(rgba))
    png(path, width, height, rows)


if __name__ == '__main__':
    main()
