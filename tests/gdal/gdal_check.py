#!/usr/bin/python3
"""GDAL reads back what a run wrote: a GeoTIFF with a world file, a PNG whose geotransform and a
PNG whose ground control points live in GDAL's auxiliary files, and a raster table whose control
points stand where the other files' points were. Usage: gdal_check.py PROGRAM [ARGS...]; PROGRAM
takes tabtransform-cli's options. Exits 77 when GDAL's Python module is missing."""

import math
import os
import subprocess
import sys
import tempfile

try:
    from osgeo import gdal
except ImportError:
    print("GDAL's Python module is missing", file=sys.stderr)
    sys.exit(77)

gdal.UseExceptions()

STATION = (440000.0, 3750000.0)
REDUCED = (512345.5, 6123456.25)
ROTATION = -123.456
DIGITS = 2
STEP = 10.0 ** -DIGITS

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what, file=sys.stderr)


def carried(x, y):
    """The key in ordinary arithmetic: shift the station onto the reduced one, turn about it."""
    r = math.radians(ROTATION)
    dx, dy = x - STATION[0], y - STATION[1]
    return (REDUCED[0] + math.cos(r) * dx - math.sin(r) * dy,
            REDUCED[1] + math.sin(r) * dx + math.cos(r) * dy)


def turned(a, d):
    """The turn applied to a column (a, d) of linear terms."""
    r = math.radians(ROTATION)
    return (math.cos(r) * a - math.sin(r) * d, math.sin(r) * a + math.cos(r) * d)


def close(value, expected, tolerance, what):
    check(abs(value - expected) <= tolerance,
          "%s: %r, expected %r within %g" % (what, value, expected, tolerance))


def blank_image(driver, path, geotransform=None, gcps=None):
    memory = gdal.GetDriverByName("MEM").Create("", 40, 30, 1, gdal.GDT_Byte)
    if geotransform:
        memory.SetGeoTransform(geotransform)
    if gcps:
        memory.SetGCPs(gcps, "")
    gdal.GetDriverByName(driver).CreateCopy(path, memory)
    memory = None


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def table_points(path):
    """The control points of a raster table, in order."""
    points = []
    for line in read_bytes(path).decode("cp1251").splitlines():
        if line.startswith("  ("):
            pair = line[3:line.index(")")]
            x, y = pair.split(",")
            points.append((float(x), float(y)))
    return points


