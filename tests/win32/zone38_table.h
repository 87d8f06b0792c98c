#pragma once

// A raster table in UTM zone 38N that declares its system, for the window tests that move it into
// another system: three control points a kilometre apart.
constexpr char kZone38Table[] =
    "!table\r\n"
    "!version 300\r\n"
    "!charset WindowsCyrillic\r\n"
    "\r\n"
    "Definition Table\r\n"
    "  File \"map.jpg\"\r\n"
    "  Type \"RASTER\"\r\n"
    "  (400000,6200000) (0,0) Label \"Pt 1\",\r\n"
    "  (401000,6200000) (1000,0) Label \"Pt 2\",\r\n"
    "  (400000,6199000) (0,1000) Label \"Pt 3\"\r\n"
    "  CoordSys Earth Projection 8, 104, \"m\", 45, 0, 0.9996, 500000, 0\r\n"
    "  Units \"m\"\r\n";
