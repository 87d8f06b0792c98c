#!/usr/bin/python3
"""tabtransform-cli's moves between coordinate systems held to PROJ's and GDAL's own programs and
read back by GDAL:
- random control points of a table, for several pairs of systems, against cs2cs and
  gdaltransform on the same coordinates, at the digits asked;
- GDAL reads each rewritten table back (beside its GeoTIFF): its GCPs are the expected points
  and its system is the target's (IsSame);
- a world file's six numbers against a least-squares fit of our own, computed with numpy from
  GDAL's transformation of the grid;
- every refusal (no source system, a ballpark pair, a target MapInfo cannot express, a misfit
  over --max-error) leaves every file of the run as it was.
Usage: crs_cli_test.py PROGRAM. Exits 77 when GDAL's Python module or cs2cs is missing."""

import os
import random
import shutil
import subprocess
import sys
import tempfile

try:
    import numpy
    from osgeo import gdal, osr
except ImportError:
    print("GDAL's Python module is missing", file=sys.stderr)
    sys.exit(77)
if not shutil.which("cs2cs") or not shutil.which("gdaltransform"):
    print("cs2cs or gdaltransform is missing", file=sys.stderr)
    sys.exit(77)

gdal.UseExceptions()
osr.UseExceptions()
PROGRAM = sys.argv[1]
failures = []
# Systems compared as GDAL reads them back: the same definition, whatever axis mapping the
# object reading them was given.
SAME = ["IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", "CRITERION=EQUIVALENT"]


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what, file=sys.stderr)


def srs(code):
    s = osr.SpatialReference()
    s.SetFromUserInput(code)
    s.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    return s


def clause(code):
    return "CoordSys " + srs(code).ExportToMICoordSys()


def run(*args, env=None):
    done = subprocess.run([PROGRAM, *args], capture_output=True, env=env)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def write(path, text):
    with open(path, "wb") as f:
        f.write(text.encode())


def read(path):
    with open(path, "rb") as f:
        return f.read()


def table_text(points, coordsys, image="sheet.tif"):
    lines = ["!table", "!version 300", "!charset WindowsCyrillic", "", "Definition Table",
             '  File "%s"' % image, '  Type "RASTER"']
    for i, (x, y) in enumerate(points):
        sep = "," if i + 1 < len(points) else ""
        lines.append('  (%.3f,%.3f) (%d,%d) Label "Pt %d"%s' % (x, y, 10 * i, 7 * i, i + 1, sep))
    lines.append("  " + coordsys)
    lines.append('  Units "m"')
    return "\n".join(lines) + "\n"


def control_points(path):
    points = []
    for line in read(path).decode().split("\r\n"):
        if line.startswith("  ("):
            pair = line[3:line.index(")")]
            x, y = pair.split(",")
            points.append((float(x), float(y)))
    return points


def official_order_first_is_north(code):
    s = osr.SpatialReference()
    s.SetFromUserInput(code)
    return s.EPSGTreatsAsNorthingEasting() or s.EPSGTreatsAsLatLong()


def cs2cs(source, target, points):
    """PROJ's own program, fed and read in each system's official axis order."""
    swap_in = official_order_first_is_north(source)
    swap_out = official_order_first_is_north(target)
    text = "".join("%.3f %.3f\n" % ((y, x) if swap_in else (x, y)) for x, y in points)
    done = subprocess.run(["cs2cs", "-f", "%.12f", source, target], input=text,
                          capture_output=True, text=True, check=True)
    out = []
    for line in done.stdout.splitlines():
        a, b = (float(v) for v in line.split()[:2])
        out.append((b, a) if swap_out else (a, b))
    return out


def gdaltransform(source, target, points):
    text = "".join("%.3f %.3f\n" % p for p in points)
    done = subprocess.run(["gdaltransform", "-s_srs", source, "-t_srs", target, "-output_xy"],
                          input=text, capture_output=True, text=True, check=True)
    return [tuple(float(v) for v in line.split()[:2]) for line in done.stdout.splitlines()]


def blank_tiff(path, width=40, height=30):
    gdal.GetDriverByName("GTiff").Create(path, width, height, 1, gdal.GDT_Byte)


