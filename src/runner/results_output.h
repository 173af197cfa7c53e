// Results on standard output, where scripts read them: the component's replies one a line, and
// a write that fails is known, with the system's reason, since results that nobody receives are
// no results.
#pragma once

#include <optional>
#include <string>

/// Sends std::cout straight to standard output through a buffer of the runner's own, which keeps
/// the reason of the first write that fails; called once, before anything is written.
void TakeStandardOutput();

/// The reply with its line feeds written as &#10; and its carriage returns as &#13;, which an XML
/// parser reads as the same text: the writer puts neither inside a tag.
std::string OneLine(const std::string& reply);

/// The reply on a line of its own, written out at once.
void PrintXml(const std::string& reply);

/// False once a write to standard output has failed, or once standard output is a pipe or socket
/// whose reader has closed it, which is known before anything more is written: from then on no
/// result can reach anyone. Asked where results are still to come, since a reader found gone
/// counts as a failed write.
bool ResultsWritten();

/// Writes out what standard output holds; when any of the results could not be written, or the
/// reader was found gone before the last of them, the reason, such as "No space left on device".
std::optional<std::string> FlushResults();
