#pragma once
// The simulated host: binds the host seam to a virtual millisecond clock, keys and pad controls
// set by a driver, scripted answers for the player context, and a trace of every operation.
// Files are the real ones of the working directory (POSIX).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace corvantide::sim {

enum class OpKind : std::uint8_t {
  scriptWait,    // value: milliseconds
  nativeInit,    // value: hash
  nativePush64,  // value: slot; text: the text there, when the plugin made a text at that address
  nativeCall,    // value: hash of the call; result: low 32 bits answered
  keyState,      // value: virtual key; result: 1 if down
  tickCount,     // result: the tick count answered
  keyScan,       // value: character; result: answer
  fileState,     // result: 0 present, 1 absent, 2 unknown (the loader is starting)
  renameNoReplace,  // result: 1 if the default file took its name
  writeFile,        // value: bytes written; result: 1 if written; text: the path
  fileStamp,        // value: the stamp's size; result: its time, or ~0 for no stamp
};

struct HostOp {
  OpKind kind = OpKind::nativeCall;
  std::uint64_t value = 0;
  std::uint64_t result = 0;
  std::uint64_t frame = 0;  // frames started so far (each scriptWait(0) starts one)
  std::uint32_t time = 0;   // virtual tick count when the operation was made
  bool hasText = false;
  std::string text;
  // nativePush64 of the address of an out-argument cell: the cell's bytes as the native saw them
  // when nativeCall ran (empty otherwise, and for a call never invoked).
  std::string cell;
  // nativeCall: the native faulted, as `fault` says, and the guard stopped it (result 0).
  bool faulted = false;
  host::NativeFault fault;
};

// Everything the driver controls. Reset gives a fresh host: time 0, nothing pressed.
struct HostControls {
  std::uint32_t ped = 0x0100;
  std::uint32_t player = 0x0001;
  std::uint32_t vehicle = 0x0200;
  std::map<std::uint32_t, bool> keysDown;   // virtual key -> down
  std::map<std::int32_t, bool> padPressed;  // control id -> pressed
  // Control id -> the pad poll's whole answer while it is given, in place of padPressed's 1 or 0:
  // a game's answer with other bits set (the plugin reads the low 32 bits, non-zero is pressed).
  std::map<std::int32_t, std::uint64_t> padAnswers;
  bool usLayout = true;        // letters map to 0x41..0x5A; false: no letter keys
  bool recordQueries = true;   // record keyState/tickCount/fileState/fileStamp ops too
  std::uint32_t frameMs = 16;  // virtual time one host frame takes
  // Called before each key-state answer, so a test can press a key between two reads of a frame.
  std::function<void(std::uint32_t virtualKey)> beforeKeyQuery;
  // Called when the plugin asks for a file's stamp, before it is answered, so a test can save the
  // file at that moment of a load.
  std::function<void(const char* path)> beforeFileStamp;
  // What a native does when it runs, with the slots pushed for it: a test's native that writes
  // through its pointer arguments. Called at nativeCall, after the cells were recorded.
  std::function<void(std::uint64_t hash, const std::vector<std::uint64_t>& slots)> nativeWork;
  // A test's native that faults: asked at nativeCall, before nativeWork; a fault it gives is
  // stopped as the Windows binding stops one (host::nativeFaulted, then a null result).
  std::function<std::optional<host::NativeFault>(std::uint64_t hash,
                                                 const std::vector<std::uint64_t>& slots)>
      nativeFault;
};

// The fault the simulated host models for a native `hash` given `slots`: the game's native would
// write through (or, for a char* parameter, read text at) each pointer parameter the catalogue
// declares, so a slot there that is no address of the plugin's own (an "&" cell, a text copy, a
// subtitle's text) faults, as a number below 64 KB given to a pointer does in the game. Nothing
// for a native the catalogue does not describe, nor for the plugin's own fixed natives (they get
// what they take, whatever a catalogue line says of them). Reads no memory at a slot.
std::optional<host::NativeFault> modelledFault(std::uint64_t hash,
                                               const std::vector<std::uint64_t>& slots);

// Resets the clock, the trace and all controls.
void resetHost();
HostControls& controls();
const std::vector<HostOp>& trace();
void clearTrace();
// Drops the first `count` operations of the trace, once a reader has used them: a long run keeps
// only what its reader still needs.
void dropTrace(std::size_t count);
// Operations recorded since the reset, dropped ones included.
std::uint64_t recordedCount();
// The host could not record an operation, or the script's start threw bad_alloc, or a driver
// noted exhausted memory: the script is stopped at its next wait, for good (a script would retry
// the frame at once, for ever), and the run should end.
bool outOfMemory();
// Memory ran out before the script's first wait: while it was starting (its first load).
bool outOfMemoryAtStart();
// For a driver that sees memory run out anywhere in the run (a new-handler), even where the
// script catches the failure itself and would go on as if its file were empty.
void noteOutOfMemory();

// The simulated last-write time of a file: fileStamp answers the real size with the virtual time
// of the last write noted here (0 if none), so a run's stamps do not depend on the machine.
void noteFileWritten(const std::string& path);
// Files in memory. While switched on, the host's file operations (readWholeFile, writeWholeFile,
// fileState, fileStamp, renameNoReplace, and the fault log's open, positioned writes and close)
// use this table instead of the working folder, so a driver that loads thousands of files (the
// fuzzers) makes no system call for them. A file is named by its path with a leading "./"
// dropped ("./Corvantide.ini" and "Corvantide.ini" are one file). A file the plugin writes around
// the seam (the default file's temporary, written by the C++ library) comes into the table when
// the plugin renames it. Off at the start; the tests about files keep it off. resetHost leaves the
// switch and the table as they are, as it leaves the real folder.
struct MemoryFile {
  bool folder = false;  // a folder of that name: it exists, but is neither read nor written
  std::string bytes;
};
using MemoryFileTable = std::map<std::string, MemoryFile, std::less<>>;
// Switches the table on or off, emptying it either way (and forgetting the names kept in memory).
void useMemoryFiles(bool on);
// Serves the file `name` (a path as above) from the table while it is off for every other file:
// the dry run keeps Corvantide.log there, so the player's log in the folder is never changed.
void keepInMemory(std::string_view name);
// The table's file at `path`, or nullptr when it has none.
const MemoryFile* findMemoryFile(std::string_view path);
bool usingMemoryFiles();
MemoryFileTable& memoryFiles();

// The range the plugin last asked to make read-only (host::makeReadOnly), kept across resets as
// the protection would be; the simulated host protects nothing and answers false.
struct ReadOnlyRequest {
  const void* start = nullptr;
  std::size_t bytes = 0;
};
ReadOnlyRequest lastReadOnlyRequest();

std::uint32_t now();
void setTime(std::uint32_t ms);
void advanceTime(std::uint32_t ms);
std::uint64_t frameCount();

// The script fiber. Like the real loader, the host runs a registered script main function on a
// fiber of its own and resumes it once per host frame; scriptWait hands control back. Without a
// registered script, scriptWait just advances the clock (for tests that call the plugin directly).

// Registers `main` (like scriptRegister); it starts at the next host frame.
void registerScript(void (*main)());
// Runs one host frame: counts it, advances the clock by frameMs, and resumes the script if its
// wait is over. The script runs until it waits again.
void stepFrame();
// Runs frames until `ms` of virtual time have passed (counted in 64 bits: it always ends).
void runFor(std::uint32_t ms);
// Unregisters the script (like scriptUnregister): it is never resumed again and its fiber is
// dropped, as the loader drops it at unload.
void unregisterScript();
bool scriptRegistered();

}  // namespace corvantide::sim
