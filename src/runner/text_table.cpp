/*
 * Keeps heading and rows alike as cells, and measures them all in Print before writing any, so a
 * late wide cell still widens its column from the heading down.
 */
#include "text_table.h"

#include <algorithm>

namespace {

constexpr const char* kColumnGap = "  ";

/// Columns on the terminal: a UTF-8 character takes one, whatever its bytes.
size_t DisplayWidth(const std::string& text) {
    // Bytes of the form 10xxxxxx continue a character and are not counted: C3 A9 is one column.
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

TextTable::TextTable(std::vector<std::string> heading) {
    mRows.push_back(std::move(heading));
    mHeadingRows = 1;
}

void TextTable::AddRow(std::vector<std::string> cells) {
    mRows.push_back(std::move(cells));
}

void TextTable::Print(std::ostream& out, const std::string& indent) const {
    std::vector<size_t> widths;
    for (const auto& row : mRows) {
        // Rows may differ in length; the longest sets the number of columns.
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], DisplayWidth(row[column]));
    }
    for (const auto& row : mRows) {
        std::string line = indent;
        for (size_t column = 0; column < row.size(); ++column) {
            if (column > 0) line += kColumnGap;
            line += row[column];
            // Cannot go below zero, since the width is the column's maximum.
            if (column + 1 < row.size()) line.append(widths[column] - DisplayWidth(row[column]), ' ');
        }
        // A row whose last cells are empty would otherwise end in blanks.
        line.erase(line.find_last_not_of(' ') + 1);
        // A row of blanks alone leaves an empty line, its indent erased too: npos + 1 is 0.
        out << line << '\n';
    }
}
