// A text's lines, as the component writes them into a result.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

/// The lines without their line feeds; a line feed that ends the text starts no further line.
inline std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
