// A world file or a GDAL auxiliary file through its rewrite.
// Input: see fuzz_input.h; bit 6 of byte 0 picks the kind: clear for a world file, set for an
// auxiliary file ('@'..'G' are '0'..'7' for auxiliary files). The rest after the rounding text is
// the file's text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/aux_xml.h"
#include "formats/plane_map.h"
#include "formats/world_file.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace tabtransform;
using fuzz::Require;

namespace {

// Every byte that a number text may hold.
bool IsNumberByte(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

std::string WithoutNumberBytes(std::string_view text) {
    std::string kept;
    for (const char c : text) {
        if (!IsNumberByte(c))
            kept += c;
    }
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Header header = fuzz::ReadHeader(data, size);
    const bool aux = size > 0 && (data[0] & 0x40) != 0;
    const auto rewrite = [&](std::string_view text) {
        KeyMap map(header.params, header.rounding, header.separator);
        return aux ? RewriteAuxXml(text, map) : RewriteWorldFile(text, map);
    };

    RewrittenText first;
    try {
        first = rewrite(header.rest);
    } catch (const UnreadableFile& e) {
        Require(std::string_view(e.what()).size() > 0, "a file is unreadable without a reason");
        return 0;
    } catch (const ConversionError& e) {
        Require(fuzz::IsKnownMessage(e.what()), "failure with an unknown message", e.what());
        return 0;
    }

    // Only number texts change: every other byte stays, in its order.
    Require(WithoutNumberBytes(first.text) == WithoutNumberBytes(header.rest),
            "a byte outside the numbers changed", first.text);
    Require(first.moved.worldFile == !aux, "the kind of what was moved is wrong");

    // What was written reads back as the same kind of file, with the same things in it.
    try {
        const RewrittenText second = rewrite(first.text);
        Require(second.moved == first.moved, "a rewritten file reads back with other contents",
                first.text);
    } catch (const UnreadableFile& e) {
        fuzz::Fail("a rewritten file cannot be read again", e.what());
    } catch (const ConversionError& e) {
        // Carrying a point twice may leave the double range; nothing else may fail.
        Require(e.what() == std::string(kOverflow) || e.what() == std::string(kInvalidOperation),
                "a rewritten file fails for another reason than the range", e.what());
    }
    return 0;
}
