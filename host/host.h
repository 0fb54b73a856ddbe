#pragma once
// The one seam between the portable plugin and the platform it runs on.
//
// Every operation the plugin needs from outside itself is declared here and nowhere else. Each
// program links exactly one binding: the Windows binding (the script loader's exports and Win32)
// for the shipped plugin, the simulated host (virtual clock, recorded native trace, POSIX files)
// for the simulator and the tests. Binding at link time keeps the per-frame path free of any
// indirection and the core free of platform headers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace corvantide::host {

// --- Script loader operations, made on the script fiber ---

// Yields to the host: 0 returns at the next host frame, other values after about that many ms.
void scriptWait(std::uint32_t ms);
// Starts one native call by its hash.
void nativeInit(std::uint64_t hash);
// Appends one 64-bit argument slot to the pending native call.
void nativePush64(std::uint64_t value);
// Runs the pending native call under the guard. Returns its 64-bit result slot (valid until the
// next call), or nullptr when the processor faulted inside the native and nothing inside it
// handled the fault: the binding then told the plugin (nativeFaulted, at the moment of the fault)
// and left the native, and the call is over. A result is never nullptr otherwise.
std::uint64_t* nativeCall();

// --- The guard around nativeCall ---

// What the processor reported. Only these are stopped; every other exception (a C++ exception, a
// breakpoint, a debugger's event, a fault outside the plugin's calls or on another thread or
// fiber) goes on to the next handler untouched.
enum class FaultKind : std::uint8_t {
  accessViolation,        // `access` at `address`
  inPageError,            // `access` at `address`: the page could not be brought in
  illegalInstruction,     //
  privilegedInstruction,  //
  integerDivideByZero,    //
  integerOverflow,        //
  misalignedData,         //
  stackOverflow,          // never stopped: told, then passed on to the next handler
};
enum class FaultAccess : std::uint8_t { none, read, write, execute };
struct NativeFault {
  FaultKind kind = FaultKind::accessViolation;
  FaultAccess access = FaultAccess::none;
  std::uint64_t address = 0;  // accessViolation and inPageError: the address accessed
};

// Defined by the plugin, not by a binding: the binding calls it at the moment the processor
// faults inside nativeCall, on the script fiber, while the native's frames are still there (the
// native's own frame handlers have declined the fault), and for a stack overflow before it passes
// the fault on. It may neither allocate, take a lock, call a native nor throw: it writes the log
// line with writeLogAt and returns.
void nativeFaulted(const NativeFault& fault) noexcept;

// The log a fault is written into as it happens, without allocating or locking: the plugin opens
// it once a load has written it (openLogForFaults), writes lines at offsets it keeps itself
// (writeLogAt, a positioned write: a count line is rewritten in place), and closes it before the
// next load rewrites the file (closeLogForFaults). Only one such file is open at a time; opening
// closes the one before. Each returns false when it cannot (nothing written, nothing kept open).
bool openLogForFaults(const char* path);
bool writeLogAt(std::uint64_t offset, const char* data, std::size_t size) noexcept;
void closeLogForFaults() noexcept;

// --- Platform services ---

// The configuration file, relative to the host process's working directory (not the plugin's):
// ".\\Corvantide.ini" on Windows, "./Corvantide.ini" elsewhere.
extern const std::string configPath;

// State of a virtual key, as GetAsyncKeyState reports it: negative while the key is down.
std::int16_t asyncKeyState(std::uint32_t virtualKey);
// Virtual-key code (low byte) and shift state (high byte) of the key that types c in the current
// keyboard layout; -1 when the layout has no such key (VkKeyScanA).
std::int16_t keyScan(char c);
// Milliseconds since an arbitrary start, wrapping at 2^32 (GetTickCount).
std::uint32_t tickCount();

// Makes the whole pages inside [start, start + bytes) read-only, so that a write there fails at
// once; never touches a page only partly inside. Returns whether it did. A binding whose platform
// cannot do this cheaply does nothing and returns false. The plugin asks it once, for the guard
// page after its out-argument cells (exec/out_arguments.h).
bool makeReadOnly(void* start, std::size_t bytes);

// What the existence test found at a path.
enum class FileState {
  present,  // something (file or folder) exists there
  absent,   // the platform said plainly that nothing is there
  unknown,  // the test failed for another reason (access denied, bad path...): assume present
};
FileState fileState(const char* path);

// Gives the file at `from` the name `to`, only if nothing exists at `to`; never replaces.
// Returns false (and leaves both paths as they were) when it cannot.
bool renameNoReplace(const char* from, const char* to);

// Replaces the file at `path` with `size` bytes of `data` (written as they are, no line-end
// change), creating it if needed. Returns false when it cannot (a read-only file or folder, a
// folder of that name, a full disk); what is left at `path` is then unspecified.
bool writeWholeFile(const char* path, const char* data, std::size_t size);

// Storage a whole file is read into, kept by the caller (the plugin keeps its text on a cache
// line). The binding asks for room as it learns how large the file is.
class ReadStorage {
 public:
  // Makes the storage `size` bytes long, keeping the bytes it holds up to there, and returns where
  // they start. May throw (std::bad_alloc, std::length_error) for a size it cannot hold.
  virtual char* resize(std::size_t size) = 0;

 protected:
  ~ReadStorage() = default;
};
// Reads the whole file at `path` into `into`, its bytes as they are (no line-end change), to its
// real end even when it changes size meanwhile. Returns false (the storage's content then
// unspecified) when it cannot: nothing there, no access, or no regular file (a folder, a FIFO or
// a device is never read nor waited on). Lets through what `into` throws.
bool readWholeFile(const char* path, ReadStorage& into);

// The size and last-write time of a file: two stamps differ when the file was written between
// them. The time's unit is the binding's own; only equality matters.
struct FileStamp {
  std::uint64_t size = 0;
  std::uint64_t time = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of the file at `path`, or nothing when it cannot be had (absent, no access).
std::optional<FileStamp> fileStamp(const char* path);

}  // namespace corvantide::host
