#!/usr/bin/python3
"""Independent PQDIF reader used by the tests: follows the record chain of a file, checks each
header (signature, sizes, links, Adler-32 of the stored body), inflates compressed bodies, walks
the element tree and checks every tag, element type and physical type against the published
dictionary. Prints one line per record and per element; exits 1 at the first inconsistency.

Usage: pqdif_reader.py <file> <dictionary folder>
"""
import csv
import struct
import sys
import uuid
import zlib

SIGNATURE = uuid.UUID("4a111440-e49f-11cf-9900-505144494600").bytes_le
PHYS = {1: "BOOLEAN1", 2: "BOOLEAN2", 3: "BOOLEAN4", 10: "CHAR1", 11: "CHAR2", 20: "INTEGER1",
        21: "INTEGER2", 22: "INTEGER4", 30: "UNS_INTEGER1", 31: "UNS_INTEGER2",
        32: "UNS_INTEGER4", 40: "REAL4", 41: "REAL8", 42: "COMPLEX8", 43: "COMPLEX16",
        50: "TIMESTAMPPQDIF", 60: "GUID"}
SIZE = {1: 1, 2: 2, 3: 4, 10: 1, 11: 2, 20: 1, 21: 2, 22: 4, 30: 1, 31: 2, 32: 4, 40: 4, 41: 8,
        42: 8, 43: 16, 50: 12, 60: 16}
FMT = {1: "<B", 2: "<H", 3: "<i", 20: "<b", 21: "<h", 22: "<i", 30: "<B", 31: "<H", 32: "<I",
       40: "<f", 41: "<d"}
ELEMENT = {1: "collection", 2: "scalar", 3: "vector"}


class Bad(Exception):
    pass


def load_dictionary(folder):
    tags = {}
    with open(folder + "/tags.tsv", newline="", encoding="utf-8") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            tags[uuid.UUID(row["guid"]).bytes_le] = row
    ids = {}
    with open(folder + "/ids-guid.tsv", newline="", encoding="utf-8") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            ids[uuid.UUID(row["guid"]).bytes_le] = row["name"]
    return tags, ids


def value_text(phys, raw, ids):
    if phys in FMT:
        return repr(struct.unpack(FMT[phys], raw[:SIZE[phys]])[0])
    if phys == 50:
        day, sec = struct.unpack("<Id", raw[:12])
        return "%d,%r" % (day, sec)
    if phys == 60:
        return ids.get(bytes(raw[:16]), str(uuid.UUID(bytes_le=bytes(raw[:16]))))
    return raw.hex()


def walk(body, offset, depth, tags, ids, out, series_type=None):
    if offset + 4 > len(body):
        raise Bad("collection block at %d outside the body" % offset)
    (count,) = struct.unpack_from("<I", body, offset)
    for i in range(count):
        e = offset + 4 + 28 * i
        if e + 28 > len(body):
            raise Bad("entry outside the body")
        tag = body[e:e + 16]
        etype, phys, embedded, reserved = body[e + 16:e + 20]
        if tag not in tags:
            raise Bad("unknown tag %s" % uuid.UUID(bytes_le=bytes(tag)))
        d = tags[tag]
        name = d["name"]
        if ELEMENT.get(etype) != d["element_type"]:
            raise Bad("%s is a %s, stored as element type %d" % (name, d["element_type"], etype))
        want = d["physical_type"]
        if etype != 1 and want not in ("any", "-") and "ID_PHYS_TYPE_" + PHYS.get(phys, "?") != want:
            raise Bad("%s has physical type %d, dictionary says %s" % (name, phys, want))
        if reserved != 0:
            raise Bad("reserved byte set in %s" % name)
        link, size = struct.unpack_from("<II", body, e + 20)
        pad = "  " * depth
        if etype == 1:
            if embedded or phys != 0 or link % 4 or link + size > len(body):
                raise Bad("bad collection entry %s" % name)
            out.append("%s%s" % (pad, name))
            walk(body, link, depth + 1, tags, ids, out)
        elif etype == 2:
            if embedded:
                if SIZE.get(phys, 99) > 8:
                    raise Bad("%s embedded with size %d" % (name, SIZE.get(phys, 0)))
                raw = body[e + 20:e + 28]
            else:
                if SIZE.get(phys, 0) <= 8 or size != (SIZE[phys] + 3) // 4 * 4 or link % 4:
                    raise Bad("bad scalar block of %s" % name)
                raw = body[link:link + size]
            out.append("%s%s = %s" % (pad, name, value_text(phys, raw, ids)))
        else:
            if embedded or link % 4 or link + size > len(body):
                raise Bad("bad vector entry %s" % name)
            (n,) = struct.unpack_from("<I", body, link)
            if size != (4 + n * SIZE.get(phys, 1) + 3) // 4 * 4:
                raise Bad("vector %s block size %d for %d values" % (name, size, n))
            data = body[link + 4:link + 4 + n * SIZE.get(phys, 1)]
            if phys == 10:
                text = bytes(data).split(b"\0", 1)[0].decode("utf-8", "replace")
                out.append('%s%s = "%s" (%d)' % (pad, name, text, n))
            else:
                vals = [value_text(phys, data[k * SIZE[phys]:], ids) for k in range(n)]
                out.append("%s%s = [%s]" % (pad, name, ", ".join(vals)))


def read(path, folder):
    tags, ids = load_dictionary(folder)
    data = open(path, "rb").read()
    out = []
    pos = 0
    compressed = None
    seen = set()
    while True:
        if pos in seen or pos + 64 > len(data):
            raise Bad("record link %d leaves the file or loops" % pos)
        seen.add(pos)
        h = data[pos:pos + 64]
        if h[:16] != SIGNATURE:
            raise Bad("no record signature at %d" % pos)
        tag = h[16:32]
        hsize, bsize, nxt, checksum = struct.unpack_from("<IIII", h, 32)
        if hsize != 64 or any(h[48:64]):
            raise Bad("bad header at %d" % pos)
        body = data[pos + 64:pos + 64 + bsize]
        if len(body) != bsize:
            raise Bad("body of record at %d cut short" % pos)
        name = tags.get(tag, {"name": "?"})["name"]
        if name == "tagContainer":
            plain = body
        else:
            if compressed is None:
                raise Bad("first record is not the container")
            plain = zlib.decompress(body) if compressed else body
        out.append("record %s at %d body %d next %d" % (name, pos, bsize, nxt))
        first = len(out)
        walk(plain, 0, 1, tags, ids, out)
        if name == "tagContainer":
            algo = [l for l in out[first:] if l.strip().startswith("tagCompressionAlgorithmID")]
            compressed = bool(algo) and algo[-1].endswith("= 1")
        expected = zlib.adler32(body) if compressed else 1
        if checksum != expected:
            raise Bad("checksum %08x of record at %d, expected %08x" % (checksum, pos, expected))
        if nxt == 0:
            if pos + 64 + bsize != len(data):
                raise Bad("bytes after the last record")
            return out
        if nxt != pos + 64 + bsize:
            raise Bad("link %d of record at %d is not the end of its body" % (nxt, pos))
        pos = nxt


def main():
    try:
        lines = read(sys.argv[1], sys.argv[2])
    except (Bad, zlib.error, struct.error) as e:
        print("error: %s" % e)
        return 1
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
