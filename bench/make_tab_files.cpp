// Writes the input of the file benchmarks: MapInfo raster tables with control points of survey
// size (6 to 7 whole digits, 2 or 3 decimals), and the same coordinates as plain "x y" lines.
//   make_tab_files large FILE.TAB XY_FILE LINES
//   make_tab_files many FOLDER COUNT POINTS
// The same arguments always give the same bytes.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// splitmix64: small, fast and the same everywhere.
class Random {
  public:
    // The seed is the whole state, so two objects built from one seed hand out the same sequence.
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // The result lies in 0 to bound - 1, and bound must not be 0. A call uses up one number of the
    // sequence, so adding or dropping a call changes the texts made after it.
    std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }

  private:
    std::uint64_t state_;
};

// A coordinate text: `whole` digits before the point, 2 or 3 after it.
std::string Coordinate(Random& random, int whole) {
    // low ends as 10^(whole - 1). For whole = 7 it is 1000000, and adding 0 to 8999999 gives
    // 1000000 to 9999999, so the first digit is never 0.
    std::uint64_t low = 1;
    for (int k = 1; k < whole; ++k)
        low *= 10;
    const std::uint64_t integer = low + random.Below(9 * low);
    const int decimals = 2 + static_cast<int>(random.Below(2));
    const std::uint64_t fraction = random.Below(decimals == 2 ? 100 : 1000);
    char text[40];
    // The fraction is padded with zeros to its width: 7 with 3 decimals prints as .007, not .7.
    std::snprintf(text, sizeof text, "%" PRIu64 ".%0*" PRIu64, integer, decimals, fraction);
    return text;
}

// Held as text, so that the table and the plain list get the very same digits.
struct Point {
    std::string x, y;
};

// X with 7 whole digits, Y with 6, as in a national grid.
Point NextPoint(Random& random) {
    // Two statements fix which coordinate draws from the sequence first; as arguments of one call
    // their order would be left to the compiler.
    Point p;
    p.x = Coordinate(random, 7);
    p.y = Coordinate(random, 6);
    return p;
}

void WriteHeader(std::FILE* out, const char* image) {
    std::fprintf(out,
                 "!table\r\n!version 300\r\n!charset WindowsCyrillic\r\n\r\n"
                 "Definition Table\r\n  File \"%s\"\r\n  Type \"RASTER\"\r\n",
                 image);
}

// The second pair counts along a row of 8000 and then steps to the next: index 8001 gives (1,1)
// and the label "Pt 8002". The last point goes without the comma that joins it to a following one.
void WritePoint(std::FILE* out, const Point& p, std::uint64_t index, bool last) {
    std::fprintf(out, "  (%s,%s) (%" PRIu64 ",%" PRIu64 ") Label \"Pt %" PRIu64 "\"%s\r\n",
                 p.x.c_str(), p.y.c_str(), index % 8000, index / 8000 % 8000, index + 1,
                 last ? "" : ",");
}

void WriteFooter(std::FILE* out) {
    std::fprintf(out, "  CoordSys NonEarth Units \"m\"\r\n  Units \"m\"\r\n");
}

// Binary mode keeps the line ends as written on every platform. The 1 MiB buffer has to be set
// before the first write to the stream.
std::FILE* Create(const std::string& path) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::setvbuf(out, nullptr, _IOFBF, 1 << 20);
    return out;
}

void Close(std::FILE* out, const std::string& path) {
    // Closing writes out what is still buffered, so a full disk may show up only here.
    if (std::fclose(out) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

int Large(const std::string& tab, const std::string& xy, std::uint64_t lines) {
    Random random(20240521);
    std::FILE* t = Create(tab);
    std::FILE* p = Create(xy);
    WriteHeader(t, "plan.tif");
    for (std::uint64_t i = 0; i < lines; ++i) {
        const Point point = NextPoint(random);
        WritePoint(t, point, i, i + 1 == lines);
        std::fprintf(p, "%s %s\n", point.x.c_str(), point.y.c_str());
    }
    WriteFooter(t);
    Close(t, tab);
    Close(p, xy);
    return 0;
}

int Many(const std::string& folder, std::uint64_t count, std::uint64_t points) {
    // One generator runs through all the sheets, so they differ from one another, and a sheet's
    // coordinates depend on the number of points as well as on its own number.
    Random random(7);
    for (std::uint64_t f = 0; f < count; ++f) {
        char name[64];
        // Sheet 12 becomes /sheet00012.TAB; the slash joins it to the folder, which must exist
        // already, since fopen creates none.
        std::snprintf(name, sizeof name, "/sheet%05" PRIu64 ".TAB", f);
        const std::string path = folder + name;
        std::FILE* t = Create(path);
        char image[64];
        std::snprintf(image, sizeof image, "sheet%05" PRIu64 ".tif", f);
        WriteHeader(t, image);
        for (std::uint64_t i = 0; i < points; ++i)
            WritePoint(t, NextPoint(random), i, i + 1 == points);
        WriteFooter(t);
        Close(t, path);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "large") == 0)
        return Large(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10));
    if (argc == 5 && std::strcmp(argv[1], "many") == 0)
        return Many(argv[2], std::strtoull(argv[3], nullptr, 10),
                    std::strtoull(argv[4], nullptr, 10));
    std::fprintf(stderr,
                 "usage: %s large FILE.TAB XY_FILE LINES\n"
                 "       %s many FOLDER COUNT POINTS\n",
                 argv[0], argv[0]);
    return 2;
}
