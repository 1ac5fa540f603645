#!/usr/bin/python3
"""Remakes fixtures/: small images, and the pixels that independent decoders see in them.

The tests read only the results. This script needs the Debian packages imagemagick, netpbm,
libjpeg-turbo-progs, gifsicle and python3-pil.

fixtures/references.bin holds one record for each image (for a GIF, each frame): the line
"name width height", then red, green, blue and alpha of each pixel, top row first.
"""

import io
import random
import struct
import subprocess
from pathlib import Path

from PIL import Image

FIXTURES = Path(__file__).resolve().parent / "fixtures"
WIDTH, HEIGHT = 13, 11  # odd, so that rows are padded at every depth
rng = random.Random(1)


def run(command, data):
    return subprocess.run(command.split(), input=data, capture_output=True, check=True).stdout


def save(image, kind, **options):
    file = io.BytesIO()
    image.save(file, kind, **options)
    return file.getvalue()


def picture(colours, size=(WIDTH, HEIGHT), longest_run=6):
    """Random runs of random colours, one of them black, as an RGBA image."""
    palette = [b"\0\0\0\xff"] + [rng.randbytes(4) for _ in range(colours - 1)]
    data = b""
    while len(data) < size[0] * size[1] * 4:
        data += rng.choice(palette) * rng.choice([1, 1, 1, longest_run])
    return Image.frombytes("RGBA", size, data)


def ppm(image):
    return save(image.convert("RGB"), "PPM")


# The independent decoders. Each gives a list of frames.


def magick(data, kind):
    sizes = run(f"identify -format %w,%h; {kind}:-", data).decode().split(";")[:-1]
    pixels = io.BytesIO(run(f"convert {kind}:- -depth 8 rgba:-", data))
    frames = []
    for size in sizes:
        width, height = map(int, size.split(","))
        frames.append(Image.frombytes("RGBA", (width, height), pixels.read(width * height * 4)))
    return frames


def pillow(data, _kind):
    return [Image.open(io.BytesIO(data))]


def djpeg(data, kind):
    return pillow(run("djpeg -nosmooth -dct int", data), kind)


def netpbm(data, kind):
    return pillow(run(f"{kind}toppm", data), kind)


def bmp_files():
    for depth, colours in (1, 2), (4, 16), (8, 40), (24, 40):
        yield f"{depth}bit.bmp", run(f"ppmtobmp -bpp {depth}", ppm(picture(colours))), magick
    yield "32bit.bmp", save(picture(40), "BMP"), pillow
    yield "short-palette.bmp", save(picture(9).convert("RGB").quantize(9), "BMP"), magick
    # This encoder compresses the padding of each row as well.
    yield "rle8.bmp", run("convert - -type Palette -compress RLE bmp3:-", ppm(picture(40))), magick

    # A run and odd literals; even literals and a step; a short line.
    codes = bytes.fromhex("0201 000302030100 0000  000401020302 00020102 0103 0000  0202 0000 0001")
    palette = bytes(4) + rng.randbytes(12)  # stepped-over pixels are black to both decoders
    offset = 54 + len(palette)
    header = struct.pack("<2sI4xI", b"BM", offset + len(codes), offset)
    info = struct.pack("<IIIHHII8xI4x", 40, 6, 5, 1, 8, 1, len(codes), 4)
    yield "rle8-escapes.bmp", header + info + palette + codes, magick


