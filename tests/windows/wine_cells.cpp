// The out-argument cells in the real Corvantide.asi, in a Windows process: the stand-in loader
// and this host answer natives that write through their pointer arguments as the catalogue's
// record-writing natives do (a 312-byte record, a whole cell through each of 32 cells, a count
// of places and that many places), and the host checks that every other cell still holds what
// the plugin put there, that the plugin runs the next call and later frames, and that its
// settings still work (F5 switches it off).
//
// With --overrun a native writes on past its last cell, eight bytes at a time, as a native given
// a wrong size would. The page after the cells is read-only, so the first write past the last
// cell must fail at once with an access violation at the page's first byte, before anything of
// the plugin's is touched. In the game the plugin's guard then stops the fault as it stops any
// native writing to a bad address (wine_faults.cpp tests that); here a vectored exception handler,
// which sees a fault before any frame handler, checks where it happened, reports and ends the
// process with the checks' verdict.
//
// Usage: corvantide-wine-cells LOADER_DLL PLUGIN_ASI [--overrun] [--verbose]
// Runs in the current folder, which it uses as the game's working folder.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "exec/out_arguments.h"
#include "tests/windows/checks.h"
#include "tests/windows/pe_imports.h"
#include "tests/windows/standin_loader.h"

namespace corvantide::test {
namespace {

constexpr UINT64 addTextComponentPlayerName = 0x6C188BE134E074AA;
constexpr UINT64 playerId = 0x4F8644AF03D0E0D6;
constexpr UINT64 playerPedId = 0xD80958FC74E988A6;
constexpr UINT64 getVehiclePedIsIn = 0x9A9112A0FE9A4713;
constexpr UINT64 getPedNearbyVehicles = 0xCFF869CBFA210D82;
// Natives of the test's own catalogue lines.
constexpr UINT64 writesRecord = 0xC0DE000000000312;     // RECORD(int, Any*, Any*, Any*)
constexpr UINT64 writesEveryCell = 0xC0DE000000000020;  // WHOLE(Any* x 32)
constexpr UINT64 readsItsCell = 0xC0DE00000000000A;     // AFTER(Any*)
constexpr UINT64 ped = 0x2A01, player = 0x11, vehicle = 0x3B02;
constexpr int keyF5 = 0x74;
constexpr std::size_t recordBytes = 312;  // GET_DLC_WEAPON_DATA's record

std::string configuration(bool overrun) {
  std::string all, params;
  for (std::size_t i = 0; i < maxOutCells; ++i) {
    all += (i ? ", &" : "&") + std::to_string(i + 1);
    params += (i ? ", Any* p" : "Any* p") + std::to_string(i);
  }
  std::string text =
      "[Settings]\r\nmodactivatekey=F5\r\ndefaultenabled=true\r\n\r\n[HASH_LOOP]\r\n";
  if (!overrun) text += "RECORD(0, &1, &2, &3)\r\n";
  text += "WHOLE(" + all + ")\r\n";
  if (!overrun) text += "GET_PED_NEARBY_VEHICLES(ped, &127)\r\nAFTER(&5)\r\n";
  return text +
         "\r\n[NATIVES]\r\n"
         " RECORD(int index, Any* a, Any* b, Any* c)=0xC0DE000000000312\r\n"
         " WHOLE(" +
         params +
         ")=0xC0DE000000000020\r\n"
         " GET_PED_NEARBY_VEHICLES(Ped ped, Any* sizeAndVehs)=0xCFF869CBFA210D82\r\n"
         " AFTER(Any* p)=0xC0DE00000000000A\r\n";
}

struct Host {
  LPVOID hostFiber = nullptr;
  LPVOID scriptFiber = nullptr;
  void (*scriptMain)() = nullptr;
  bool registered = false;
  DWORD now = 100000;
  DWORD wakeAt = 100000;
  bool f5Down = false;
  bool overrun = false;

  UINT64 pendingHash = 0;
  std::vector<UINT64> args;
  UINT64 resultSlot = 0;

