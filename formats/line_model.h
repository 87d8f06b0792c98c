#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tabtransform {

// Cuts a byte stream into lines. CR LF, a lone CR and a lone LF each end a line, so LF CR is two
// breaks with an empty line between them. Text after the last break is one more line; a text that
// ends with a break has no empty line after it. Bytes are never changed, and no line is too long.
//   "A\r\n\r\n" -> "A", ""      "A\n\rB" -> "A", "", "B"      "" -> nothing      "\n" -> ""
class LineSplitter {
  public:
    // Calls sink(line) for every line that the chunk completes. The view lives until the call
    // returns.
    template <typename Sink>
    void Feed(std::string_view chunk, Sink&& sink);
    // Ends the text: the last line, when it had no break, goes to the sink.
    template <typename Sink>
    void Finish(Sink&& sink);

  private:
    std::string partial_;
    bool pendingCr_ = false;  // the previous chunk ended in CR: an LF now belongs to it
    bool open_ = false;       // bytes of an unfinished line have been seen
};

// The whole text at once, for small texts and tests.
std::vector<std::string> SplitLines(std::string_view text);

template <typename Sink>
void LineSplitter::Feed(std::string_view chunk, Sink&& sink) {
    std::size_t start = 0;
    if (pendingCr_ && !chunk.empty()) {
        pendingCr_ = false;
        if (chunk.front() == '\n')
            start = 1;
    }
    for (std::size_t i = start; i < chunk.size(); ++i) {
        const char c = chunk[i];
        if (c != '\r' && c != '\n')
            continue;
        if (partial_.empty()) {
            sink(chunk.substr(start, i - start));
        } else {
            partial_.append(chunk.substr(start, i - start));
            sink(std::string_view(partial_));
            partial_.clear();
        }
        open_ = false;
        if (c == '\r') {
            if (i + 1 < chunk.size()) {
                if (chunk[i + 1] == '\n')
                    ++i;
            } else {
                pendingCr_ = true;
            }
        }
        start = i + 1;
    }
    if (start < chunk.size()) {
        partial_.append(chunk.substr(start));
        open_ = true;
    }
}

template <typename Sink>
void LineSplitter::Finish(Sink&& sink) {
    if (open_)
        sink(std::string_view(partial_));
    partial_.clear();
    open_ = false;
    pendingCr_ = false;
}

}  // namespace tabtransform
