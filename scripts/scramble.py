#!/usr/bin/env python3
"""Prints the scrambled form of a text as a C++ byte array, for a text
constant that the program stores only scrambled and unscrambles with
vorn::decrypt.

    scripts/scramble.py NAME 'plain text'
"""
import sys


def scramble(data: bytes) -> bytes:
    n = len(data)
    return bytes(b ^ ((n + 1 + i) & 0xFF) for i, b in enumerate(data))


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    name, text = sys.argv[1], sys.argv[2]
    if not text:
        print("the text is empty", file=sys.stderr)
        return 2
    data = scramble(text.encode("utf-8"))
    cells = [f"0x{b:02x}" for b in data]
    rows = [", ".join(cells[i:i + 12]) for i in range(0, len(cells), 12)]
    body = ",\n    ".join(rows)
    print(f"// {len(data)} bytes")
    print(f"constexpr unsigned char {name}[] = {{\n    {body},\n}};")
    return 0


if __name__ == "__main__":
    sys.exit(main())
