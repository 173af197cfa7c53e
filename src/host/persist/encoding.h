// What both object streams agree on beyond the primitives' own bytes.
#pragma once

#include <cstdint>

namespace host {

/// The first byte of every stored object reference.
enum class ReferenceTag : uint8_t {
    null = 0,
    newObject = 1,      // the class name as a string, then the object's fields
    backReference = 2,  // a 4-byte index into the objects stored so far, in order of first appearance
};

/// The file carries no version: every record is in its class's one form.
constexpr unsigned int kRecordVersion = 0;

}  // namespace host
