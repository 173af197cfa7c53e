// Results on standard output, where scripts read them: the component's replies one a line, and
// a write that fails is known, since results that nobody receives are no results.
#pragma once

#include <optional>
#include <string>

/// The reply with its line feeds written as &#10; and its carriage returns as &#13;, which an XML
/// parser reads as the same text: the writer puts neither inside a tag.
std::string OneLine(const std::string& reply);

/// The reply on a line of its own, written out at once.
void PrintXml(const std::string& reply);

/// False once a write to standard output has failed; called after each write of results, it
/// keeps the first failure's reason.
bool ResultsWritten();

/// Writes out what standard output holds; when any of the results could not be written, the
/// reason, such as "No space left on device", or the empty text where no write kept one.
std::optional<std::string> FlushResults();
