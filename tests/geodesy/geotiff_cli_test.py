#!/usr/bin/python3
"""tabtransform-cli's moves of GeoTIFFs in place, every file made here by GDAL and read back by
GDAL:
- a key run (a shift and a rotation, --digits 2) over a north-up GeoTIFF, one with GCPs and one
  with a world file beside it: the geotransform composed with the key (a matrix where the key
  turns it), each GCP carried and rounded, the coordinate system left, the pixels' checksum the
  same, no .aux.xml made, the file grown by at most a directory;
- --undo puts back every GeoTIFF's georeferencing; --dry-run and --plot change nothing;
- a move between systems: the GCPs exactly as GDAL's own transformation puts them, the
  geotransform within --max-error pixels of it, the system the target's; a misfit over
  --max-error refuses the run, which then changes nothing;
- refusals: a .tif that is no TIFF stops the run before any change; a read-only GeoTIFF is
  reported and left; a .tif without georeferencing is skipped with the reason;
- a read-only file system (a folder bound onto itself read-only in a mount namespace of its
  own, as root; skipped with the reason where that is not permitted): a GeoTIFF and a table
  there reported not writable for that reason, as is a GeoTIFF without write bits, --dry-run
  too; nothing there changed and no journal of them, a GeoTIFF elsewhere moved;
- kill trials: a run over many GeoTIFFs killed (SIGKILL) at many moments leaves every one
  readable by GDAL with its old georeferencing or its new one, once the write under way (which
  outlives the program, holding the file locked) is done; undo puts every changed one back.
Usage: geotiff_cli_test.py PROGRAM [TRIAL...] (key, crs, refusals, read-only, kill; all when
none is named). Exits 77 when GDAL's Python module is missing, or when a trial could not be set
up here and none failed."""

import fcntl
import math
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

try:
    from osgeo import gdal, osr
except ImportError:
    print("GDAL's Python module is missing", file=sys.stderr)
    sys.exit(77)

gdal.UseExceptions()
osr.UseExceptions()
# GDAL here reads only what the file holds, as the program does: an .aux.xml beside a file
# would otherwise be read over it.
gdal.SetConfigOption("GDAL_PAM_ENABLED", "NO")
PROGRAM = sys.argv[1]
failures = []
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


