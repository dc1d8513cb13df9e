"""Holds this program's KeyValues reader and its cleaning against an
independent one, Debian's python3-vdf: every item this program finds is, by
vdf's reading, exactly that item; every cleaned file parses and equals the
original minus exactly the removed items; and the cleaned bytes are the
original's minus exactly the removed ranges.

Run with the system python (/usr/bin/python3), where Debian puts vdf:
    keyvalues_vdf_check.py <path of keyvalues_vdf_fixtures>
"""
import subprocess
import sys
import tempfile

try:
    import vdf
except ImportError:
    sys.exit("python3-vdf is missing (tools/deps.sh installs it); run this with /usr/bin/python3")


def tree(d):
    return [(k, tree(v) if isinstance(v, vdf.VDFDict) else v) for k, v in d.items()]


def parse(text):
    # Bytes as latin-1: one character a byte, so GBK passes through untouched
    # and offsets stay byte offsets. The game's files have no escapes.
    return tree(vdf.loads(text, mapper=vdf.VDFDict, merge_duplicate_keys=False, escaped=False))


def reads(text):
    """vdf's reading of a piece of a file, or why it has none."""
    try:
        return parse(text)
    except SyntaxError as e:
        return f"not KeyValues: {e}"


def node(t, path):
    item = None
    for i in path:
        item = t[i]
        t = item[1]
    return item


def paths(t, prefix=()):
    for i, (_, v) in enumerate(t):
        yield prefix + (i,)
        if isinstance(v, list):
            yield from paths(v, prefix + (i,))


def read_manifest(folder):
    files = {}
    with open(f"{folder}/manifest.txt", encoding="ascii") as f:
        for line in f:
            kind, *rest = line.rstrip("\n").split("\t")
            if kind == "file":
                current = files[rest[0]] = {"items": {}, "removed": [], "listed": []}
                continue
            path = () if rest[0] == "?" else tuple(int(i) for i in rest[0].split("."))
            if rest[0] == "?":
                current.setdefault("unplaced", []).append(kind)
            elif kind == "item":
                current["items"][path] = (int(rest[1]), int(rest[2]))
            elif kind == "removed":
                current["removed"].append((path, int(rest[1]), int(rest[2])))
            else:
                current["listed"].append(path)
    return files


def check(folder, name, entry):
    errors = []
    orig = open(f"{folder}/{name}.orig", "rb").read().decode("latin-1")
    clean = open(f"{folder}/{name}.clean", "rb").read().decode("latin-1")
    t = parse(orig)
    if entry.get("unplaced"):
        errors.append(f"hits that match no item: {entry['unplaced']}")

    if set(entry["items"]) != set(paths(t)):
        errors.append(f"items differ: ours {sorted(entry['items'])}, vdf's {sorted(paths(t))}")
    for path, (begin, end) in sorted(entry["items"].items()):
        if path in set(paths(t)) and reads(orig[begin:end]) != [node(t, path)]:
            errors.append(f"item {path} = {orig[begin:end]!r}: vdf reads {reads(orig[begin:end])}, "
                          f"not {[node(t, path)]}")

    expected = parse(orig)
    for path, begin, end in sorted(entry["removed"], reverse=True):
        if reads(orig[begin:end]) != [node(t, path)]:
            errors.append(f"removal {path} takes {orig[begin:end]!r}, not exactly that item")
        parent = expected
        for i in path[:-1]:
            parent = parent[i][1]
        del parent[path[-1]]
    if reads(clean) != expected:
        errors.append(f"cleaned file reads {reads(clean)}, expected {expected}")

    kept, at = [], 0
    for _, begin, end in sorted(entry["removed"], key=lambda r: r[1]):
        kept.append(orig[at:begin])
        at = end
    kept.append(orig[at:])
    if clean != "".join(kept):
        errors.append("cleaned bytes are not the original minus the removed ranges")

    for path in entry["listed"]:
        if node(t, path)[0].lower() != "addr":
            errors.append(f"listed {path} is not a master's address")
    return errors


def main():
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([sys.argv[1], folder], check=True)
        files = read_manifest(folder)
        failed = False
        for name, entry in files.items():
            errors = check(folder, name, entry)
            print(f"{name}: {len(entry['items'])} items, {len(entry['removed'])} removed, "
                  f"{len(entry['listed'])} listed: {'FAILED' if errors else 'agrees with vdf'}")
            for e in errors:
                print("   ", e)
            failed |= bool(errors)
        sys.exit(1 if failed or not files else 0)


if __name__ == "__main__":
    main()
