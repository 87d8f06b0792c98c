#!/usr/bin/python3
"""Input GeoTIFFs for the benchmarks, made by GDAL without writing a pixel: uncompressed and
tiled, so that GDAL only extends the file to its size and the disk holds little of it.
  make_geotiffs.py large PATH MEGABYTES     one GeoTIFF of about MEGABYTES
  make_geotiffs.py many FOLDER COUNT MEGABYTES  COUNT GeoTIFFs of about MEGABYTES each
Each is in UTM zone 37N, pixels of 0.5 m, its corner at (500000 + n, 6200000 + n)."""

import math
import os
import sys

from osgeo import gdal, osr

gdal.UseExceptions()
gdal.SetConfigOption("GDAL_PAM_ENABLED", "NO")


def make(path, megabytes, n):
    side = int(math.sqrt(megabytes * 1e6)) // 256 * 256 or 256
    ds = gdal.GetDriverByName("GTiff").Create(
        path, side, side, 1, gdal.GDT_Byte,
        ["TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=256", "COMPRESS=NONE", "BIGTIFF=IF_NEEDED"])
    ds.SetGeoTransform((500000.0 + n, 0.5, 0, 6200000.0 + n, 0, -0.5))
    system = osr.SpatialReference()
    system.ImportFromEPSG(32637)
    ds.SetSpatialRef(system)
    ds = None


if sys.argv[1] == "large":
    make(sys.argv[2], float(sys.argv[3]), 0)
else:
    folder, count, megabytes = sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
    os.makedirs(folder, exist_ok=True)
    for n in range(count):
        make(os.path.join(folder, "sheet-%04d.tif" % n), megabytes, n)