def run(*args, env):
    done = subprocess.run([PROGRAM, *args], capture_output=True, env=env)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def make(path, size=(64, 48), transform=None, gcps=None, system="EPSG:32637", tiled=False,
         point=False):
    options = ["TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=256"] if tiled else []
    ds = gdal.GetDriverByName("GTiff").Create(path, size[0], size[1], 1, gdal.GDT_Byte, options)
    if point:
        ds.SetMetadataItem("AREA_OR_POINT", "Point")
    band = ds.GetRasterBand(1)
    band.WriteRaster(0, 0, size[0], size[1],
                     bytes((i * 7 + i // size[0]) % 251 for i in range(size[0] * size[1])))
    if transform:
        ds.SetGeoTransform(transform)
        if system:
            ds.SetSpatialRef(srs(system))
    if gcps:
        ds.SetGCPs([gdal.GCP(x, y, 0, p, l) for (p, l, x, y) in gcps],
                   srs(system) if system else None)
    ds = None
    return path


def state(path):
    ds = gdal.Open(path)
    gt = ds.GetGeoTransform(can_return_null=True)
    gcps = [(g.GCPPixel, g.GCPLine, g.GCPX, g.GCPY) for g in ds.GetGCPs()]
    system = ds.GetSpatialRef() or ds.GetGCPSpatialRef()
    checksum = ds.GetRasterBand(1).Checksum()
    return {"gt": gt, "gcps": gcps, "srs": system.ExportToWkt() if system else "",
            "checksum": checksum, "size": os.path.getsize(path)}


def same_georeferencing(a, b):
    return a["gt"] == b["gt"] and a["gcps"] == b["gcps"] and a["srs"] == b["srs"]


def no_aux(folder):
    """The .aux.xml files in the folder, but for the one a test put there."""
    return [n for n in os.listdir(folder) if n.endswith(".aux.xml") and n != "plain.tif.aux.xml"]


def close(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


# The key of the runs below: station (1000, 2000) -> (501000, 6202000), turned by 30 degrees.
ANGLE = math.radians(30)
FROM, TO = (1000.0, 2000.0), (501000.0, 6202000.0)
KEY = ["--from-station", "1000,2000", "--to-station", "501000,6202000", "--rotation", "30"]


def carry(x, y):
    dx, dy = x - FROM[0], y - FROM[1]
    return (TO[0] + math.cos(ANGLE) * dx - math.sin(ANGLE) * dy,
            TO[1] + math.sin(ANGLE) * dx + math.cos(ANGLE) * dy)


def key_run(folder, env):
    plain = make(os.path.join(folder, "plain.tif"), transform=(1200.25, 0.5, 0, 2400.75, 0, -0.5))
    gcp = make(os.path.join(folder, "points.tif"),
               gcps=[(0, 0, 1100.123, 2300.456), (64, 0, 1132.5, 2301.0), (0, 48, 1101.0, 2276.0)])
    both = make(os.path.join(folder, "both.tif"), transform=(1000, 2, 0, 3000, 0, -2), system="")
    with open(os.path.join(folder, "both.tfw"), "w") as f:
        f.write("2\n0\n0\n-2\n1001\n2999\n")
    bare = make(os.path.join(folder, "bare.tif"))
    # A raster whose georeferencing places pixel centres (PixelIsPoint), tiled: GDAL shifts it by
    # half a pixel both ways, and the run must see and write the corner GDAL reports.
    point = make(os.path.join(folder, "point.tif"), transform=(1200.25, 0.5, 0, 2400.75, 0, -0.5),
                 tiled=True, point=True)
    # What lies beside a GeoTIFF is none of its own georeferencing: a world file beside one
    # without any, an .aux.xml beside one with its own (which GDAL would read over it).
    with open(os.path.join(folder, "bare.tfw"), "w") as f:
        f.write("1\n0\n0\n-1\n5\n5\n")
    beside = os.path.join(folder, "plain.tif.aux.xml")
    pam = ("<PAMDataset>\n  <GeoTransform>7, 1, 0, 8, 0, -1</GeoTransform>\n"
           "  <Metadata><MDI key=\"NOTE\">beside</MDI></Metadata>\n</PAMDataset>\n")
    with open(beside, "w") as f:
        f.write(pam)
    before = {p: state(p) for p in (plain, gcp, both, bare, point)}

    # --dry-run and --plot change no file.
    code, out, err = run(*KEY, "--digits", "2", "--dry-run", plain, gcp, env=env)
    check(code == 0 and "<GeoTransform>" in out and "rewritten: " + plain in err,
          "dry run shows the new georeferencing: %d %s" % (code, err))
    picture = os.path.join(folder, "plot.svg")
    code, _, err = run(*KEY, "--digits", "2", "--plot", picture, plain, gcp, bare, env=env)
    check(code == 1 and "drawn: " + plain + " (geotransform)" in err and
          "drawn: " + gcp + " (3 GCPs)" in err and
          "skipped: " + bare + " (no georeferencing inside" in err and os.path.exists(picture),
          "plot draws the GeoTIFFs: %d %s" % (code, err))
    for p, s in before.items():
        check(state(p) == s, "dry run and plot leave " + p)

    code, _, err = run(*KEY, "--digits", "2", plain, gcp, both, os.path.join(folder, "both.tfw"),
                       bare, point, env=env)
    check(code == 1, "a run with a skipped file ends 1: %d" % code)
    check("rewritten: " + plain + " (geotransform)" in err and
          "rewritten: " + gcp + " (3 GCPs)" in err and
          "rewritten: " + both + " (geotransform)" in err and
          "rewritten: " + os.path.join(folder, "both.tfw") + " (world file)" in err and
          "skipped: " + bare + " (no georeferencing inside: neither a geotransform nor GCPs)"
          in err, "the report names each georeferencing: " + err)
    after = {p: state(p) for p in (plain, gcp, both, bare, point)}

    # The geotransform composed with the key: its corner carried and rounded to 2 places, its
    # terms turned (a matrix now), nothing else of the file changed.
    gt0, gt = before[plain]["gt"], after[plain]["gt"]
    corner = carry(gt0[0], gt0[3])
    c, s = math.cos(ANGLE), math.sin(ANGLE)
    terms = (c * gt0[1] - s * gt0[4], c * gt0[2] - s * gt0[5],
             s * gt0[1] + c * gt0[4], s * gt0[2] + c * gt0[5])
    check(gt is not None and (gt[0], gt[3]) == (round(corner[0], 2), round(corner[1], 2)),
          "corner carried and rounded: %s vs %s" % (gt, corner))
    check(gt is not None and close((gt[1], gt[2], gt[4], gt[5]), terms, 1e-12),
          "terms turned by the key: %s vs %s" % (gt, terms))
    check(after[plain]["srs"] == before[plain]["srs"], "a key run keeps the system")
    check(after[point]["gt"] == gt, "a PixelIsPoint raster moved alike: %s" % (after[point]["gt"],))
    check(gdal.Open(point).GetMetadataItem("AREA_OR_POINT") == "Point", "PixelIsPoint kept")
    for p in (plain, gcp, both, point):
        check(after[p]["checksum"] == before[p]["checksum"], "pixels unchanged in " + p)
        check(after[p]["size"] - before[p]["size"] <= 4096,
              "%s grew by %d bytes" % (p, after[p]["size"] - before[p]["size"]))
    # Each GCP carried and rounded as control points are; pixel and line kept.
    expected = [(pl, ln, round(carry(x, y)[0], 2), round(carry(x, y)[1], 2))
                for (pl, ln, x, y) in before[gcp]["gcps"]]
    check(after[gcp]["gcps"] == expected, "GCPs carried: %s vs %s" % (after[gcp]["gcps"], expected))
    check(after[gcp]["srs"] == before[gcp]["srs"], "the GCPs' system kept")
    # A raster with a world file and a geotransform inside: both moved, the same way.
    with open(os.path.join(folder, "both.tfw")) as f:
        world = [float(v) for v in f.read().split()]
    inside = after[both]["gt"]
    check(close((world[4], world[5]), (inside[0] + inside[1] / 2 + inside[2] / 2,
                                       inside[3] + inside[4] / 2 + inside[5] / 2), 0.02),
          "the world file and the geotransform moved alike: %s %s" % (world, inside))
    check(after[bare] == before[bare], "a GeoTIFF without georeferencing left as it was")
    with open(beside) as f:
        check(f.read() == pam, "the .aux.xml beside a GeoTIFF left as it was")
    check(no_aux(folder) == [], "no .aux.xml made: %s" % no_aux(folder))

    # Undo puts back every GeoTIFF's georeferencing.
    code, _, err = run("--undo", env=env)
    check(code == 0 and "restored: " + plain in err and "restored: " + gcp in err and
          "restored: " + point in err, "undo: %d %s" % (code, err))
    for p in (plain, gcp, both, point):
        now = state(p)
        check(same_georeferencing(now, before[p]), "undo puts back " + p)
        check(now["checksum"] == before[p]["checksum"], "undo keeps the pixels of " + p)
    check(no_aux(folder) == [], "no .aux.xml made by undo")


def crs_move(folder, env):
    plain = make(os.path.join(folder, "utm37.tif"), size=(400, 300),
                 transform=(499000.0, 10.0, 0, 6202000.0, 0, -10.0))
    gcp = make(os.path.join(folder, "utm37-gcps.tif"),
               gcps=[(0, 0, 499000.0, 6202000.0), (400, 0, 503000.0, 6202000.0),
                     (0, 300, 499000.0, 6199000.0)])
    before = {p: state(p) for p in (plain, gcp)}
    target = srs("EPSG:32638")
    move = osr.CoordinateTransformation(srs("EPSG:32637"), target)

    # What a GeoTIFF declares is its GeoKeys, or its GCPs' system; a world file beside a GeoTIFF
    # without an .aux.xml takes the GeoTIFF's.
    code, out, err = run("crs", plain, gcp, env=env)
    check(code == 0 and out.count("EPSG: EPSG:32637, WGS 84 / UTM zone 37N") == 2,
          "crs reads a GeoTIFF's system: %d %s %s" % (code, out, err))
    world = os.path.join(folder, "utm37.tfw")
    with open(world, "w") as f:
        f.write("10\n0\n0\n-10\n499005\n6201995\n")
    code, _, err = run("--to-crs", "EPSG:32638", "--digits", "3", world, env=env)
    check(code == 0 and "rewritten: " + world + " (world file, fitted to 441 points" in err,
          "a GeoTIFF's world file moved from the GeoTIFF's system: %d %s" % (code, err))
    check(state(plain) == before[plain], "moving its world file leaves the GeoTIFF")

    # A misfit over --max-error refuses the run: no file changed.
    code, _, err = run("--to-crs", "EPSG:32638", "--digits", "3", "--max-error", "1e-9", gcp,
                       plain, env=env)
    check(code != 0 and "No file was changed" in err, "a misfit refused: %d %s" % (code, err))
    for p in (plain, gcp):
        check(state(p) == before[p], "a refused move leaves " + p)

    # --plot draws where the move puts them, and changes nothing.
    picture = os.path.join(folder, "moved.svg")
    code, _, err = run("--to-crs", "EPSG:32638", "--digits", "3", "--plot", picture, plain, gcp,
                       env=env)
    check(code == 0 and "drawn: " + plain + " (geotransform, fitted to 441 points" in err and
          "drawn: " + gcp + " (3 GCPs)" in err, "plot of a move: %d %s" % (code, err))
    for p in (plain, gcp):
        check(state(p) == before[p], "a plot leaves " + p)

    code, _, err = run("--to-crs", "EPSG:32638", "--digits", "3", plain, gcp, env=env)
    check(code == 0 and "rewritten: " + plain + " (geotransform, fitted to 441 points" in err,
          "the move between systems: %d %s" % (code, err))
    after = {p: state(p) for p in (plain, gcp)}
    for p in (plain, gcp):
        system = osr.SpatialReference()
        system.ImportFromWkt(after[p]["srs"])
        check(system.IsSame(target, SAME), "the target's system in " + p)
        check(after[p]["checksum"] == before[p]["checksum"], "pixels unchanged in " + p)
    expected = []
    for (pl, ln, x, y) in before[gcp]["gcps"]:
        mx, my, _ = move.TransformPoint(x, y)
        expected.append((pl, ln, round(mx, 3), round(my, 3)))
    check(close([v for g in after[gcp]["gcps"] for v in g], [v for g in expected for v in g],
                1.0001e-3), "GCPs moved exactly: %s vs %s" % (after[gcp]["gcps"], expected))
    gt = after[plain]["gt"]
    worst = 0.0
    for col in (0, 200, 400):
        for row in (0, 150, 300):
            x, y = 499000.0 + 10 * col, 6202000.0 - 10 * row
            mx, my, _ = move.TransformPoint(x, y)
            fx, fy = gt[0] + gt[1] * col + gt[2] * row, gt[3] + gt[4] * col + gt[5] * row
            worst = max(worst, math.hypot(fx - mx, fy - my) / 10.0)
    check(worst <= 0.1, "the fitted geotransform within 0.1 pixels: %g" % worst)
    check(no_aux(folder) == [], "no .aux.xml made by a move")
    code, _, err = run("--undo", env=env)
    check(code == 0, "undo of a move: " + err)
    for p in (plain, gcp):
        check(same_georeferencing(state(p), before[p]), "undo of a move puts back " + p)


def refusals(folder, env):
    good = make(os.path.join(folder, "good.tif"), transform=(100, 1, 0, 200, 0, -1))
    table = os.path.join(folder, "a.tab")
    with open(table, "wb") as f:
        f.write(b'  (1,2) (0,0) Label "A"\r\n')
    fake = os.path.join(folder, "fake.tif")
    with open(fake, "w") as f:
        f.write("not a TIFF at all\n")
    before = state(good)
    code, _, err = run("--to-station", "10,10", good, table, fake, env=env)
    check(code == 1 and "No file was changed" in err and fake in err,
          "a .tif that is no TIFF stops the run: %d %s" % (code, err))
    check(state(good) == before, "a stopped run leaves the GeoTIFF")
    with open(table, "rb") as f:
        check(f.read() == b'  (1,2) (0,0) Label "A"\r\n', "a stopped run leaves the table")

    locked = make(os.path.join(folder, "locked.tif"), transform=(100, 1, 0, 200, 0, -1))
    os.chmod(locked, 0o444)
    locked_before = state(locked)
    code, _, err = run("--to-station", "10,10", good, locked, env=env)
    check(code == 1 and "not writable: " + locked in err and "rewritten: " + good in err,
          "a read-only GeoTIFF reported, the others moved: %d %s" % (code, err))
    check(state(locked) == locked_before, "a read-only GeoTIFF left as it was")
    check(state(good)["gt"][0] == 110, "the writable one moved")
    os.chmod(locked, 0o644)
    check(no_aux(folder) == [], "no .aux.xml made")


# A shell that binds the folder $1 onto itself, remounts it read-only and runs the rest of its
# arguments; `unshare -m` gives it a mount namespace of its own, so the folder stays writable
# for the test outside.
READ_ONLY = 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec "$@"'


def read_only(folder, env):
    """None, or why a read-only file system cannot be had here."""
    ro = os.path.join(folder, "ro")
    os.makedirs(ro)
    table = os.path.join(ro, "a.tab")
    table_text = b'  (1,2) (0,0) Label "A"\r\n'
    with open(table, "wb") as f:
        f.write(table_text)
    mounted = make(os.path.join(ro, "mounted.tif"), transform=(100, 1, 0, 200, 0, -1))
    elsewhere = make(os.path.join(folder, "elsewhere.tif"), transform=(100, 1, 0, 200, 0, -1))
    probe = subprocess.run(["unshare", "-m", "sh", "-c", READ_ONLY, "sh", ro, "sh", "-c",
                            '! touch "$1/probe" 2>/dev/null', "sh", ro], capture_output=True)
    if probe.returncode != 0:
        return "no read-only mount here: %s" % (probe.stderr.decode().strip() or
                                                "the folder stayed writable")
    # What the run is told, and what it says, are the same with or without a change.
    locked = make(os.path.join(folder, "locked.tif"), transform=(100, 1, 0, 200, 0, -1))
    os.chmod(locked, 0o444)
    before = {p: state(p) for p in (mounted, elsewhere, locked)}
    journal = os.path.join(env["HOME"], ".local", "state", "tabtransform")

    def runs():
        return {n for n in os.listdir(journal) if n.startswith("run-")} if os.path.isdir(
            journal) else set()

    runs_before = runs()

    def under_read_only(*args):
        done = subprocess.run(["unshare", "-m", "sh", "-c", READ_ONLY, "sh", ro, PROGRAM, *args],
                              capture_output=True, env=env)
        return done.returncode, done.stderr.decode()

    for dry in ([], ["--dry-run"]):
        code, err = under_read_only("--to-station", "10,10", *dry, mounted, table, locked,
                                    elsewhere)
        what = "%s: %d %s" % (" ".join(dry) or "a run", code, err)
        check(code == 1, "not writable files make the run end 1, " + what)
        check("not writable: %s (Read-only file system)" % mounted in err and
              "not writable: %s (Read-only file system)" % table in err and
              "not writable: %s (Permission denied)" % locked in err,
              "each not writable file reported with its reason, " + what)
        check("rewritten: " + elsewhere in err and "GDAL" not in err and err.count("\n") == 4,
              "the writable GeoTIFF moved, nothing else said, " + what)
    check(state(mounted) == before[mounted] and state(locked) == before[locked],
          "nothing of a not writable GeoTIFF changed")
    with open(table, "rb") as f:
        check(f.read() == table_text, "the table on the read-only file system left")
    check(state(elsewhere)["gt"][0] == 110, "the GeoTIFF elsewhere moved once")
    os.chmod(locked, 0o644)
    new_runs = runs() - runs_before
    entries = ""
    for name in new_runs:
        entry = os.path.join(journal, name, "entry")
        if os.path.exists(entry):
            with open(entry) as f:
                entries += f.read()
    check(len(new_runs) == 1 and elsewhere in entries and mounted not in entries and
          locked not in entries and table not in entries,
          "the journal holds the moved GeoTIFF alone: %s %s" % (sorted(new_runs), entries))
    check(no_aux(folder) == [] and no_aux(ro) == [], "no .aux.xml made")
    return None


def locked_geotransform(path):
    """The file's geotransform, or GDAL's reason why it cannot be read. A write that outlives
    the program is waited for: it holds the file locked."""
    with open(path, "rb") as held:
        fcntl.flock(held, fcntl.LOCK_SH)
        try:
            return gdal.Open(path).GetGeoTransform()
        except RuntimeError as e:
            return str(e)


def kill_trials(folder, env):
    count = 60
    paths = [make(os.path.join(folder, "k%02d.tif" % i), size=(32, 32),
                  transform=(1000.0 + i, 1, 0, 5000.0 + i, 0, -1)) for i in range(count)]
    old = {p: state(p)["gt"] for p in paths}
    new = {p: (g[0] + 10, g[1], g[2], g[3] + 20, g[4], g[5]) for p, g in old.items()}
    # How long a whole run takes, to spread the kills over it.
    started = time.monotonic()
    code, _, err = run("--to-station", "10,20", *paths, env=env)
    took = time.monotonic() - started
    check(code == 0, "the trial's first run: " + err)
    run("--undo", env=env)
    random.seed(21)
    moments = [took * k / 30 for k in range(1, 31)] + [random.uniform(0, took) for _ in range(40)]
    changed_somewhere = False
    for moment in moments:
        child = subprocess.Popen([PROGRAM, "--to-station", "10,20", *paths], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(moment)
        child.send_signal(signal.SIGKILL)
        child.wait()
        for p in paths:
            gt = locked_geotransform(p)
            check(gt in (old[p], new[p]), "after a kill at %.3f s, %s holds %s" % (moment, p, gt))
            changed_somewhere = changed_somewhere or gt == new[p]
        # Undo puts back whatever was changed (a run killed before its journal changed nothing).
        subprocess.run([PROGRAM, "--undo"], env=env, capture_output=True)
        for p in paths:
            gt = locked_geotransform(p)
            check(gt == old[p], "after undo, %s holds %s" % (p, gt))
    check(changed_somewhere, "some kill came after a GeoTIFF was changed")
    check(no_aux(folder) == [], "no .aux.xml made by the kill trials")


with tempfile.TemporaryDirectory() as top:
    env = dict(os.environ, HOME=os.path.join(top, "home"), XDG_STATE_HOME="")
    env.pop("XDG_STATE_HOME")
    chosen = sys.argv[2:] or ["key", "crs", "refusals", "read-only", "kill"]
    skipped = []
    for name, trial in (("key", key_run), ("crs", crs_move), ("refusals", refusals),
                        ("read-only", read_only), ("kill", kill_trials)):
        if name not in chosen:
            continue
        folder = os.path.join(top, name)
        os.makedirs(folder)
        why = trial(folder, env)
        if why:
            skipped.append("%s skipped: %s" % (name, why))
            print(skipped[-1], file=sys.stderr)

if failures:
    print("%d checks failed" % len(failures), file=sys.stderr)
    sys.exit(1)
if skipped:
    sys.exit(77)
print("all GeoTIFF checks passed")
