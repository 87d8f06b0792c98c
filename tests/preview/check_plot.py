#!/usr/bin/env python3
"""Draws three tables with the command line's --plot and checks the picture: well-formed XML,
one outline per file in each frame with one corner per control point, the marks, axes and scale
bar present, no table changed, and the picture rendered to PNG by rsvg-convert. Then draws a
world file, an auxiliary file and a table whose points lie at the far ends of the doubles, each
within a few seconds and a bounded memory.

    check_plot.py TABTRANSFORM_CLI OUTPUT_FOLDER [--sanitized]

A program built with AddressSanitizer reserves terabytes of address space for its shadow, so
there the bound is the sanitizer's own limit of resident memory instead of an address-space one.
"""
import hashlib
import os
import resource
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"

TABLES = {
    "square.TAB": b'!table\r\n  File "x.tif"\r\n'
                  b'  (400000,1200000) (0,4000) Label "Pt 1",\r\n'
                  b'  (500000,1200000) (4000,4000) Label "Pt 2",\r\n'
                  b'  (500000,1300000) (4000,0) Label "Pt 3",\r\n'
                  b'  (400000,1300000) (0,0) Label "Pt 4"\r\n',
    "tri.tab": b'  (520000,1250000) (0,0) a\n  (600000,1250000) (1,0) a\n'
               b'  (560000,1320000) (1,1) a',
    # A name that is not UTF-8 and holds XML's special characters.
    b"\xc0 <&> 'q\".TAB": b'  (450000,1350000) (0,0) a\r  (470000,1360000) (1,0) a\r',
}
CORNERS = [4, 3, 2]


def main():
    cli, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        paths = []
        for name, text in TABLES.items():
            path = os.path.join(os.fsencode(work), os.fsencode(name))
            with open(path, "wb") as f:
                f.write(text)
            paths.append(path)
        before = [hashlib.sha256(open(p, "rb").read()).hexdigest() for p in paths]
        svg = os.path.join(out_dir, "preview.svg")
        run = subprocess.run(
            [os.fsencode(cli), b"--plot", os.fsencode(svg),
             b"--from-station", b"400000,1200000", b"--from-sight", b"500000,1200000",
             b"--to-station", b"450000,1150000", b"--to-sight", b"500000,1200000",
             b"--digits", b"1"] + paths,
            capture_output=True)
        assert run.returncode == 0, run.stderr
        after = [hashlib.sha256(open(p, "rb").read()).hexdigest() for p in paths]
        assert before == after, "--plot changed a table"
        assert sorted(os.listdir(work)) == sorted(os.fsdecode(n) for n in TABLES), \
            "--plot left a file beside the tables"

    root = ET.parse(svg).getroot()
    assert root.tag == SVG + "svg"
    polygons = root.iter(SVG + "polygon")
    outlines = {}
    for p in polygons:
        cls = p.get("class", "")
        if cls.startswith("outline "):
            key = (int(p.get("data-file")), cls.split()[1])
            assert key not in outlines, f"two outlines for {key}"
            outlines[key] = len(p.get("points").split())
    expected = {(i, frame): n for i, n in enumerate(CORNERS) for frame in ("before", "after")}
    assert outlines == expected, outlines

    classes = [e.get("class") for e in root.iter()]
    assert classes.count("station") == 3, "the station in both frames and in the legend"
    assert classes.count("sight") == 3, "the sighting point in both frames and in the legend"
    names = [e.text for e in root.iter(SVG + "text") if e.get("class") == "axis-name"]
    assert names == ["X \u2192 (map units)", "Y \u2191"], names
    assert any(e.get("class") == "scale-bar" for e in root.iter())
    titles = [e.text for e in root.iter(SVG + "title")]
    assert any(t.endswith("\ufffd <&> 'q\".TAB") for t in titles), titles

    png = os.path.join(out_dir, "preview.png")
    subprocess.run(["rsvg-convert", svg, "-o", png], check=True)
    with open(png, "rb") as f:
        assert f.read(8) == b"\x89PNG\r\n\x1a\n"
    print("ok:", png)
    extremes(cli, out_dir)


# Each file with the corners its outline has in each frame.
EXTREMES = {
    "big.tab": (b"  (1e308,1) (0,0) a\r\n  (-1e308,2) (1,0) b\r\n", 2),
    "ends.tab": (b"  (1.7976931348623157e308,1) (0,0) a\r\n"
                 b"  (-1.7976931348623157e308,-1.7976931348623157e308) (1,0) b\r\n", 2),
    "plan.tfw": (b"0.5\n0\n0\n-0.5\n1e300\n-1e300\n", 1),
    "plan.png.aux.xml": (b'<PAMDataset><GeoTransform>1e-300,1,0,5,0,-1</GeoTransform>'
                         b'<GCPList><GCP Id="a>b" Pixel="0" Line="0" X="1" Y="2"/></GCPList>'
                         b'</PAMDataset>', 2),
}


MEMORY_LIMIT = 1 << 30
SANITIZED = "--sanitized" in sys.argv[3:]


def limit_memory():
    if not SANITIZED:
        resource.setrlimit(resource.RLIMIT_AS, (MEMORY_LIMIT, MEMORY_LIMIT))


def bounded_environment():
    env = dict(os.environ)
    if SANITIZED:
        options = env.get("ASAN_OPTIONS", "")
        env["ASAN_OPTIONS"] = (options + ":" if options else "") + \
            "hard_rss_limit_mb=%d" % (MEMORY_LIMIT >> 20)
    return env


def extremes(cli, out_dir):
    with tempfile.TemporaryDirectory() as work:
        paths = []
        for name, (text, _) in EXTREMES.items():
            path = os.path.join(work, name)
            with open(path, "wb") as f:
                f.write(text)
            paths.append(path)
        # Each file alone, then all together.
        for index, path in enumerate(paths):
            chosen = [path]
            svg = os.path.join(out_dir, "extreme-%d.svg" % index)
            run = subprocess.run([cli, "--plot", svg, "--to-station", "1,1"] + chosen,
                                 capture_output=True, timeout=20, preexec_fn=limit_memory,
                                 env=bounded_environment())
            assert run.returncode == 0, (chosen, run.returncode, run.stderr)
            root = ET.parse(svg).getroot()
            outlines = [p for p in root.iter(SVG + "polygon")
                        if p.get("class", "").startswith("outline ")]
            corners = EXTREMES[os.path.basename(chosen[0])][1]
            assert [len(p.get("points").split()) for p in outlines] == [corners, corners], \
                (chosen, [p.get("points") for p in outlines])
            for e in root.iter():
                for value in e.attrib.values():
                    assert "nan" not in value and "inf" not in value, (chosen, value)
            subprocess.run(["rsvg-convert", svg, "-o", svg[:-4] + ".png"], check=True)
        all_svg = os.path.join(out_dir, "extremes.svg")
        run = subprocess.run([cli, "--plot", all_svg, "--to-station", "1,1"] + paths,
                             capture_output=True, timeout=20, preexec_fn=limit_memory,
                             env=bounded_environment())
        assert run.returncode == 0, run.stderr
        assert run.stderr.decode().count("drawn: ") == len(paths), run.stderr
    print("ok:", all_svg)


if __name__ == "__main__":
    main()
