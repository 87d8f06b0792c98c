#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tabtransform {

// What the preview picture is drawn with: a handful of shapes in the pixels of a canvas
// kPreviewWidth x kPreviewHeight, origin at the top left, y growing downwards. The drawing
// (DrawPreview in preview_svg.h) is one code for every front end; each front end gives it a
// painter: the SVG document of the command line and the Linux window is one, the Windows
// window's GDI+ painting another.

inline constexpr int kPreviewWidth = 900;
inline constexpr int kPreviewHeight = 700;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

struct PixelPoint {
    double x = 0;
    double y = 0;
};

// How a shape is drawn: its inside (if any; a line has none) with an opacity from 0 to 1, and
// its edge (if any) with a width in pixels. A polygon's corners are joined round.
struct Ink {
    std::optional<Rgb> fill;
    double fillOpacity = 1;
    std::optional<Rgb> stroke;
    double strokeWidth = 1;
};

enum class Anchor { Start, Middle, End };

// The shapes come in drawing order: a later shape covers an earlier one. A `name` tells a
// painter which part of the picture a shape is (an SVG class: "outline before", "station", ...)
// and `file` which file's it is (-1: none); a painter that only paints may ignore both.
class PreviewPainter {
  public:
    virtual ~PreviewPainter() = default;

    // A part of the picture that holds the shapes up to its End(); parts nest. `title` is the
    // path of the file the part shows, or empty.
    virtual void Begin(std::string_view name, int file, std::string_view title) = 0;
    virtual void End() = 0;

    virtual void Line(PixelPoint from, PixelPoint to, const Ink& ink) = 0;
    virtual void Rectangle(PixelPoint corner, double width, double height, const Ink& ink) = 0;
    // A closed polygon through `corners` in order.
    virtual void Polygon(const std::vector<PixelPoint>& corners, const Ink& ink,
                         std::string_view name, int file) = 0;
    virtual void Circle(PixelPoint centre, double radius, const Ink& ink,
                        std::string_view name) = 0;
    // Text in the picture's sans-serif face at 12 pixels, its baseline at `at.y`, starting,
    // centred or ending at `at.x`. UTF-8; a byte that does not belong to well-formed UTF-8 shows
    // as U+FFFD.
    virtual void Text(PixelPoint at, std::string_view text, Anchor anchor, bool bold,
                      std::string_view name) = 0;
};

}  // namespace tabtransform
