"""Reads a WAV file's samples as the render tool writes them (32-bit float, format 3) or as a host or sox writes them
(integer PCM), for the integration scripts: Python's wave module reads integer PCM only."""

import struct


def read(path):
    """The file's encoding (format tag, with an extensible file's own tag, and bits per sample), its channel count
    and its samples interleaved, floats as they are and integers as their integer values."""
    with open(path, "rb") as audio:
        riff = audio.read()
    at, tag, bits, channels, data = 12, 1, 16, 2, b""
    while at + 8 <= len(riff):
        name, size = riff[at:at + 4], struct.unpack("<I", riff[at + 4:at + 8])[0]
        body = riff[at + 8:at + 8 + size]
        if name == b"fmt ":
            tag, channels = struct.unpack("<HH", body[:4])
            bits = struct.unpack("<H", body[14:16])[0]
            if tag == 0xFFFE:
                tag = struct.unpack("<H", body[24:26])[0]
        elif name == b"data":
            data = body
        at += 8 + size + (size & 1)
    width = bits // 8
    if tag == 3:
        values = list(struct.unpack("<%d%s" % (len(data) // width, "f" if width == 4 else "d"), data[:len(data) - len(data) % width]))
    else:
        values = [int.from_bytes(data[i:i + width], "little", signed=True) for i in range(0, len(data) - width + 1, width)]
    return (tag, bits), channels, values
