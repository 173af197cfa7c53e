// The entry points of libquenlar.so, for hosts. Commands, replies and events are XML texts;
// see docs/protocol.md.
//
// A reply belongs to the library until the host frees it with the matching free function,
// which releases the calling thread's newest reply of that kind. The callback's reply, when
// not null, must be allocated with new char[]; the library frees it.
#pragma once

#include <string>

class DataRepository;

extern "C" {

/// Creates the component, or restores it from the file that persistentFilename names:
///   <initialize persistentFilename="state.bin" debugEnabled="1" component="libquenlar.so"/>
void Initialize(const char* xml);
/// Saves the component to persistentFilename, if given, and deletes it; null saves nothing.
void Uninitialize(const char* xml);
bool IsInitialized();

char* SetCallback(char* (*callback)(const char* event));
void FreeLastSetCallbackResult();

char* ExecuteXMLCommand(const char* xml);
void FreeLastExecuteXMLCommandResult();

/// Writes <name>.failure.version in the working directory, in factory mode on the diagnostics medium.
void CreateTestComponentFailureLogFile(std::string& name);
void SetDataRepositoryProvider(DataRepository* (*provider)());
/// Adds the message catalogs under dir; null does nothing.
void InitializeTCTranslator(const char* dir);
}
