// The guard around the natives in the real Corvantide.asi, in a Windows process: stand-in natives
// that really fault, and what the plugin, the log and the host's own handlers see.
//
// Each native runs, as game code would, inside a frame of its own with a frame-based exception
// handler (testFramedCall, below): in the dispatch of a fault it declines it, unless the case is
// a native that handles its own fault; while the frames are unwound it reads Corvantide.log, so
// the test sees what was on disk at the moment the native was left.
//
// Cases (one per run; the process must survive each):
//   write5    WRITE_AT(5): a write at address 0x5 (a number given to a pointer parameter)
//   read0     READ_AT(0): a read at address 0
//   readonly  WRITE_READONLY(): a write into a read-only page of the host's
//   divzero   DIVIDE(0): an integer division by zero
//   own       a fault in the plugin's own native (PLAYER_ID of the context fetch) and in a pad poll
//   handled   HANDLED(5): a native that faults inside a frame handler of its own, which handles it
//   host      faults the host makes and handles itself, between frames and on another thread,
//             before and after the plugin is unloaded
//
// Usage: corvantide-wine-faults LOADER_DLL PLUGIN_ASI CASE [--verbose]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/windows/checks.h"
#include "tests/windows/pe_imports.h"
#include "tests/windows/standin_loader.h"

extern "C" {
// Calls `native(argument)` in a frame with testFrameHandler; returns 0, or 1 when the handler
// stopped a fault (it does so only while `ownHandlerHandles` is set).
UINT64 testFramedCall(void (*native)(UINT64), UINT64 argument);
void testFramedResume();
EXCEPTION_DISPOSITION testFrameHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context,
                                       DISPATCHER_CONTEXT* dispatch);
}

asm(R"(
  .text
  .p2align 4
  .globl testFramedCall
  .def testFramedCall; .scl 2; .type 32; .endef
  .seh_proc testFramedCall
testFramedCall:
  subq $40, %rsp
  .seh_stackalloc 40
  .seh_endprologue
  movq %rcx, %rax
  movq %rdx, %rcx
  call *%rax
  xorl %eax, %eax
  .globl testFramedResume
testFramedResume:
  nop
  addq $40, %rsp
  ret
  .seh_handler testFrameHandler, @except, @unwind
  .seh_endproc
)");

namespace corvantide::test {
namespace {

constexpr UINT64 addTextComponentPlayerName = 0x6C188BE134E074AA;
constexpr UINT64 isControlPressed = 0xF3A21BCD95725A4A;
constexpr UINT64 playerId = 0x4F8644AF03D0E0D6;
constexpr UINT64 playerPedId = 0xD80958FC74E988A6;
constexpr UINT64 getVehiclePedIsIn = 0x9A9112A0FE9A4713;
constexpr UINT64 before = 0xC0DE000000000001, after = 0xC0DE000000000002,
                 other = 0xC0DE000000000003, writeAt = 0xC0DE000000000004,
                 readAt = 0xC0DE000000000005, writeReadOnly = 0xC0DE000000000006,
                 divide = 0xC0DE000000000007, handled = 0xC0DE000000000008;
constexpr int keyF5 = 0x74;
constexpr std::int32_t padB = 225;

struct Case {
  const char* name;
  const char* line;      // the faulting line of [HASH_LOOP] (line 7 of the file)
  UINT64 hash;           // its native
  const char* expected;  // the start of the log's line for it
};
const Case cases[] = {
    {"write5", "WRITE_AT(5)", writeAt,
     "Corvantide.ini:7:1: error: WRITE_AT faulted inside the game (writing at address 0x5): the "
     "plugin stopped this call and sets the line aside until the file is loaded again\n"
     "    argument 1 \"5\" is no address; write &5\n"},
    {"read0", "READ_AT(0)", readAt,
     "Corvantide.ini:7:1: error: READ_AT faulted inside the game (reading at address 0x0): the "
     "plugin stopped this call and sets the line aside until the file is loaded again\n"},
    {"readonly", "WRITE_READONLY()", writeReadOnly,
     "Corvantide.ini:7:1: error: WRITE_READONLY faulted inside the game (writing at address "},
    {"divzero", "DIVIDE(0)", divide,
     "Corvantide.ini:7:1: error: DIVIDE faulted inside the game (an integer division by zero): "
     "the plugin stopped this call and sets the line aside until the file is loaded again\n"},
    {"handled", "HANDLED(5)", handled, nullptr},
};

std::string configuration(const char* faultingLine) {
  return std::string(
             "[Settings]\r\nmodactivatekey=F5\r\ndefaultenabled=true\r\n\r\n[HASH_LOOP]\r\n"
             "BEFORE()\r\n") +
         faultingLine +
         "\r\nAFTER()\r\n\r\n[HASH_ONCE_B1]\r\nOTHER()\r\n\r\n[NATIVES]\r\n"
         " BEFORE()=0xC0DE000000000001\r\n AFTER()=0xC0DE000000000002\r\n"
         " OTHER()=0xC0DE000000000003\r\n WRITE_AT(Any* p)=0xC0DE000000000004\r\n"
         " READ_AT(int* p)=0xC0DE000000000005\r\n WRITE_READONLY()=0xC0DE000000000006\r\n"
         " DIVIDE(int by)=0xC0DE000000000007\r\n HANDLED(Any* p)=0xC0DE000000000008\r\n";
}

// What the host keeps. The natives' path (onNativeCall and the natives) holds no object with a
// destructor: a fault unwinds through it.
struct Host {
  LPVOID hostFiber = nullptr;
  LPVOID scriptFiber = nullptr;
  void (*scriptMain)() = nullptr;
  bool registered = false;
  DWORD now = 100000;
  DWORD wakeAt = 100000;
  bool f5Down = false;
  bool padBDown = false;

