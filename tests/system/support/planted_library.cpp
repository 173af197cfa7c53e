// A library that someone else has left in a folder under the name of one that the host library
// needs. Loaded, it leaves a file named "planted-library-ran" in the working directory before
// anything of the program runs.
#include <fcntl.h>
#include <unistd.h>

namespace {

__attribute__((constructor)) void LeaveAMark() {
    const int mark = open("planted-library-ran", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (mark >= 0) close(mark);
}

}  // namespace

// The parser's functions that the host library calls, in name only: a build that takes the
// address of one binds it as it loads, and a library without it would be refused before its
// constructor ran, which would hide where the loader looked.
extern "C" {
void XML_ErrorString() {}
void XML_GetCurrentByteIndex() {}
void XML_GetErrorCode() {}
void XML_Parse() {}
void XML_ParserCreate() {}
void XML_ParserFree() {}
void XML_ParserReset() {}
void XML_SetCharacterDataHandler() {}
void XML_SetElementHandler() {}
void XML_SetHashSalt() {}
void XML_SetStartDoctypeDeclHandler() {}
void XML_SetUserData() {}
void XML_StopParser() {}
}