def tga_files():
    def tga(image_type, depth, size, pixels, colour_map=b""):
        header = struct.pack("<BBBHH", 0, bool(colour_map), image_type, 0, len(colour_map) // 2)
        header += struct.pack("<B4xHHBB", 15 if colour_map else 0, *size, depth, 0x20)
        return header + colour_map + pixels

    yield "24bit.tga", run("ppmtotga -rgb -norle", ppm(picture(40))), pillow
    yield "24bit-rle.tga", run("ppmtotga -rgb", ppm(picture(40))), pillow
    yield "32bit.tga", save(picture(40), "TGA", id_section=b"a name"), pillow
    for origin, name in enumerate(["bottom-left", "bottom-right", "top-left", "top-right"]):
        data = bytearray(save(picture(40), "TGA", rle=True))
        data[17] = data[17] & 0x0F | origin << 4
        yield f"32bit-rle-{name}.tga", bytes(data), pillow
    yield "16bit.tga", tga(2, 16, (5, 7), rng.randbytes(70)), magick
    # Both kinds of packet, each running on into the next row.
    packets = b"\x86" + rng.randbytes(2) + b"\x1b" + rng.randbytes(56)
    yield "16bit-rle.tga", tga(10, 16, (5, 7), packets), magick
    yield "unused-map.tga", tga(2, 24, (5, 3), rng.randbytes(45), rng.randbytes(6)), netpbm


def pcx_files():
    yield "offset.pcx", run("ppmtopcx -8bit -xpos 3 -ypos 5", ppm(picture(40))), magick
    yield "padded.pcx", save(picture(250).convert("RGB").quantize(250), "PCX"), magick
    # 3 pixels in lines of 6 bytes. Padding: the end of a run, a run, single bytes, and a mixture.
    lines = bytes.fromhex("01c502  030405c300  060708000000  c1d00a0bc2ff00  c60c")
    header = struct.pack("<4B4H53xBH60x", 10, 5, 1, 8, 0, 0, 2, 4, 1, 6)
    yield "runs-in-padding.pcx", header + lines + b"\x0c" + rng.randbytes(768), netpbm
    yield "three-planes.pcx", run("ppmtopcx -24bit", ppm(picture(40))), None


def jpeg_files():
    # A gradient, with sharp saturated patches at which the samples overshoot.
    size = (35, 19)
    image = Image.new("RGB", size)
    image.putdata([(x * 7, y * 13, 255 - x * 3 - y * 5) for y in range(19) for x in range(35)])
    image.paste(picture(8, (14, 9)).convert("RGB").point(lambda level: level // 128 * 255), (9, 5))
    for name, options in {
        "grey": "-grayscale",
        "grey-2x2": "-grayscale -sample 2x2 -restart 2B",
        "444": "-sample 1x1 -quality 100",
        "422": "-sample 2x1 -optimize",
        "420": "-sample 2x2 -quality 40",
        "440": "-sample 1x2",
        "411": "-sample 4x1",
        "mixed-factors": "-sample 1x4,4x1,1x1",
        "444-restart": "-sample 1x1 -restart 1B",
        "420-restart": "-sample 2x2 -restart 2B",
    }.items():
        yield f"{name}.jpg", run(f"cjpeg -baseline {options}", ppm(image)), djpeg
    yield "progressive.jpg", run("cjpeg -progressive", ppm(image)), None
    script = FIXTURES / "scans.txt"
    script.write_text("0; 1; 2;")
    yield "three-scans.jpg", run(f"cjpeg -scans {script}", ppm(image)), None
    script.unlink()


def lzw_without_clear_codes(indexes):
    """8-bit indexes as GIF image data. Once the table is full it stays as it is."""
    table = {bytes([index]): index for index in range(256)}
    bits = position = 0
    string = b""

    def put(code):
        nonlocal bits, position
        bits |= code << position
        position += (len(table) + 1).bit_length()

    for index in indexes:
        longer = string + bytes([index])
        if longer not in table:
            put(table[string])
            if len(table) + 2 < 4096:
                table[longer] = len(table) + 2
            longer = bytes([index])
        string = longer
    put(table[string])
    put(257)
    data = bits.to_bytes((position + 7) // 8, "little")
    blocks = [data[start : start + 255] for start in range(0, len(data), 255)]
    return b"\x08" + b"".join(bytes([len(block)]) + block for block in blocks) + b"\0"


def gif_files():
    def gif(image, options=""):
        return run(f"pamtogif {options}", ppm(image))

    yield "2-colours.gif", gif(picture(2, (31, 23), 40)), magick
    yield "interlaced.gif", gif(picture(16, (5, 19)), "-interlace"), magick
    low = b"".join(gif(picture(4, (3, height))) for height in range(1, 6))
    yield "interlaced-low.gif", run("gifsicle --multifile --interlace -", low), magick
    yield "table-cleared.gif", gif(picture(250, (72, 72), 1)), magick

    header = struct.pack("<6sHHBBB", b"GIF89a", 72, 72, 0x87, 0, 0) + rng.randbytes(768)
    descriptor = struct.pack("<cHHHHB", b",", 0, 0, 72, 72, 0)
    codes = lzw_without_clear_codes(rng.choices(range(120), k=72 * 72))
    yield "never-cleared.gif", header + descriptor + codes + b";", magick

    # Too many colours for one table, so that there are local ones.
    frames = [FIXTURES / f"frame{index}.gif" for index in range(2)]
    frames[0].write_bytes(gif(picture(250, (20, 16), 1), "-transparent black"))
    frames[1].write_bytes(gif(picture(250, (17, 14), 1)))
    command = f"gifsicle --loop -c hello -d 25 -D 2 {frames[0]} -d 300 -D 3 -p 3,2 {frames[1]}"
    yield "animation.gif", run(command, b""), magick
    for frame in frames:
        frame.unlink()


def main():
    FIXTURES.mkdir(exist_ok=True)
    with open(FIXTURES / "references.bin", "wb") as references:
        for files in bmp_files, tga_files, pcx_files, jpeg_files, gif_files:
            for name, data, decoder in files():
                (FIXTURES / name).write_bytes(data)
                for frame in decoder(data, name[-3:]) if decoder else []:
                    references.write(f"{name} {frame.width} {frame.height}\n".encode())
                    references.write(frame.convert("RGBA").tobytes())


if __name__ == "__main__":
    main()
