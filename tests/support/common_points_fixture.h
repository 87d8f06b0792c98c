#pragma once

// Eight common points of the local frame and the city grid, as rows copied from a spreadsheet
// (name, X, Y, X', Y' separated by tabs): a turn by 90 degrees and a shift by (1000, 2000), the
// sixth point one unit off in Y', so that a fit flags it.
inline constexpr const char* kEightCommonPoints =
    "101\t0\t0\t1000\t2000\n"
    "102\t100\t0\t1000\t2100\n"
    "103\t100\t100\t900\t2100\n"
    "104\t0\t100\t900\t2000\n"
    "105\t50\t50\t950\t2050\n"
    "106\t30\t70\t930\t2031\n"
    "107\t80\t20\t980\t2080\n"
    "108\t60\t90\t910\t2060\n";
