#!/usr/bin/env python3
"""Writes PDFs that once hung or bloated the reader, into the folder given:
  loop.pdf      a page tree whose Kids lead back to itself (342 bytes)
  textbomb.pdf  one page whose content inflates to 200 MiB
  manypages.pdf a book of 100,000 pages
  hugepage.pdf  one page of 14,400 by 14,400 points
Usage: hostilebooks.py <folder> [name...] (default: all)"""
import os
import sys
import zlib


def pdf(objects, root=1):
    """A whole PDF file of `objects` (bytes, numbered from 1) with its xref."""
    out = bytearray(b"%PDF-1.7\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, root, xref)
    return bytes(out)


def stream(data, compress=False):
    if compress:
        data = zlib.compress(data, 9)
        return b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(data) + data + b"\nendstream"
    return b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"


def loop():
    # 2 -> Kids [2 3], 3 -> Kids [2]: each node is the other's child.
    return pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
        b"<< /Type /Pages /Kids [2 0 R] /Count 1 /Parent 2 0 R >>",
    ])


def textbomb():
    line = b"BT /F1 9 Tf 20 700 Td (The same words again and again and again) Tj ET\n"
    content = line * ((200 << 20) // len(line))
    return pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 420 595] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> >>",
        stream(content, compress=True),
        FONT,
    ])


def manypages(pages=100000, per_node=1000):
    # Catalog, root, then a node per thousand pages, then the pages; all
    # pages share one content stream and one font.
    nodes = (pages + per_node - 1) // per_node
    first_node = 3
    first_page = first_node + nodes
    content = first_page + pages
    font = content + 1
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>"]
    kids = b" ".join(b"%d 0 R" % (first_node + n) for n in range(nodes))
    objects.append(b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, pages))
    for n in range(nodes):
        count = min(per_node, pages - n * per_node)
        kids = b" ".join(b"%d 0 R" % (first_page + n * per_node + i) for i in range(count))
        objects.append(b"<< /Type /Pages /Parent 2 0 R /Kids [%s] /Count %d >>" % (kids, count))
    for p in range(pages):
        objects.append(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 420 595] /Contents %d 0 R "
                       b"/Resources << /Font << /F1 %d 0 R >> >> >>" % (first_node + p // per_node, content, font))
    objects.append(stream(b"BT /F1 12 Tf 40 540 Td (A page of a very long book.) Tj ET"))
    objects.append(FONT)
    return pdf(objects)


def hugepage():
    content = b"BT /F1 400 Tf 400 13000 Td (A huge page) Tj ET\n0 0 1 rg 7000 7000 400 400 re f\n"
    return pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 14400 14400] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> >>",
        stream(content),
        FONT,
    ])


BOOKS = {"loop": loop, "textbomb": textbomb, "manypages": manypages, "hugepage": hugepage}

if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name in sys.argv[2:] or BOOKS:
        with open(os.path.join(folder, name + ".pdf"), "wb") as out:
            out.write(BOOKS[name]())