  std::vector<UINT64> listCalls;       // the test natives invoked, in order
  std::vector<std::string> subtitles;  // texts of ADD_TEXT_COMPONENT_SUBSTRING_PLAYER_NAME
  std::vector<std::string> problems;   // what a native found wrong in its cells
  UINT64 guardStart = 0;               // the end of the last cell, seen by WHOLE
  UINT64 pluginStart = 0, pluginEnd = 0;
  // --overrun: how far the runaway write got.
  volatile UINT64 overrunReached = 0;
};
Host host;
Checks* checks = nullptr;

bool isTestNative(UINT64 hash) {
  return hash == writesRecord || hash == writesEveryCell || hash == readsItsCell ||
         hash == getPedNearbyVehicles;
}

unsigned char* at(UINT64 address) {
  return reinterpret_cast<unsigned char*>(static_cast<std::uintptr_t>(address));
}

// Whether the cell at `address` holds `value` in its first 8 bytes and zeros after them.
bool holds(UINT64 address, UINT64 value) {
  if (address < host.pluginStart || address + outCellBytes > host.pluginEnd) return false;
  UINT64 first = 0;
  std::memcpy(&first, at(address), sizeof first);
  if (first != value) return false;
  for (std::size_t i = 8; i < outCellBytes; ++i)
    if (at(address)[i] != 0) return false;
  return true;
}

void expectHolds(const char* native, std::size_t index, UINT64 address, UINT64 value) {
  if (!holds(address, value))
    host.problems.push_back(std::string(native) + ": cell " + std::to_string(index) +
                            " does not hold " + std::to_string(value) + " and zeros");
}

// What the test natives do, as the game's natives would: write through their pointers.
void runNative(UINT64 hash, const std::vector<UINT64>& args) {
  if (hash == writesRecord && args.size() == 4) {
    std::memset(at(args[2]), 0xAB, recordBytes);  // the record, through the second pointer
    expectHolds("RECORD", 0, args[1], 1);
    expectHolds("RECORD", 2, args[3], 3);
  } else if (hash == writesEveryCell && args.size() == maxOutCells) {
    // Each cell, before it is written, must still hold its own value: the writes through the
    // cells before it stayed in theirs.
    for (std::size_t i = 0; i < maxOutCells; ++i) {
      expectHolds("WHOLE", i, args[i], i + 1);
      if (i + 1 < maxOutCells && args[i + 1] != args[i] + outCellBytes)
        host.problems.push_back("WHOLE: cell " + std::to_string(i + 1) + " does not follow cell " +
                                std::to_string(i));
      if (!host.overrun || i + 1 < maxOutCells) std::memset(at(args[i]), 0xCD, outCellBytes);
    }
    host.guardStart = args[maxOutCells - 1] + outCellBytes;
    if (host.overrun) {
      // Eight bytes at a time, aligned, from the start of the last cell on: the first store that
      // fails is exactly the first one past the cells.
      auto* word = reinterpret_cast<volatile UINT64*>(at(args[maxOutCells - 1]));
      for (std::size_t i = 0; i < 64 * 1024 / 8; ++i) {
        host.overrunReached = reinterpret_cast<std::uintptr_t>(word + i);
        word[i] = 0xEFEFEFEFEFEFEFEF;
      }
      host.overrunReached = 0;  // never expected: nothing stopped the write
    }
  } else if (hash == getPedNearbyVehicles && args.size() == 2) {
    UINT64 count = 0;
    std::memcpy(&count, at(args[1]), sizeof count);
    if (count != 127)
      host.problems.push_back("GET_PED_NEARBY_VEHICLES: count " + std::to_string(count));
    for (UINT64 i = 0; i < count && i < 4096; ++i) {
      const UINT64 handle = 0x5000 + i;
      std::memcpy(at(args[1] + 8 + 8 * i), &handle, sizeof handle);
    }
  } else if (hash == readsItsCell && args.size() == 1) {
    expectHolds("AFTER", 0, args[0], 5);
  }
}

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
  host.args.clear();
}
void onNativePush64(UINT64 value) {
  if (host.pendingHash == addTextComponentPlayerName && host.args.empty() && value != 0)
    host.subtitles.emplace_back(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(value)));
  host.args.push_back(value);
}
PUINT64 onNativeCall() {
  if (isTestNative(host.pendingHash)) {
    host.listCalls.push_back(host.pendingHash);
    runNative(host.pendingHash, host.args);
  }
  UINT64 answer = 0;
  if (host.pendingHash == playerId) answer = player;
  if (host.pendingHash == playerPedId) answer = ped;
  if (host.pendingHash == getVehiclePedIsIn) answer = vehicle;
  host.resultSlot = answer;
  return &host.resultSlot;
}
const LoaderHandlers handlers{onScriptRegister, onScriptUnregister, onScriptWait,
                              onNativeInit,     onNativePush64,     onNativeCall};

SHORT WINAPI virtualGetAsyncKeyState(int key) {
  return key == keyF5 && host.f5Down ? static_cast<SHORT>(0x8001) : 0;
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

// --overrun: the write past the last cell has failed. Checks where, reports, and ends the process
// (the script fiber cannot go on from the middle of a failed native).
LONG CALLBACK onOverrunFault(EXCEPTION_POINTERS* fault) {
  const auto* record = fault->ExceptionRecord;
  if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record->NumberParameters < 2)
    return EXCEPTION_CONTINUE_SEARCH;
  const UINT64 address = record->ExceptionInformation[1];
  checks->expect(record->ExceptionInformation[0] == 1, "the fault is a write");
  checks->expect(host.guardStart != 0 && address == host.guardStart,
                 "the write fails at the first byte past the last cell",
                 std::to_string(address - host.guardStart));
  checks->expect(host.overrunReached == host.guardStart,
                 "every write before it, inside the last cell, went through");
  checks->expect(host.problems.empty(), "the cells held their values before the write",
                 host.problems.empty() ? "" : host.problems.front());
  std::printf(
      "a native writing past the last cell ends the process with an access violation "
      "at the guard page\n");
  const int verdict = checks->finish();
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(verdict));
  return EXCEPTION_CONTINUE_SEARCH;
}

