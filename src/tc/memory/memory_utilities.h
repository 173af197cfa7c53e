// Helpers that the memory tests and the identification share: size and number texts, SPD error
// logs, hex dumps and locator names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/xml.h"

/// The output width of ParseParmValue.
enum ParmType : int { ptByte = 0, ptWord = 1, ptQword = 2 };

/// Reads a number text: decimal with a K, M or G multiplier, or hexadecimal with a trailing H.
/// 95 for an empty text (nothing stored), else 0.
int ParseParmValue(const char* text, ParmType type, void* out);
/// Reads a size text into kilobytes.
int ParseParmValueK(const char* text, unsigned long long* kilobytes);
/// The shortest size text of a number of kilobytes: 4G, 1536M, 12K, 0.
std::string CreateParmValueK(unsigned long kilobytes);

/// The byte at the offset of the DIMM's SPD, as the ROM calls read it; nothing where it could not
/// be read.
std::optional<uint8_t> ReadSpdByte(int board, int dimm, int offset);
/// False only when the DIMM's SPD error log exists and records no error.
bool ErrorMatchesSpdInfo(int board, int dimm);
/// True when a status byte of an SPD error log records an error: it is neither clear nor has its
/// low three bits all set, as an erased EEPROM's 0xFF has them.
bool SpdStatusRecordsError(uint8_t status);

/// Fills a structure with a hex dump of the bytes, 16 to a line.
void BinToXml(XmlObject& xml, unsigned char* data, int length);
void BinLineToXml(XmlObject& xml, unsigned char* data, unsigned short start, int count);
/// The byte itself when printable in a dump, else '.'.
char ToChar(char c);

/// "DIMM" and the locator's number, or empty for a connector (J...) or a locator without digits.
void GetDeviceLocator(const char* locator, char* out);

/// Throws the KelError of a memory test failure by its code.
[[noreturn]] void CreateTestError(unsigned short code);
/// Pads a caption with dots to a field width.
void AddDots(char* text, char* out, unsigned short width);