def main():
    program = sys.argv[1:]
    folder = tempfile.mkdtemp(prefix="gdal-check-")

    # A GeoTIFF without georeferencing of its own, placed by a world file with CR LF line ends.
    tif = os.path.join(folder, "sheet.tif")
    blank_image("GTiff", tif)
    world = [0.25, 0.01, -0.02, -0.25, 440123.375, 3751234.625]  # A D B E C F, pixel centres
    tfw = os.path.join(folder, "sheet.tfw")
    with open(tfw, "wb") as f:
        f.write(b"".join(b"%r\r\n" % v for v in world))
    A, D, B, E, C, F = world
    before = gdal.Open(tif).GetGeoTransform()
    check(before == (C - A / 2 - B / 2, A, B, F - D / 2 - E / 2, D, E),
          "GDAL reads the world file as written: %r" % (before,))

    # A PNG whose geotransform GDAL keeps in sheet.png.aux.xml.
    png = os.path.join(folder, "sheet.png")
    geo = (439870.5, 0.5, 0.125, 3751500.25, -0.0625, -0.5)  # c a b f d e, pixel corners
    blank_image("PNG", png, geotransform=geo)
    aux = png + ".aux.xml"
    check(os.path.exists(aux) and b"<GeoTransform>" in read_bytes(aux),
          "GDAL wrote the geotransform into " + aux)

    # A PNG whose ground control points GDAL keeps in points.png.aux.xml.
    gcp_png = os.path.join(folder, "points.png")
    gcps = [gdal.GCP(440100.5 + 37.25 * i, 3750900.75 - 19.5 * i * i, 7.5 + i, 5.0 * i, 3.0 * i,
                     "", "P%d" % i) for i in range(12)]
    blank_image("PNG", gcp_png, gcps=gcps)
    gcp_aux = gcp_png + ".aux.xml"
    check(os.path.exists(gcp_aux) and b"<GCPList" in read_bytes(gcp_aux),
          "GDAL wrote the GCP list into " + gcp_aux)

    # A raster table with the same points as control points: the run carries them the same way.
    points = [(C, F), (geo[0], geo[3])] + [(g.GCPX, g.GCPY) for g in gcps]
    tab = os.path.join(folder, "sheet.TAB")
    with open(tab, "wb") as f:
        f.write(b"!table\r\n!version 300\r\n\r\nDefinition Table\r\n  File \"sheet.tif\"\r\n")
        for i, (x, y) in enumerate(points):
            f.write(b"  (%r,%r) (%d,%d) Label \"Pt %d\",\r\n" % (x, y, i, i, i))
        f.write(b"  CoordSys NonEarth Units \"m\"\r\n")

    # A world file that cannot be read: it must be reported and left byte for byte.
    broken = os.path.join(folder, "broken.jgw")
    broken_bytes = b"0.25\r\n0\r\nzero\r\n-0.25\r\n100\r\n200\r\n"
    with open(broken, "wb") as f:
        f.write(broken_bytes)

    options = ["--from-station", "%r,%r" % STATION, "--to-station", "%r,%r" % REDUCED,
               "--rotation", repr(ROTATION), "--digits", str(DIGITS)]
    run = subprocess.run(program + options + [tab, tfw, aux, gcp_aux], capture_output=True,
                         text=True)
    print(run.stderr, end="", file=sys.stderr)
    check(run.returncode == 0, "the run succeeds (%d)" % run.returncode)
    for path, phrase in [(tab, "14 control points"), (tfw, "world file"),
                         (aux, "geotransform"), (gcp_aux, "12 GCPs")]:
        check(any(path in line and ("(" + phrase) in line for line in run.stderr.splitlines()),
              "the report says '%s' for %s" % (phrase, path))

    carried_points = table_points(tab)
    check(len(carried_points) == len(points), "the table keeps its control points")

    # The world file: CR LF kept, origin where the table's point went, linear terms turned.
    text = read_bytes(tfw)
    check(text.count(b"\r\n") == 6 and text.count(b"\n") == 6, "the world file keeps CR LF")
    A2, D2, B2, E2, C2, F2 = (float(v) for v in text.split())
    check((C2, F2) == carried_points[0], "world file origin %r is the table's point %r"
          % ((C2, F2), carried_points[0]))
    after = gdal.Open(tif).GetGeoTransform()
    ea, ed = turned(A, D)
    eb, ee = turned(B, E)
    scale = math.hypot(A, D) + math.hypot(B, E)
    for got, want, name in [(after[1], ea, "A"), (after[4], ed, "D"), (after[2], eb, "B"),
                            (after[5], ee, "E")]:
        close(got, want, 1e-12 * scale, "world file term " + name)
    cx, cy = carried(C, F)
    close(after[0] + after[1] / 2 + after[2] / 2, cx, STEP / 2 + 1e-9, "world file origin X")
    close(after[3] + after[4] / 2 + after[5] / 2, cy, STEP / 2 + 1e-9, "world file origin Y")

    # The geotransform: the corner moved as the table's point, the linear terms turned.
    after = gdal.Open(png).GetGeoTransform()
    check((after[0], after[3]) == carried_points[1], "geotransform corner %r is the table's %r"
          % ((after[0], after[3]), carried_points[1]))
    corner = carried(geo[0], geo[3])
    close(after[0], corner[0], STEP / 2 + 1e-9, "geotransform corner X")
    close(after[3], corner[1], STEP / 2 + 1e-9, "geotransform corner Y")
    ea, ed = turned(geo[1], geo[4])
    eb, ee = turned(geo[2], geo[5])
    scale = math.hypot(geo[1], geo[4]) + math.hypot(geo[2], geo[5])
    for got, want, name in [(after[1], ea, "a"), (after[4], ed, "d"), (after[2], eb, "b"),
                            (after[5], ee, "e")]:
        close(got, want, 1e-12 * scale, "geotransform term " + name)

    # The GCPs: X and Y are the table's points, everything else as it was.
    back = gdal.Open(gcp_png).GetGCPs()
    check(len(back) == len(gcps), "all GCPs are read back")
    for old, new, point in zip(gcps, back, carried_points[2:]):
        check((new.GCPX, new.GCPY) == point, "GCP %s at %r, the table has %r"
              % (old.Id, (new.GCPX, new.GCPY), point))
        check((new.GCPPixel, new.GCPLine, new.GCPZ, new.Id) ==
              (old.GCPPixel, old.GCPLine, old.GCPZ, old.Id), "GCP %s keeps the rest" % old.Id)

    # The broken world file is reported with its reason and left as it was.
    run = subprocess.run(program + options + [broken], capture_output=True, text=True)
    print(run.stderr, end="", file=sys.stderr)
    check(run.returncode != 0, "a broken world file fails the run")
    check("Line 3 of the world file is not a number: 'zero'" in run.stderr,
          "the report gives the reason")
    check(read_bytes(broken) == broken_bytes, "the broken world file is left byte for byte")

    if failures:
        print("%d checks failed; files kept in %s" % (len(failures), folder), file=sys.stderr)
        return 1
    subprocess.run(["rm", "-rf", folder])
    return 0


if __name__ == "__main__":
    sys.exit(main())