  UINT64 pendingHash = 0;
  UINT64 args[32] = {};
  std::size_t argCount = 0;
  UINT64 resultSlot = 0;

  UINT64 calls[4096] = {};  // the test natives begun, in order
  std::size_t callCount = 0;
  std::vector<std::string> subtitles;
  UINT64 faultingHash = 0;  // the native of the case
  UINT64 ownFaultHash = 0;  // "own": a fixed native made to fault once
  void* readOnlyPage = nullptr;

  bool ownHandlerHandles = false;  // testFrameHandler stops the fault
  int ownHandlerStopped = 0;
  int unwoundThroughNative = 0;
  std::string logAtUnwind;  // Corvantide.log as it was when the native's frame was unwound
  volatile UINT64 sink = 0;
  LONG vectoredFaults = 0;  // first-chance faults the host's vectored handler saw
};
Host host;

std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void nativeWriteAt(UINT64 address) {
  *reinterpret_cast<volatile std::uint32_t*>(static_cast<std::uintptr_t>(address)) = 1;
}
void nativeReadAt(UINT64 address) {
  host.sink = *reinterpret_cast<volatile std::uint32_t*>(static_cast<std::uintptr_t>(address));
}
void nativeWriteReadOnly(UINT64) { *static_cast<volatile std::uint32_t*>(host.readOnlyPage) = 1; }
void nativeDivide(UINT64 by) {
  volatile std::int32_t divisor = static_cast<std::int32_t>(by);
  host.sink = static_cast<UINT64>(100 / divisor);
}
void nativeNothing(UINT64) {}

void onScriptRegister(HMODULE, void (*scriptMain)()) {
  host.scriptMain = scriptMain;
  host.registered = true;
}
void onScriptUnregister(HMODULE) { host.registered = false; }
void onScriptWait(DWORD ms) {
  host.wakeAt = host.now + ms;
  SwitchToFiber(host.hostFiber);
}
void onNativeInit(UINT64 hash) {
  host.pendingHash = hash;
  host.argCount = 0;
}
void onNativePush64(UINT64 value) {
  if (host.pendingHash == addTextComponentPlayerName && host.argCount == 0 && value != 0)
    host.subtitles.emplace_back(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(value)));
  if (host.argCount < 32) host.args[host.argCount++] = value;
}
PUINT64 onNativeCall() {
  const UINT64 hash = host.pendingHash;
  const UINT64 first = host.argCount > 0 ? host.args[0] : 0;
  if ((hash & 0xFFFF000000000000) == 0xC0DE000000000000 && host.callCount < 4096)
    host.calls[host.callCount++] = hash;
  void (*native)(UINT64) = nativeNothing;
  if (hash == writeAt || hash == handled) native = nativeWriteAt;
  if (hash == readAt) native = nativeReadAt;
  if (hash == writeReadOnly) native = nativeWriteReadOnly;
  if (hash == divide) native = nativeDivide;
  if (hash == host.ownFaultHash) {
    host.ownFaultHash = 0;  // once
    native = nativeWriteAt;
  }
  host.ownHandlerHandles = hash == handled;
  testFramedCall(native, native == nativeWriteAt && hash != writeAt && hash != handled ? 5 : first);
  host.ownHandlerHandles = false;
  UINT64 answer = 0;
  if (hash == playerId) answer = 0x11;
  if (hash == playerPedId) answer = 0x2A01;
  if (hash == getVehiclePedIsIn) answer = 0x3B02;
  if (hash == isControlPressed && host.argCount == 2 && host.args[1] == padB && host.padBDown)
    answer = 1;
  host.resultSlot = answer;
  return &host.resultSlot;
}
const LoaderHandlers handlers{onScriptRegister, onScriptUnregister, onScriptWait,
                              onNativeInit,     onNativePush64,     onNativeCall};

SHORT WINAPI virtualGetAsyncKeyState(int key) {
  return key == keyF5 && host.f5Down ? static_cast<SHORT>(0x8001) : 0;
}
DWORD WINAPI virtualGetTickCount() { return host.now; }

LONG CALLBACK countFaults(EXCEPTION_POINTERS* fault) {
  const auto code = fault->ExceptionRecord->ExceptionCode;
  if (code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_INT_DIVIDE_BY_ZERO)
    InterlockedIncrement(&host.vectoredFaults);
  return EXCEPTION_CONTINUE_SEARCH;
}

void WINAPI scriptFiberMain(LPVOID) {
  host.scriptMain();
  SwitchToFiber(host.hostFiber);  // never expected: the script runs for as long as it is resumed
}

void runFrame() {
  host.now += 16;
  if (host.registered && static_cast<std::int32_t>(host.now - host.wakeAt) >= 0)
    SwitchToFiber(host.scriptFiber);
}
void runFrames(int count) {
  for (int i = 0; i < count; ++i) runFrame();
}
void tapF5() {
  host.f5Down = true;
  runFrame();
  host.f5Down = false;
  runFrames(70);  // the message's 1000 ms pause
}

std::vector<UINT64> callsSince(std::size_t mark) {
  return std::vector<UINT64>(host.calls + mark, host.calls + host.callCount);
}

// A fault the host makes and handles itself, in a frame handler of its own.
DWORD WINAPI hostFault(LPVOID) {
  host.ownHandlerHandles = true;
  const auto stopped = testFramedCall(nativeWriteAt, 5);
  host.ownHandlerHandles = false;
  return static_cast<DWORD>(stopped);
}

struct Loaded {
  HMODULE loader = nullptr;
  HMODULE plugin = nullptr;
};

Loaded load(Checks& checks, const char* loaderPath, const char* pluginPath) {
  Loaded loaded;
  host.hostFiber = ConvertThreadToFiber(nullptr);
  loaded.loader = LoadLibraryA(loaderPath);
  if (!checks.expect(host.hostFiber && loaded.loader, "the host fiber and the stand-in loader"))
    return {};
  const auto connect = reinterpret_cast<ConnectFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(loaded.loader, connectExport)));
  if (!checks.expect(connect != nullptr, "the stand-in loader can be connected")) return {};
  connect(&handlers);
  loaded.plugin = LoadLibraryA(pluginPath);
  if (!checks.expect(loaded.plugin != nullptr && host.registered,
                     "Corvantide.asi loads and registers"))
    return {};
  checks.expect(redirectImport(loaded.plugin, "USER32.dll", "GetAsyncKeyState",
                               reinterpret_cast<const void*>(&virtualGetAsyncKeyState)) > 0 &&
                    redirectImport(loaded.plugin, "KERNEL32.dll", "GetTickCount",
                                   reinterpret_cast<const void*>(&virtualGetTickCount)) > 0,
                "the host takes over the plugin's key reads and clock");
  host.scriptFiber = CreateFiber(0, scriptFiberMain, nullptr);
  return loaded;
}

