#include "formats/text_rewrite.h"

#include <new>
#include <string>
#include <variant>
#include <vector>

#include "formats/aux_xml.h"
#include "formats/line_model.h"
#include "formats/plane_map.h"
#include "formats/tab_line.h"
#include "formats/text_failure.h"
#include "formats/world_file.h"

namespace tabtransform {

namespace {

constexpr std::size_t kChunk = 1 << 16;
constexpr const char* kTextTooLong = "Text exceeds memo capacity";

// The buffers of a rewrite, kept for the next text on the same thread: a run over many small
// files would otherwise take memory from the system and give it back once per file, which costs
// more than the rewrite itself. A buffer grown by a long line is given back at once.
class Workspace {
  public:
    Workspace() {
        Shared& shared = Mine();
        if (!shared.busy) {
            shared.busy = true;
            shared_ = &shared;
        }
        std::vector<char>& in = In();
        if (in.size() != kChunk)
            in.resize(kChunk);
        Out().clear();
        Out().reserve(kChunk * 2);
    }
    ~Workspace() {
        if (Out().capacity() > kChunk * 4)
            std::string().swap(Out());
        if (shared_)
            shared_->busy = false;
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    std::vector<char>& In() { return shared_ ? shared_->in : own_.in; }
    std::string& Out() { return shared_ ? shared_->out : own_.out; }

  private:
    struct Shared {
        std::vector<char> in;
        std::string out;
        bool busy = false;  // a rewrite called from inside another one gets buffers of its own
    };
    static Shared& Mine() {
        thread_local Shared shared;
        return shared;
    }
    Shared* shared_ = nullptr;
    Shared own_;
};

}  // namespace

namespace {

template <typename K>
RewriteStats RewriteWith(const std::function<std::size_t(char*, std::size_t)>& read,
                         const std::function<void(std::string_view)>& write,
                         std::string_view rounding, char separator, const K& key) {
    RewriteStats stats;
    try {
        RoundingText roundingText(rounding, separator);
        Workspace workspace;
        std::string& out = workspace.Out();
        auto rewrite = [&](std::string_view line) {
            ++stats.lines;
            try {
                if (AppendRewrittenTabLine(out, line, roundingText, key))
                    ++stats.controlPoints;
            } catch (const ConversionError& e) {
                throw TextFailure(e.what(), stats.lines);
            }
            out += "\r\n";
            if (out.size() >= kChunk) {
                write(out);
                out.clear();
            }
        };
        LineSplitter splitter;
        std::vector<char>& buffer = workspace.In();
        for (;;) {
            const std::size_t got = read(buffer.data(), buffer.size());
            if (got == 0)
                break;
            splitter.Feed(std::string_view(buffer.data(), got), rewrite);
        }
        splitter.Finish(rewrite);
        if (!out.empty())
            write(out);
    } catch (const std::bad_alloc&) {
        // A line is held whole; one that memory cannot hold ends the run like a text too long for
        // the line buffer. The buffers are released by now.
        throw TextFailure(kTextTooLong, 0);
    }
    stats.moved.controlPoints = stats.controlPoints;
    return stats;
}

}  // namespace

RewriteStats RewriteTabText(const std::function<std::size_t(char*, std::size_t)>& read,
                            const std::function<void(std::string_view)>& write,
                            std::string_view rounding, char separator, const Key& runKey) {
    // The kind of key is settled once for the text, not at every line.
    return std::visit(
        [&](const auto& key) { return RewriteWith(read, write, rounding, separator, key); },
        runKey);
}

namespace {

// A georeferencing file is small: read whole, rewritten through the key's plane map, written at
// once.
RewriteStats RewriteWhole(RewrittenText (*rewrite)(std::string_view, PlaneMap&),
                          const TextSource& read, const TextSink& write, std::string_view rounding,
                          char separator, const Key& key) {
    RewriteStats stats;
    try {
        std::string text;
        std::vector<char> buffer(kChunk);
        for (;;) {
            const std::size_t got = read(buffer.data(), buffer.size());
            if (got == 0)
                break;
            text.append(buffer.data(), got);
        }
        KeyMap map(key, rounding, separator);
        RewrittenText out;
        try {
            out = rewrite(text, map);
        } catch (const ConversionError& e) {
            throw TextFailure(e.what(), 0);
        }
        text.clear();
        write(out.text);
        stats.moved = out.moved;
    } catch (const std::bad_alloc&) {
        throw TextFailure(kTextTooLong, 0);
    }
    return stats;
}

}  // namespace

RewriteStats RewriteWorldFileText(const TextSource& read, const TextSink& write,
                                  std::string_view rounding, char separator, const Key& key) {
    return RewriteWhole(RewriteWorldFile, read, write, rounding, separator, key);
}

RewriteStats RewriteAuxXmlText(const TextSource& read, const TextSink& write,
                               std::string_view rounding, char separator, const Key& key) {
    return RewriteWhole(RewriteAuxXml, read, write, rounding, separator, key);
}

TextRewriter RewriterFor(FileKind kind) {
    switch (kind) {
        case FileKind::RasterTable:
            return RewriteTabText;
        case FileKind::WorldFile:
            return RewriteWorldFileText;
        case FileKind::AuxXml:
        case FileKind::GeoTiff:  // its georeferencing as the text of an auxiliary file
            return RewriteAuxXmlText;
        case FileKind::Other:
            break;
    }
    return nullptr;
}

}  // namespace tabtransform
