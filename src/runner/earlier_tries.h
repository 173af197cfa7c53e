// What the tries before a test's last one met. The component notes each try that did not pass at
// the head of the later tries' output, on a line of its own: "Try 1: Memory allocation, Tested
// ...". They are not the result's: the last try's output and error are.
#pragma once

#include <string>
#include <vector>

#include "host/xml.h"

/// True for a line, or the start of one, that notes an earlier try.
bool IsEarlierTryNote(const std::string& text);

/// The notes of the result's output, in order.
std::vector<std::string> EarlierTries(const XmlObject& result);
