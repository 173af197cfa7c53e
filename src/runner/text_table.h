// Rows of cells printed in columns as wide as their widest cell.
#pragma once

#include <ostream>
#include <string>
#include <vector>

class TextTable {
public:
    TextTable() = default;
    /// A table whose first row is its heading.
    explicit TextTable(std::vector<std::string> heading);

    void AddRow(std::vector<std::string> cells);
    /// True when no row but the heading was added.
    bool Empty() const { return mRows.size() == mHeadingRows; }

    /// Each row on a line of its own after the indent, columns two blanks apart; the last
    /// column is not padded.
    void Print(std::ostream& out, const std::string& indent) const;

private:
    std::vector<std::vector<std::string>> mRows;
    size_t mHeadingRows = 0;
};
