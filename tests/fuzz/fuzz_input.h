#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/transform.h"

namespace fuzz {

// How the line and text targets read their input, so that seeds stay readable:
//   byte 0      bits 0-2: the transformation, one of Transformation() below; bit 3: the
//               user's decimal separator (1: ','). So '0'..'7' pick the transformations in
//               order with '.', and '8' '9' ':' ';' '<' '=' '>' '?' the same with ','
//   rounding    the text of the rounding field, up to the first '|' within the next 16 bytes
//               (without one the rounding text is empty and nothing is taken)
//   the rest    for the text target a chunk plan up to the next '|' within 32 bytes, then the
//               text; for the line target the line
struct Header {
    char separator = '.';
    tabtransform::TransformParameters params;
    std::string_view rounding;
    std::string_view rest;
};

// How the number targets read their input: bit 0 of byte 0 is the user's decimal separator
// (1: ","), handed to the call; the rest is the text.
struct NumberInput {
    char separator = '.';
    std::string text;
};

inline NumberInput ReadNumberInput(const std::uint8_t* data, std::size_t size) {
    NumberInput input;
    input.separator = (data[0] & 1) ? ',' : '.';
    input.text.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    return input;
}

inline tabtransform::TransformParameters Transformation(unsigned index) {
    tabtransform::TransformParameters p;
    switch (index % 8) {
        case 0:  // nothing given: the rounding alone
            break;
        case 1:  // a plain shift by +1000, +2000
            p.conditional.station.x = 100, p.conditional.station.y = 200,
            p.reduced.station.x = 1100, p.reduced.station.y = 2200;
            break;
        case 2:  // a survey frame carried onto a map sheet and turned
            p.conditional.station.x = 400000, p.conditional.station.y = 1200000,
            p.reduced.station.x = 7519.5, p.reduced.station.y = 1522.3, p.rotation = 37.5;
            break;
        case 3:  // a quarter turn about the station, no reduced station given
            p.conditional.station.x = 100, p.conditional.station.y = 200, p.rotation = 90;
            break;
        case 4:  // an odd turn far from the origin
            p.conditional.station.x = 2700672.51, p.conditional.station.y = 6297924.87,
            p.reduced.station.x = 1e6, p.reduced.station.y = 2e6;
            p.rotation = -123.456789;
            break;
        case 5:  // only X is shifted
            p.conditional.station.x = -3, p.reduced.station.x = 5;
            break;
        case 6:  // a shift near the top of the double range
            p.conditional.station.x = -1e300, p.reduced.station.x = 1e300,
            p.conditional.station.y = 1e-300, p.reduced.station.y = -1e-300;
            break;
        case 7:  // a turn by next to nothing
            p.rotation = 1e-12;
            break;
    }
    return p;
}

inline std::string_view TakeUntilBar(std::string_view& text, std::size_t within) {
    const std::size_t bar = text.substr(0, within + 1).find('|');
    if (bar == std::string_view::npos)
        return {};
    const std::string_view taken = text.substr(0, bar);
    text.remove_prefix(bar + 1);
    return taken;
}

inline Header ReadHeader(const std::uint8_t* data, std::size_t size) {
    Header header;
    if (size == 0)
        return header;
    header.separator = (data[0] & 8) ? ',' : '.';
    header.params = Transformation(data[0] & 7);
    header.rest = std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1);
    header.rounding = TakeUntilBar(header.rest, 16);
    return header;
}

}  // namespace fuzz
