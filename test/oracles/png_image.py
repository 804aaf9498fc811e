"""PNG pages as the tests read them: 8-bit, non-interlaced gray, gray with
alpha, RGB or RGBA, as Ghostscript, poppler, librsvg and Chromium write
them. The standard library only."""
import struct
import zlib

CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw, width, height, bpp):
    """The rows of bytes of the image, each row's filter undone."""
    stride = width * bpp
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        # One loop a filter: the pages are large, and pure Python is slow.
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 255
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + (left + previous[i]) // 2) & 255
        elif kind == 4:
            for i in range(stride):
                if i >= bpp:
                    line[i] = (line[i] + paeth(line[i - bpp], previous[i], previous[i - bpp])) & 255
                else:
                    line[i] = (line[i] + previous[i]) & 255
        elif kind != 0:
            raise ValueError(f"unknown PNG filter {kind}")
        rows.append(bytes(line))
        previous = line
    return rows


def read_png(path):
    """(width, height, channels, rows): rows a list of bytes, 8 bits a sample."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    at, header, idat = 8, None, []
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if len(body) != length:
            raise ValueError(f"{path}: cut short")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        at += 12 + length
    if header is None:
        raise ValueError(f"{path}: no image header")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in CHANNELS or interlace:
        raise ValueError(f"{path}: not an 8-bit, non-interlaced gray, RGB or alpha PNG")
    channels = CHANNELS[colour]
    return width, height, channels, unfilter(zlib.decompress(b"".join(idat)), width, height,
                                             channels)


def read_gray_png(path):
    """(width, height, rows) of an 8-bit gray PNG, as Ghostscript's pnggray
    and pdftoppm -gray write it."""
    width, height, channels, rows = read_png(path)
    if channels != 1:
        raise ValueError(f"{path}: not an 8-bit gray PNG")
    return width, height, rows
