// Text services of the host: translation, debug output, formatting and comparison.
#pragma once

#include <string>

/// The display text of a message: its translation in the catalogs added so far, or the
/// message itself when none has one.
std::string Translate(const std::string& text);
/// Names the directory that holds the message catalogs (<dir>/<lang>/LC_MESSAGES/<name>.mo).
void TranslatorInitialize(const char* directory, bool);
/// Adds a catalog; later lookups try the catalogs in the order added.
void TranslatorAddCatalog(const char* name);

/// Writes a debug line to standard error while debug output is on.
void dbgprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void EnableDebugOutput(bool enable);
bool IsDebugOutputEnabled();

/// printf into a string.
std::string strprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// A copy of the text, to be freed with delete[].
char* stringdup(const char* text);

/// 0 when the first `length` characters of a and b are equal without regard to case; otherwise
/// negative or positive as a sorts before or after b.
int compare_nocase(const std::string& a, const std::string& b, unsigned int length = 0x7FFFFFF5);
/// Natural order: runs of digits compare as numbers, so "DIMM 2" sorts before "DIMM 10".
int strnumcmp(const char* a, const char* b);

/// The host's data repository; the component passes its provider on untouched.
class DataRepository;
using DataRepositoryProvider = DataRepository* (*)();
void setDataRepositoryProvider(DataRepositoryProvider provider);
DataRepositoryProvider getDataRepositoryProvider();
