#include "cli/plot_command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/transform.h"
#include "temp_dir.h"

using namespace tabtransform;

namespace {

TransformParameters ShiftX() {
    TransformParameters p;
    p.reduced.station.x = 1000;
    return p;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        ++n;
    return n;
}

}  // namespace

// --plot goes by the run's rule: it draws every kind a run converts, names what it leaves out
// with the run's reason, and says what it drew in the run's words.
TEST(PlotCommand, DrawsEveryKindARunTakesAndNamesTheRestWithTheRunsReason) {
    TempDir dir;
    const std::string table = dir.Write("a.tab", "  (1,2) (0,0)\r\n  (5,2) (1,0)\r\n");
    const std::string world = dir.Write("w.tfw", "0.5\n0\n0\n-0.5\n100\n200\n");
    const std::string aux = dir.Write(
        "sheet.tab.aux.xml",
        "<PAMDataset><GCPList><GCP Id=\"1\" Pixel=\"0\" Line=\"0\" X=\"3\" Y=\"4\"/>"
        "<GCP Id=\"2\" Pixel=\"9\" Line=\"0\" X=\"6\" Y=\"4\"/></GCPList></PAMDataset>");
    const std::string tif = dir.Write("scan.png", "  (1,2) (0,0)\r\n");
    const std::string leftover = dir.Write(".w.tfw.tabtransform-Ab12Cd", "1\n0\n0\n-1\n0\n0\n");
    const std::string gone = (dir.Path() / "gone.tab").string();
    const std::string picture = (dir.Path() / "out.svg").string();

    std::ostringstream err;
    EXPECT_EQ(PlotCommand(picture, {table, world, aux, tif, leftover, gone}, "0", ShiftX(), err),
              1);
    EXPECT_EQ(err.str(), "drawn: " + table + " (2 control points)\n" +
                             "drawn: " + world + " (world file)\n" +
                             "drawn: " + aux + " (2 GCPs)\n" +
                             "skipped: " + tif +
                             " (not named as a raster table, world file, .aux.xml or GeoTIFF)\n" +
                             "skipped: " + leftover + " (temporary file of an interrupted rewrite)\n" +
                             "skipped: " + gone + " (not an existing file)\n");
    const std::string svg = TempDir::Read(picture);
    // One part per file drawn, in order, each titled with its path and outlined in both frames.
    for (const auto& [index, path] : std::vector<std::pair<int, std::string>>{
             {0, table}, {1, world}, {2, aux}}) {
        const std::string file = "data-file=\"" + std::to_string(index) + "\"";
        EXPECT_EQ(Count(svg, "<g class=\"file\" " + file + ">\n<title>" + path + "</title>"), 2u)
            << path;
        EXPECT_EQ(Count(svg, "class=\"outline before\" " + file), 1u) << path;
        EXPECT_EQ(Count(svg, "class=\"outline after\" " + file), 1u) << path;
    }
    EXPECT_EQ(Count(svg, "<title>"), 6u) << "no part for a path left out";

    // Every path drawn with something to move in it: 0. A file with nothing to move: 1.
    std::ostringstream quiet;
    EXPECT_EQ(PlotCommand(picture, {table, world, aux}, "0", ShiftX(), quiet), 0) << quiet.str();
    const std::string empty =
        dir.Write("empty.png.aux.xml", "<PAMDataset><GCPList Projection=\"\"/></PAMDataset>");
    std::ostringstream nothing;
    EXPECT_EQ(PlotCommand(picture, {table, empty}, "0", ShiftX(), nothing), 1);
    EXPECT_EQ(nothing.str(),
              "drawn: " + table + " (2 control points)\ndrawn: " + empty + " (0 GCPs)\n");
}