void unload(Checks& checks, const Loaded& loaded) {
  checks.expect(FreeLibrary(loaded.plugin) != 0 && !host.registered, "Corvantide.asi unloads");
  DeleteFiber(host.scriptFiber);
  FreeLibrary(loaded.loader);
}

// A faulting line of the loop list, from its first fault to a reload.
int runListCase(const Case& which, const char* loaderPath, const char* pluginPath, bool verbose) {
  Checks checks(verbose);
  std::ofstream("Corvantide.ini", std::ios::binary | std::ios::trunc) << configuration(which.line);
  host.faultingHash = which.hash;
  const auto loaded = load(checks, loaderPath, pluginPath);
  if (!loaded.plugin) return checks.finish();

  runFrame();  // the load, then the first wait
  const auto logAtLoad = readFile("Corvantide.log");
  runFrame();  // the loop list's first run
  const bool stopsIt = which.expected != nullptr;
  if (stopsIt) {
    checks.expectEqual(callsSince(0), std::vector<UINT64>{before, which.hash},
                       "the calls before the faulting one were made, and the rest of the list "
                       "was dropped");
    const auto log = readFile("Corvantide.log");
    checks.expect(log.size() > logAtLoad.size() && log.starts_with(logAtLoad) &&
                      log.substr(logAtLoad.size()).starts_with(which.expected),
                  "the log gets the fault's line, after the load's",
                  log.substr(std::min(log.size(), logAtLoad.size())));
    checks.expect(host.unwoundThroughNative == 1 && host.logAtUnwind == log,
                  "the line was on disk before the native's frames were left",
                  std::to_string(host.unwoundThroughNative));
    const std::string name = which.line;
    checks.expectEqual(
        host.subtitles,
        std::vector<std::string>{"Corvantide stopped a fault in " + name.substr(0, name.find('(')) +
                                 " (Corvantide.ini line 7); Corvantide.log says "
                                 "more"},
        "a subtitle names the native and the line");
    checks.expect(host.vectoredFaults == 1, "the host's vectored handler saw the fault first");
  } else {
    checks.expectEqual(callsSince(0), std::vector<UINT64>{before, which.hash, after},
                       "a native that handles its own fault returns normally");
    checks.expect(host.ownHandlerStopped == 1, "its own frame handler stopped the fault");
    checks.expect(readFile("Corvantide.log") == logAtLoad, "the plugin logs nothing");
    checks.expect(host.subtitles.empty(), "and shows nothing");
  }

  auto mark = host.callCount;
  runFrames(3);
  const auto expectedRun =
      stopsIt ? std::vector<UINT64>{before, after} : std::vector<UINT64>{before, which.hash, after};
  std::vector<UINT64> threeRuns;
  for (int i = 0; i < 3; ++i)
    threeRuns.insert(threeRuns.end(), expectedRun.begin(), expectedRun.end());
  checks.expectEqual(callsSince(mark), threeRuns,
                     stopsIt ? "later frames run the loop list without the line set aside"
                             : "later frames run the whole list");
  mark = host.callCount;
  host.padBDown = true;
  runFrames(70);  // past one second: level 1
  host.padBDown = false;
  runFrame();  // the release runs [HASH_ONCE_B1]
  auto calls = callsSince(mark);
  checks.expect(std::count(calls.begin(), calls.end(), other) == 1 &&
                    std::count(calls.begin(), calls.end(), which.hash) == (stopsIt ? 0 : 71),
                "the once-list runs, and the line set aside stays set aside");

  // A reload (F5 off, then on) brings the line back.
  tapF5();
  mark = host.callCount;
  const auto subtitles = host.subtitles.size();
  tapF5();
  if (stopsIt) {
    calls = callsSince(mark);
    checks.expect(calls.size() >= 4 && calls[0] == before && calls[1] == which.hash &&
                      calls[2] == before && calls[3] == after &&
                      std::count(calls.begin(), calls.end(), which.hash) == 1,
                  "after a reload the line runs again, faults again, and is set aside again");
    const auto log = readFile("Corvantide.log");
    checks.expect(log.find(which.expected) != std::string::npos &&
                      log.find("load 2 (switched on)") != std::string::npos,
                  "the reload's log has the fault's line again");
    checks.expect(host.subtitles.size() == subtitles + 2 &&
                      host.subtitles.back().starts_with("Corvantide stopped a fault in "),
                  "and the subtitle shows again");
  }

  // A fault of the host's own between frames, and on another thread, reaches its own handler.
  const auto stoppedBefore = host.ownHandlerStopped;
  checks.expect(hostFault(nullptr) == 1, "the host's own fault between frames reaches its handler");
  const HANDLE thread = CreateThread(nullptr, 0, hostFault, nullptr, 0, nullptr);
  DWORD stopped = 0;
  checks.expect(thread && WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0 &&
                    GetExitCodeThread(thread, &stopped) && stopped == 1,
                "the host's own fault on another thread reaches its handler");
  if (thread) CloseHandle(thread);
  checks.expect(host.ownHandlerStopped == stoppedBefore + 2, "both were the host's to stop");

  unload(checks, loaded);
  // After unload: nothing of the plugin's is left to be called for a fault.
  checks.expect(hostFault(nullptr) == 1, "after unload, a fault still reaches the host's handler");
  return checks.finish();
}

