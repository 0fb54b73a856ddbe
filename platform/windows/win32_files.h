#pragma once
// The file operations of the host seam made with Win32 calls: the plugin's own binding uses them,
// and so does the simulator when it is built for Windows.
#include "host/host.h"

namespace corvantide::win32 {

// What GetFileAttributesA finds at `path`; only a plain "not there" counts as absent.
host::FileState fileState(const char* path);
// MoveFileExA without replacing: false when anything exists at `to`.
bool renameNoReplace(const char* from, const char* to);
// CreateFileA (OPEN_EXISTING) and ReadFile: a disk file's bytes to their end, or false.
bool readWholeFile(const char* path, host::ReadStorage& into);
// CreateFileA (CREATE_ALWAYS) and WriteFile: the whole file replaced, or false.
bool writeWholeFile(const char* path, const char* data, std::size_t size);
// GetFileAttributesExA: the size and last-write time, or nothing.
std::optional<host::FileStamp> fileStamp(const char* path);

// The same two for paths in UTF-8, through the wide calls (win32_files_utf8.cpp): the tools name
// files in any language, while the plugin's own path is the plain relative ".\\Corvantide.ini".
host::FileState fileStateUtf8(const char* path);
bool renameNoReplaceUtf8(const char* from, const char* to);

// What an attribute query's result (a DWORD) and, when it failed, GetLastError say.
host::FileState stateFromAttributes(unsigned long attributes, unsigned long error);

}  // namespace corvantide::win32