int run(const char* loaderPath, const char* pluginPath, bool overrun, bool verbose) {
  Checks local(verbose);
  checks = &local;
  host.overrun = overrun;
  {
    std::ofstream out("Corvantide.ini", std::ios::binary | std::ios::trunc);
    out << configuration(overrun);
  }
  host.hostFiber = ConvertThreadToFiber(nullptr);
  HMODULE loader = LoadLibraryA(loaderPath);
  if (!local.expect(host.hostFiber && loader, "the host fiber and the stand-in loader"))
    return local.finish();
  const auto connect = reinterpret_cast<ConnectFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(loader, connectExport)));
  if (!local.expect(connect != nullptr, "the stand-in loader can be connected"))
    return local.finish();
  connect(&handlers);
  HMODULE plugin = LoadLibraryA(pluginPath);
  if (!local.expect(plugin != nullptr && host.registered, "Corvantide.asi loads and registers"))
    return local.finish();
  {
    const auto* image = reinterpret_cast<const BYTE*>(plugin);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(image + dos->e_lfanew);
    host.pluginStart = reinterpret_cast<std::uintptr_t>(image);
    host.pluginEnd = host.pluginStart + nt->OptionalHeader.SizeOfImage;
  }
  local.expect(redirectImport(plugin, "USER32.dll", "GetAsyncKeyState",
                              reinterpret_cast<const void*>(&virtualGetAsyncKeyState)) > 0,
               "the host takes over the plugin's key reads");
  host.scriptFiber = CreateFiber(0, scriptFiberMain, nullptr);

  runFrame();  // the load, then the first wait
  if (overrun) {
    AddVectoredExceptionHandler(1, onOverrunFault);
    runFrame();  // ends in onOverrunFault
    local.expect(false, "the write past the last cell failed",
                 "it went on to " + std::to_string(host.overrunReached));
    return local.finish();
  }

  runFrames(5);
  std::vector<UINT64> expected;
  for (int frame = 0; frame < 5; ++frame)
    expected.insert(expected.end(),
                    {writesRecord, writesEveryCell, getPedNearbyVehicles, readsItsCell});
  local.expectEqual(host.listCalls, expected,
                    "five frames each run RECORD, WHOLE, GET_PED_NEARBY_VEHICLES and AFTER");
  local.expectEqual(host.problems, std::vector<std::string>{},
                    "every cell holds its own value while the others are written, and AFTER's "
                    "cell is filled afresh");

  // The guard: the page right after the last cell, read-only and empty; the cells stay writable.
  MEMORY_BASIC_INFORMATION guard{}, lastCell{};
  const bool queried = host.guardStart != 0 &&
                       VirtualQuery(at(host.guardStart), &guard, sizeof guard) != 0 &&
                       VirtualQuery(at(host.guardStart - 1), &lastCell, sizeof lastCell) != 0;
  local.expect(queried && host.guardStart % outGuardBytes == 0 &&
                   host.guardStart + outGuardBytes <= host.pluginEnd,
               "the guard starts on a page boundary right after the last cell, in the plugin");
  local.expect(queried && guard.Protect == PAGE_READONLY && guard.RegionSize >= outGuardBytes,
               "the guard page is read-only", std::to_string(guard.Protect));
  local.expect(
      queried && (lastCell.Protect == PAGE_READWRITE || lastCell.Protect == PAGE_WRITECOPY),
      "the cells stay writable", std::to_string(lastCell.Protect));
  bool empty = queried;
  for (std::size_t i = 0; empty && i < outGuardBytes; ++i) empty = at(host.guardStart)[i] == 0;
  local.expect(empty, "the guard holds nothing");

  // The settings: F5 still switches the plugin off, and then no list runs.
  host.f5Down = true;
  runFrame();
  host.f5Down = false;
  local.expectEqual(host.subtitles, std::vector<std::string>{"Mod Disabled"},
                    "F5 switches the plugin off");
  runFrames(70);  // the message's 1000 ms pause, and the last loop-list run after it
  const auto calls = host.listCalls.size();
  runFrames(3);
  local.expect(host.listCalls.size() == calls, "switched off, no list runs");

  local.expect(FreeLibrary(plugin) != 0 && !host.registered, "Corvantide.asi unloads");
  DeleteFiber(host.scriptFiber);
  FreeLibrary(loader);
  return local.finish();
}

}  // namespace
}  // namespace corvantide::test

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool overrun = false, verbose = false;
  std::vector<std::string> paths;
  for (const auto& arg : args) {
    if (arg == "--overrun")
      overrun = true;
    else if (arg == "--verbose")
      verbose = true;
    else
      paths.push_back(arg);
  }
  if (paths.size() != 2) {
    std::fprintf(stderr,
                 "usage: corvantide-wine-cells LOADER_DLL PLUGIN_ASI [--overrun] [--verbose]\n");
    return 2;
  }
  return corvantide::test::run(paths[0].c_str(), paths[1].c_str(), overrun, verbose);
}