// The plugin's own natives: PLAYER_ID in the context fetch before a list's call, and a pad poll.
int runOwnCase(const char* loaderPath, const char* pluginPath, bool verbose) {
  Checks checks(verbose);
  std::ofstream("Corvantide.ini", std::ios::binary | std::ios::trunc) << configuration("AFTER()");
  const auto loaded = load(checks, loaderPath, pluginPath);
  if (!loaded.plugin) return checks.finish();
  runFrame();
  const auto logAtLoad = readFile("Corvantide.log");
  host.ownFaultHash = playerId;
  runFrame();
  checks.expect(callsSince(0).empty(), "a fault in the context fetch ends the frame's work");
  auto log = readFile("Corvantide.log");
  checks.expect(
      log.substr(std::min(log.size(), logAtLoad.size()))
          .starts_with("Corvantide.ini: error: PLAYER_ID, a call the plugin makes on its own, "
                       "faulted inside the game (writing at address 0x5): the plugin stopped "
                       "this call and ends this frame's work there\n"),
      "the log names the plugin's own native", log.substr(std::min(log.size(), logAtLoad.size())));
  checks.expectEqual(host.subtitles,
                     std::vector<std::string>{"Corvantide stopped a fault in PLAYER_ID (a call of "
                                              "its own); Corvantide.log says more"},
                     "a subtitle says so");
  runFrame();
  checks.expectEqual(callsSince(0), std::vector<UINT64>{before, after, after},
                     "the next frame runs the whole list");
  host.ownFaultHash = isControlPressed;
  const auto mark = host.callCount;
  runFrame();
  checks.expect(callsSince(mark).empty(), "a fault in a pad poll ends the frame's work");
  runFrame();
  checks.expectEqual(callsSince(mark), std::vector<UINT64>{before, after, after},
                     "and the next frame runs normally");
  checks.expectEqual(host.subtitles,
                     std::vector<std::string>{
                         "Corvantide stopped a fault in PLAYER_ID (a call of its own); "
                         "Corvantide.log says more",
                         "Corvantide stopped a fault in IS_CONTROL_PRESSED (a call of its own); "
                         "Corvantide.log says more"},
                     "each of the plugin's natives has its subtitle");
  unload(checks, loaded);
  return checks.finish();
}

}  // namespace
}  // namespace corvantide::test

