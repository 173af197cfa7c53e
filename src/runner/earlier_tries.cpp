/*
 * Picks the notes of earlier tries out of a result's direct output children, line by line.
 */
#include "earlier_tries.h"

#include <regex>

#include "text_lines.h"

namespace {

const std::regex kEarlierTry(R"(Try [0-9]+: )");

}  // namespace

bool IsEarlierTryNote(const std::string& text) {
    // match_continuous ties the match to the text's start: "See Try 1: x" is no note.
    return std::regex_search(text, kEarlierTry, std::regex_constants::match_continuous);
}

std::vector<std::string> EarlierTries(const XmlObject& result) {
    std::vector<std::string> notes;
    for (const XmlObject& child : result.Children()) {
        if (child.GetTag() != xmldef::output) continue;
        for (const std::string& line : TextLines(child.GetContent()))
            if (IsEarlierTryNote(line)) notes.push_back(line);
    }
    return notes;
}