# The pairs: what the table declares (or --from-crs), the target, the digits, where the points lie.
PAIRS = [
    ("GK zone 7 -> zone 8", "EPSG:28407", "EPSG:28408", 3,
     (7300000, 7700000), (5000000, 7000000), False),
    ("UTM 37N -> 38N", "EPSG:32637", "EPSG:32638", 3,
     (200000, 800000), (4000000, 7000000), False),
    ("Lambert-93 -> RGF93 geographic", "EPSG:2154", "EPSG:4171", 9,
     (150000, 1150000), (6150000, 7050000), False),
    # The datum shift: the table names its system by the EPSG code, as PROJ's programs do, so
    # that the same operations are chosen point by point.
    ("SK-42 GK zone 7 -> UTM 37N on WGS 84", "EPSG:28407", "EPSG:32637", 3,
     (7300000, 7700000), (5000000, 7000000), True),
]

random.seed(20)
state = tempfile.mkdtemp(prefix="tabtransform-crs-state-")
env = dict(os.environ, XDG_STATE_HOME=state)
with tempfile.TemporaryDirectory() as work:
    for name, source, target, digits, xs, ys, from_given in PAIRS:
        points = [(random.uniform(*xs), random.uniform(*ys)) for _ in range(200)]
        points = [(round(x, 3), round(y, 3)) for x, y in points]
        folder = os.path.join(work, name.split()[0] + str(digits) + target[-4:])
        os.mkdir(folder)
        tiff = os.path.join(folder, "sheet.tif")
        blank_tiff(tiff)
        tab = os.path.join(folder, "sheet.tab")
        write(tab, table_text(points, "CoordSys NonEarth Units \"m\"" if from_given
                              else clause(source)))
        args = ["--to-crs", target, "--digits", str(digits), tab]
        if from_given:
            args[2:2] = ["--from-crs", source]
        code, _, err = run(*args, env=env)
        check(code == 0, "%s: exit %d: %s" % (name, code, err))
        check("operation: " in err, "%s: the report names the operation: %s" % (name, err))
        ours = control_points(tab)
        check(len(ours) == len(points), "%s: %d control points" % (name, len(ours)))
        half = 0.5 * 10 ** -digits * (1 + 1e-6)
        for reference, program in ((cs2cs(source, target, points), "cs2cs"),
                                   (gdaltransform(source, target, points), "gdaltransform")):
            worst = max(max(abs(a - c), abs(b - d))
                        for (a, b), (c, d) in zip(ours, reference))
            check(worst <= half + 1e-9,
                  "%s: against %s the worst difference is %g, over half a unit of %d places"
                  % (name, program, worst, digits))
        # GDAL reads the table back beside its image: the target system and the points.
        dataset = gdal.Open(tiff)
        gcps = dataset.GetGCPs()
        check(len(gcps) == len(points), "%s: GDAL reads %d GCPs" % (name, len(gcps)))
        # The target as a MapInfo clause states it: the clause names no datum by EPSG's name.
        reference = osr.SpatialReference()
        reference.ImportFromMICoordSys(clause(target))
        read_back = dataset.GetGCPSpatialRef()
        check(read_back is not None and read_back.IsSame(reference, SAME),
              "%s: GDAL reads the system %s" % (name, read_back and read_back.ExportToWkt()))
        for gcp, (x, y) in zip(gcps, ours):
            check(abs(gcp.GCPX - x) < 1e-9 and abs(gcp.GCPY - y) < 1e-9,
                  "%s: GCP %s at %r, expected %r" % (name, gcp.Id, (gcp.GCPX, gcp.GCPY), (x, y)))
        dataset = None
        # Undo gives back the table as it was.
        code, _, err = run("--undo", env=env)
        check(code == 0 and read(tab) == table_text(points, "CoordSys NonEarth Units \"m\""
                                                     if from_given else clause(source)).encode(),
              "%s: --undo puts the table back: %s" % (name, err))

    # A key and a move together: the key first (a shift from a local frame into GK zone 7), then
    # the move into UTM zone 37N.
    folder = os.path.join(work, "key")
    os.mkdir(folder)
    local = [(random.uniform(0, 5000), random.uniform(0, 5000)) for _ in range(20)]
    local = [(round(x, 3), round(y, 3)) for x, y in local]
    tab = os.path.join(folder, "local.tab")
    write(tab, table_text(local, 'CoordSys NonEarth Units "m"'))
    code, _, err = run("--from-station", "0,0", "--to-station", "7400000,6200000", "--from-crs",
                       "EPSG:28407", "--to-crs", "EPSG:32637", "--digits", "3", tab, env=env)
    check(code == 0, "key and move: exit %d: %s" % (code, err))
    shifted = [(7400000 + x, 6200000 + y) for x, y in local]
    worst = max(max(abs(a - c), abs(b - d)) for (a, b), (c, d) in
                zip(control_points(tab), cs2cs("EPSG:28407", "EPSG:32637", shifted)))
    check(worst <= 0.0005 + 1e-9, "key and move: the worst difference from cs2cs is %g" % worst)
    check(run("--runs", env=env)[1].strip().endswith(
              "station 0,0 -> 7400000,6200000; digits 3; to WGS 84 / UTM zone 37N (EPSG:32637)"),
          "key and move: the journal names both")

    # A world file: its six numbers against our own least-squares fit of GDAL's transformation.
    folder = os.path.join(work, "world")
    os.mkdir(folder)
    width, height = 400, 300
    tiff = os.path.join(folder, "scan.tif")
    blank_tiff(tiff, width, height)
    terms = (2.5, 0.0, 0.0, -2.5, 7410001.25, 6205000.75)  # A D B E C F, pixel centres
    world = os.path.join(folder, "scan.tfw")
    write(world, "".join("%r\n" % t for t in terms))
    write(tiff + ".aux.xml", "<PAMDataset>\n  <SRS dataAxisToSRSAxisMapping=\"1,2\">%s</SRS>\n"
          "</PAMDataset>\n" % srs("EPSG:28407").ExportToWkt().replace('"', "&quot;"))
    aux_before = read(tiff + ".aux.xml")
    code, _, err = run("--to-crs", "EPSG:32637", "--digits", "3", world, env=env)
    check(code == 0, "world file: exit %d: %s" % (code, err))
    check("largest misfit" in err, "world file: the misfit is reported: %s" % err)
    ours = [float(v) for v in read(world).decode().split()]
    transform = osr.CoordinateTransformation(srs("EPSG:28407"), srs("EPSG:32637"))
    rows, xs_, ys_ = [], [], []
    for r in range(21):
        for c in range(21):
            col = -0.5 + width * c / 20.0
            row = -0.5 + height * r / 20.0
            x = terms[0] * col + terms[2] * row + terms[4]
            y = terms[1] * col + terms[3] * row + terms[5]
            tx, ty, _ = transform.TransformPoint(x, y)
            rows.append((col, row, 1.0))
            xs_.append(tx)
            ys_.append(ty)
    matrix = numpy.array(rows)
    (a, b, c), *_ = numpy.linalg.lstsq(matrix, numpy.array(xs_), rcond=None)
    (d, e, f), *_ = numpy.linalg.lstsq(matrix, numpy.array(ys_), rcond=None)
    expected = (a, d, b, e, c, f)
    for i, (mine, theirs) in enumerate(zip(ours, expected)):
        # The linear terms to a billionth of a pixel's size, the origin to the digits asked.
        tolerance = 0.0005 + 1e-7 if i >= 4 else 1e-9 * max(abs(v) for v in expected[:4])
        check(abs(mine - theirs) <= tolerance,
              "world file term %d: %r, the independent fit %r" % (i + 1, mine, theirs))
    check(read(tiff + ".aux.xml") == aux_before, "world file: the raster's .aux.xml unchanged")

    # Auxiliary files: a PNG's geotransform fitted as a world file's (from the corner), a PNG's
    # GCPs moved exactly; GDAL reads back the target system and the numbers.
    folder = os.path.join(work, "aux")
    os.mkdir(folder)
    memory = gdal.GetDriverByName("MEM").Create("", width, height, 1, gdal.GDT_Byte)
    corner = (7410000.0, 2.5, 0.0, 6205000.0, 0.0, -2.5)  # GDAL's c a b f d e
    memory.SetGeoTransform(corner)
    memory.SetSpatialRef(srs("EPSG:28407"))
    fitted_png = os.path.join(folder, "fitted.png")
    gdal.GetDriverByName("PNG").CreateCopy(fitted_png, memory)
    gcp_points = [(7400000.0 + 1000 * i, 6200000.0 + 700 * i) for i in range(5)]
    memory = gdal.GetDriverByName("MEM").Create("", width, height, 1, gdal.GDT_Byte)
    memory.SetGCPs([gdal.GCP(x, y, 0, 10 * i, 7 * i) for i, (x, y) in enumerate(gcp_points)],
                   srs("EPSG:28407"))
    gcp_png = os.path.join(folder, "gcps.png")
    gdal.GetDriverByName("PNG").CreateCopy(gcp_png, memory)
    memory = None
    code, _, err = run("--to-crs", "EPSG:32637", "--digits", "3", fitted_png + ".aux.xml",
                       gcp_png + ".aux.xml", env=env)
    check(code == 0, "aux files: exit %d: %s" % (code, err))
    dataset = gdal.Open(fitted_png)
    check(dataset.GetSpatialRef() is not None and
          dataset.GetSpatialRef().IsSame(srs("EPSG:32637"), SAME),
          "aux file: GDAL reads the target system: %s" % (dataset.GetSpatialRef() and dataset.GetSpatialRef().ExportToWkt()))
    got = dataset.GetGeoTransform()
    rows, xs_, ys_ = [], [], []
    for r in range(21):
        for c in range(21):
            col, row = width * c / 20.0, height * r / 20.0
            x = corner[0] + corner[1] * col + corner[2] * row
            y = corner[3] + corner[4] * col + corner[5] * row
            tx, ty, _ = transform.TransformPoint(x, y)
            rows.append((col, row, 1.0))
            xs_.append(tx)
            ys_.append(ty)
    matrix = numpy.array(rows)
    (a, b, c), *_ = numpy.linalg.lstsq(matrix, numpy.array(xs_), rcond=None)
    (d, e, f), *_ = numpy.linalg.lstsq(matrix, numpy.array(ys_), rcond=None)
    for i, (mine, theirs) in enumerate(zip(got, (c, a, b, f, d, e))):
        tolerance = 0.0005 + 1e-7 if i in (0, 3) else 1e-9 * max(abs(a), abs(e))
        check(abs(mine - theirs) <= tolerance,
              "aux geotransform term %d: %r, the independent fit %r" % (i, mine, theirs))
    dataset = gdal.Open(gcp_png)
    check(dataset.GetGCPSpatialRef() is not None and
          dataset.GetGCPSpatialRef().IsSame(srs("EPSG:32637"), SAME),
          "aux file: GDAL reads the GCPs' target system")
    expected = cs2cs("EPSG:28407", "EPSG:32637", gcp_points)
    for gcp, (x, y) in zip(dataset.GetGCPs(), expected):
        check(abs(gcp.GCPX - x) <= 0.0005 + 1e-9 and abs(gcp.GCPY - y) <= 0.0005 + 1e-9,
              "aux GCP %s at %r, cs2cs %r" % (gcp.Id, (gcp.GCPX, gcp.GCPY), (x, y)))
    dataset = None

    # Each refusal leaves every file of the run as it was, a file that could move included.
    folder = os.path.join(work, "refusals")
    os.mkdir(folder)
    good = os.path.join(folder, "good.tab")
    write(good, table_text([(7400000, 6200000)], clause("EPSG:28407")))
    nonearth = os.path.join(folder, "nonearth.tab")
    write(nonearth, table_text([(1, 2)], 'CoordSys NonEarth Units "m"'))
    bare = os.path.join(folder, "bare.tab")
    write(bare, table_text([(1, 2)], "").replace("  \n", ""))
    big_tiff = os.path.join(folder, "big.tif")
    blank_tiff(big_tiff, 400, 300)
    big_world = os.path.join(folder, "big.tfw")
    write(big_world, "1000\n0\n0\n-1000\n7300000\n6800000\n")
    cases = [
        ("no source system (NonEarth)", ["--to-crs", "EPSG:32637", good, nonearth],
         "no coordinate system: give --from-crs"),
        ("no source system (no clause)", ["--to-crs", "EPSG:32637", good, bare],
         "no coordinate system: give --from-crs"),
        ("a ballpark pair", ["--to-crs", "+proj=utm +zone=37 +ellps=WGS84 +units=m +type=crs",
                             good], "--allow-ballpark"),
        ("a target MapInfo cannot express",
         ["--to-crs", "+proj=geos +h=35785831 +lon_0=0 +datum=WGS84 +type=crs",
          "--allow-ballpark", good], "MapInfo cannot express"),
        ("a misfit over --max-error", ["--to-crs", "EPSG:4326", "--from-crs", "EPSG:28407",
                                       "--max-error", "0.01", good, big_world], "pixels"),
    ]
    everything = [good, nonearth, bare, big_world]
    for what, args, reason in cases:
        before = {p: read(p) for p in everything}
        code, _, err = run(*args, env=env)
        check(code != 0, "%s: exit %d" % (what, code))
        check(reason in err and "No file was changed" in err, "%s: %s" % (what, err))
        for p in everything:
            check(read(p) == before[p], "%s: %s changed" % (what, os.path.basename(p)))
    # A system that cannot be read is a rejected parameter: exit 2, no file read.
    before = {p: read(p) for p in everything}
    for args in (["--to-crs", "EPSG:99999999", good], ["--to-crs", "EPSG:32637", "--from-crs",
                                                        "not a system", good]):
        code, _, err = run(*args, env=env)
        check(code == 2 and "No file was changed" in err, "%s: exit %d: %s" % (args, code, err))
    for p in everything:
        check(read(p) == before[p], "an unreadable system changed %s" % os.path.basename(p))

    # --dry-run and --plot take the same road and change no file.
    before = {p: read(p) for p in everything}
    code, out, err = run("--to-crs", "EPSG:32637", "--digits", "2", "--dry-run", good, env=env)
    check(code == 0 and "(399923.85,6197418.76)" in out and
          'CoordSys Earth Projection 8, 104, "m", 39, 0, 0.9996, 500000, 0' in out,
          "--dry-run shows the moved table: %s %s" % (out, err))
    picture = os.path.join(work, "plot.svg")
    code, _, err = run("--to-crs", "EPSG:32637", "--plot", picture, good, env=env)
    check(code == 0 and os.path.getsize(picture) > 0, "--plot draws the move: %s" % err)
    for p in everything:
        check(read(p) == before[p], "--dry-run or --plot changed %s" % os.path.basename(p))

    # --recursive: every georeferencing file under a folder, a link to a folder not followed.
    tree = os.path.join(work, "tree")
    os.makedirs(os.path.join(tree, "sub"))
    outside = os.path.join(work, "outside")
    os.mkdir(outside)
    write(os.path.join(outside, "far.tab"), table_text([(7400000, 6200000)], clause("EPSG:28407")))
    os.symlink(outside, os.path.join(tree, "linked"))
    write(os.path.join(tree, "a.tab"), table_text([(7400000, 6200000)], clause("EPSG:28407")))
    write(os.path.join(tree, "sub", "b.tab"), table_text([(7401000, 6200000)],
                                                         clause("EPSG:28407")))
    write(os.path.join(tree, "sub", "notes.txt"), "not georeferencing\n")
    far_before = read(os.path.join(outside, "far.tab"))
    code, _, err = run("-r", "--to-crs", "EPSG:32637", "--digits", "2", tree, env=env)
    check(code == 0 and err.count("rewritten: ") == 2 and "notes.txt" not in err,
          "--recursive takes the two tables: %s" % err)
    check(read(os.path.join(outside, "far.tab")) == far_before,
          "--recursive does not follow a link to a folder")
    code, _, err = run("--recursive", "--to-station", "1,1", tree, env=env)
    check(code == 0 and err.count("rewritten: ") == 2, "--recursive in a key run: %s" % err)

    # The same misfit allowed goes through.
    code, _, err = run("--to-crs", "EPSG:4326", "--from-crs", "EPSG:28407", "--max-error",
                       "1000", "--digits", "9", big_world, env=env)
    check(code == 0, "a misfit allowed: exit %d: %s" % (code, err))
shutil.rmtree(state, ignore_errors=True)

if failures:
    print("%d failures" % len(failures), file=sys.stderr)
    sys.exit(1)
print("moves between coordinate systems agree with cs2cs, gdaltransform and GDAL")