extern "C" EXCEPTION_DISPOSITION testFrameHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT*,
                                                  DISPATCHER_CONTEXT* dispatch) {
  using corvantide::test::host;
  if ((record->ExceptionFlags & EXCEPTION_UNWINDING) != 0) {
    // The native's frame is being left: what is on disk now was written at the fault.
    if ((record->ExceptionFlags & EXCEPTION_TARGET_UNWIND) == 0) {
      ++host.unwoundThroughNative;
      host.logAtUnwind = corvantide::test::readFile("Corvantide.log");
    }
    return ExceptionContinueSearch;
  }
  if (!host.ownHandlerHandles) return ExceptionContinueSearch;
  ++host.ownHandlerStopped;
  RtlUnwindEx(frame, reinterpret_cast<void*>(&testFramedResume), record, reinterpret_cast<void*>(1),
              dispatch->ContextRecord, dispatch->HistoryTable);
  return ExceptionContinueSearch;
}

int main(int argc, char** argv) {
  using namespace corvantide::test;
  std::vector<std::string> args(argv + 1, argv + argc);
  bool verbose = false;
  std::vector<std::string> rest;
  for (const auto& arg : args) {
    if (arg == "--verbose")
      verbose = true;
    else
      rest.push_back(arg);
  }
  if (rest.size() != 3) {
    std::fprintf(stderr, "usage: corvantide-wine-faults LOADER_DLL PLUGIN_ASI CASE [--verbose]\n");
    return 2;
  }
  AddVectoredExceptionHandler(1, countFaults);
  host.readOnlyPage = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READONLY);
  if (rest[2] == "own") return runOwnCase(rest[0].c_str(), rest[1].c_str(), verbose);
  for (const auto& which : cases)
    if (rest[2] == which.name) return runListCase(which, rest[0].c_str(), rest[1].c_str(), verbose);
  std::fprintf(stderr, "unknown case %s\n", rest[2].c_str());
  return 2;
}
