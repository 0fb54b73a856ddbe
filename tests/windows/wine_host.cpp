// The end-to-end host: one Windows process that loads the stand-in script loader and then the
// real Corvantide.asi, runs the script the plugin registers on a fiber of its own (one resume
// per frame), answers its natives, drives its clock, keys and pad buttons, records every
// operation, and checks what the plugin did.
//
// The clock and the key state: the plugin reads GetTickCount and GetAsyncKeyState through its
// import table, not through the loader, so the host points those two import slots of the loaded
// plugin at its own functions. That gives a virtual clock (frames of a fixed length, a 1000 ms
// wait really lasting 1000 ms of it) and scripted keys, so the run is exact and does not depend
// on the speed of the machine. The keyboard layout (VkKeyScanA) and the files
// (GetFileAttributesA, MoveFileExA, the C runtime; CreateFileA for Corvantide.log and
// GetFileAttributesExA for the stamps of reload on save) stay the real ones of the process.
//
// Usage: corvantide-wine-host LOADER_DLL PLUGIN_ASI [--trace] [--verbose]
//        corvantide-wine-host --no-loader PLUGIN_ASI
// Runs in the current folder, which it uses as the game's working folder.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/sha256.h"
#include "tests/windows/checks.h"
#include "tests/windows/pe_imports.h"
#include "tests/windows/standin_loader.h"

namespace corvantide::test {
namespace {

// Natives the plugin calls by fixed hash.
constexpr UINT64 beginTextCommandPrint = 0xB87A37EEB7FAA67D;
constexpr UINT64 addTextComponentPlayerName = 0x6C188BE134E074AA;
constexpr UINT64 endTextCommandPrint = 0x9D77056A530643F6;
constexpr UINT64 isControlPressed = 0xF3A21BCD95725A4A;
constexpr UINT64 playerId = 0x4F8644AF03D0E0D6;
constexpr UINT64 playerPedId = 0xD80958FC74E988A6;
constexpr UINT64 getVehiclePedIsIn = 0x9A9112A0FE9A4713;
// Natives of the default file's call sections (hashes from its catalogue).
constexpr UINT64 invalidateCinematicVehicleIdleMode = 0x9E4CFFF989258472;
constexpr UINT64 invalidateIdleCam = 0xF4F2C0D4EE209E20;
constexpr UINT64 removeWeaponFromPed = 0x4899CB088EDF59B8;
constexpr UINT64 setRadioToStationName = 0xC69EDA28699D5107;
constexpr UINT64 taskVehicleDriveWander = 0x480142959D337D00;
constexpr UINT64 advanceClockTimeTo = 0xC8CA9670B9D83B3B;
constexpr UINT64 clearPedTasks = 0xE1EF3C1216AFF2CD;
constexpr UINT64 setTimeScale = 0x1D408577D440E81E;
constexpr UINT64 gadgetParachute = 0xFBAB5776;  // the name hash of GADGET_PARACHUTE
constexpr UINT64 deleteVehicle = 0xEA386986E786A54F;

constexpr int keyF5 = 0x74;
constexpr int keyK = 0x4B;
constexpr int padA = 223, padB = 225, padX = 224, padY = 222;

// The player context the host answers. The result slots carry junk in their high halves: the
// plugin must read only the low 32 bits.
constexpr UINT64 ped = 0x2A01, player = 0x11, vehicle = 0x3B02;
constexpr UINT64 highJunk = 0xA5A5A5A500000000;

constexpr const char* configName = "Corvantide.ini";
constexpr std::size_t defaultFileSize = 520217;
constexpr std::size_t defaultFileLines = 6860;
constexpr const char* defaultFileSha256 =
    "2da92ac3ca737064c1f000165349252ee0e72265ebcdd6ea4743a6ab045265cf";

// ---- The host: clock, frames, fiber, inputs, natives, and the record of everything ----

enum class Op {
  scriptRegister,
  scriptUnregister,
  scriptWait,
  nativeInit,
  nativePush64,
  nativeCall,
  keyState,
  tickCount
};

struct Record {
  Op op;
  UINT64 value;  // module, ms, hash, pushed slot, virtual key, or tick answered
  std::uint64_t frame;
  DWORD time;
  std::string text;  // the text at a pushed address, for parameters that are text
  // A push of an address inside the plugin's image (an out-argument cell): the cell's first 8
  // bytes as they were when nativeCall ran.
  std::string cell;
};

struct Host {
  DWORD now = 0;
  std::uint64_t frame = 0;
  DWORD frameMs = 50;
  std::vector<Record> records;

  LPVOID hostFiber = nullptr;
  LPVOID scriptFiber = nullptr;
  HMODULE registeredModule = nullptr;
  void (*scriptMain)() = nullptr;
  bool registered = false;
  bool scriptReturned = false;
  DWORD wakeAt = 0;

  std::set<int> keysDown;
  std::set<int> padPressed;

  bool pending = false;
  UINT64 pendingHash = 0;
  std::vector<UINT64> pendingArgs;
  UINT64 resultSlot = 0;
  std::size_t pendingStart = 0;  // record index of the pending nativeInit
  // The loaded plugin's image: a pushed address inside it is a cell the host may read.
  UINT64 pluginStart = 0;
  UINT64 pluginEnd = 0;
  int protocolErrors = 0;  // a push or a call with no call begun
};
Host host;

void record(Op op, UINT64 value, std::string text = {}) {
  host.records.push_back({op, value, host.frame, host.now, std::move(text), {}});
}

bool isTextParameter(UINT64 hash, std::size_t index) {
  return index == 0 && (hash == beginTextCommandPrint || hash == addTextComponentPlayerName ||
                        hash == setRadioToStationName);
}

UINT64 answer(UINT64 hash, const std::vector<UINT64>& args) {
  switch (hash) {
    case playerId: return player;
    case playerPedId: return ped;
    case getVehiclePedIsIn: return args.size() == 2 && args[0] == ped && args[1] == 0 ? vehicle : 0;
    case isControlPressed:
      return args.size() == 2 && args[0] == 0 && host.padPressed.count(static_cast<int>(args[1]))
                 ? 1
                 : 0;
    default: return 0;
  }
}

// The loader's operations, as the stand-in hands them over.
void onScriptRegister(HMODULE module, void (*scriptMain)()) {
  record(Op::scriptRegister, reinterpret_cast<std::uintptr_t>(module));
  host.registeredModule = module;
  host.scriptMain = scriptMain;
  host.registered = true;
}
void onScriptUnregister(HMODULE module) {
  record(Op::scriptUnregister, reinterpret_cast<std::uintptr_t>(module));
  if (module == host.registeredModule) host.registered = false;
}
void onScriptWait(DWORD ms) {
  host.pending = false;  // a call begun and not invoked (its argument failed) is dropped
  record(Op::scriptWait, ms);
  host.wakeAt = host.now + ms;
  SwitchToFiber(host.hostFiber);
}
void onNativeInit(UINT64 hash) {
  host.pendingStart = host.records.size();
  record(Op::nativeInit, hash);
  host.pending = true;
  host.pendingHash = hash;
  host.pendingArgs.clear();
}
void onNativePush64(UINT64 value) {
  if (!host.pending) ++host.protocolErrors;
  std::string text;
  if (isTextParameter(host.pendingHash, host.pendingArgs.size()) && value != 0)
    text = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(value));
  record(Op::nativePush64, value, std::move(text));
  host.pendingArgs.push_back(value);
}
// Eight readable bytes at `address` inside the plugin's image, or empty: a number a player
// wrote for a pointer parameter is never read.
std::string cellAt(UINT64 address) {
  if (address < host.pluginStart || address + 8 > host.pluginEnd) return {};
  MEMORY_BASIC_INFORMATION page{};
  const auto* at = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(address));
  if (VirtualQuery(at, &page, sizeof page) == 0 || page.State != MEM_COMMIT ||
      (page.Protect & (PAGE_READWRITE | PAGE_READONLY | PAGE_WRITECOPY)) == 0)
    return {};
  return std::string(at, 8);
}

PUINT64 onNativeCall() {
  if (!host.pending) ++host.protocolErrors;
  if (host.pending)
    for (auto i = host.pendingStart; i < host.records.size(); ++i)
      if (host.records[i].op == Op::nativePush64)
        host.records[i].cell = cellAt(host.records[i].value);
  record(Op::nativeCall, host.pendingHash);
  host.resultSlot = highJunk | answer(host.pendingHash, host.pendingArgs);
  host.pending = false;
  return &host.resultSlot;
}
const LoaderHandlers handlers{onScriptRegister, onScriptUnregister, onScriptWait,
                              onNativeInit,     onNativePush64,     onNativeCall};

// The two imports of the plugin that the host answers itself.
SHORT WINAPI virtualGetAsyncKeyState(int key) {
  const bool down = host.keysDown.count(key) != 0;
  record(Op::keyState, static_cast<UINT64>(key));
  return down ? static_cast<SHORT>(0x8001) : 0;
}
DWORD WINAPI virtualGetTickCount() {
  record(Op::tickCount, host.now);
  return host.now;
}

void WINAPI scriptFiberMain(LPVOID) {
  host.scriptMain();
  host.scriptReturned = true;  // never expected: the script runs for as long as it is resumed
  SwitchToFiber(host.hostFiber);
}

// One host frame: the clock moves on, and the script is resumed if its wait is over.
void runFrame() {
  ++host.frame;
  host.now += host.frameMs;
  const bool due = static_cast<std::int32_t>(host.now - host.wakeAt) >= 0;
  if (host.registered && host.scriptFiber && !host.scriptReturned && due)
    SwitchToFiber(host.scriptFiber);
}
// Sets the clock, as if the host had run that long: a wait in progress keeps what it has left.
void setClock(DWORD time) {
  const DWORD left =
      static_cast<std::int32_t>(host.wakeAt - host.now) > 0 ? host.wakeAt - host.now : 0;
  host.now = time;
  host.wakeAt = time + left;
}
void runFrames(int count) {
  for (int i = 0; i < count; ++i) runFrame();
}
// Runs frames until the script has been resumed; returns the number of frames it took.
int runFramesUntilResumed(int limit) {
  const auto before = host.records.size();
  for (int frames = 1; frames <= limit; ++frames) {
    runFrame();
    if (host.records.size() != before) return frames;
  }
  return -1;
}

// ---- Reading the record ----

struct Call {
  UINT64 hash = 0;
  std::vector<UINT64> args;
  std::vector<std::string> texts;
  std::vector<std::string> cells;  // per argument: the out-argument cell read at nativeCall
  bool invoked = false;
  DWORD time = 0;
};

// The native calls made in records [from, to): begun by nativeInit, invoked by nativeCall.
std::vector<Call> callsIn(std::size_t from, std::size_t to) {
  std::vector<Call> calls;
  for (std::size_t i = from; i < to; ++i) {
    const auto& r = host.records[i];
    if (r.op == Op::nativeInit) calls.push_back({r.value, {}, {}, {}, false, r.time});
    if (calls.empty()) continue;
    if (r.op == Op::nativePush64) {
      calls.back().args.push_back(r.value);
      calls.back().texts.push_back(r.text);
      calls.back().cells.push_back(r.cell);
    }
    if (r.op == Op::nativeCall) calls.back().invoked = true;
  }
  return calls;
}
std::vector<Call> callsSince(std::size_t from) { return callsIn(from, host.records.size()); }

bool isQuery(UINT64 hash) {
  return hash == playerId || hash == playerPedId || hash == getVehiclePedIsIn ||
         hash == isControlPressed || hash == beginTextCommandPrint ||
         hash == addTextComponentPlayerName || hash == endTextCommandPrint;
}

// The calls of call lists: everything but the control polls, the player context and subtitles.
struct ListCall {
  UINT64 hash;
  std::vector<UINT64> args;
  bool invoked;
  bool operator==(const ListCall&) const = default;
};
std::string describe(const ListCall& call) {
  std::ostringstream out;
  out << std::hex << "0x" << call.hash << "(";
  for (std::size_t i = 0; i < call.args.size(); ++i) out << (i ? ", 0x" : "0x") << call.args[i];
  out << (call.invoked ? ")" : ") not invoked");
  return out.str();
}
std::vector<std::string> describe(const std::vector<ListCall>& calls) {
  std::vector<std::string> texts;
  for (const auto& call : calls) texts.push_back(describe(call));
  return texts;
}
std::vector<ListCall> listCallsSince(std::size_t from) {
  std::vector<ListCall> result;
  for (const auto& call : callsSince(from))
    if (!isQuery(call.hash)) result.push_back({call.hash, call.args, call.invoked});
  return result;
}

// Whether every list call since `from` was preceded by the three player-context queries.
bool contextBeforeEveryListCall(std::size_t from) {
  const auto calls = callsSince(from);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (isQuery(calls[i].hash)) continue;
    if (i < 3) return false;
    const auto& a = calls[i - 3];
    const auto& b = calls[i - 2];
    const auto& c = calls[i - 1];
    if (a.hash != playerId || b.hash != playerPedId || c.hash != getVehiclePedIsIn ||
        c.args != std::vector<UINT64>{ped, 0} || !a.invoked || !b.invoked || !c.invoked)
      return false;
  }
  return true;
}

struct Subtitle {
  std::string text;
  DWORD time;
};
// Subtitles printed since `from`; `malformed` counts text natives outside the three-call shape.
std::vector<Subtitle> subtitlesSince(std::size_t from, int* malformed = nullptr) {
  std::vector<Subtitle> subtitles;
  std::vector<Call> text;
  for (const auto& call : callsSince(from))
    if (call.hash == beginTextCommandPrint || call.hash == addTextComponentPlayerName ||
        call.hash == endTextCommandPrint)
      text.push_back(call);
  int bad = 0;
  for (std::size_t i = 0; i < text.size();) {
    const bool shaped = i + 2 < text.size() && text[i].hash == beginTextCommandPrint &&
                        text[i].texts == std::vector<std::string>{"STRING"} && text[i].invoked &&
                        text[i + 1].hash == addTextComponentPlayerName &&
                        text[i + 1].texts.size() == 1 && text[i + 1].invoked &&
                        text[i + 2].hash == endTextCommandPrint &&
                        text[i + 2].args == std::vector<UINT64>{1000, 1} && text[i + 2].invoked;
    if (!shaped) {
      ++bad;
      ++i;
      continue;
    }
    subtitles.push_back({text[i + 1].texts[0], text[i + 1].time});
    i += 3;
  }
  if (malformed) *malformed = bad;
  return subtitles;
}
std::vector<std::string> subtitleTexts(const std::vector<Subtitle>& subtitles) {
  std::vector<std::string> texts;
  for (const auto& s : subtitles) texts.push_back(s.text);
  return texts;
}

// The keys read since `from`, in order.
std::vector<UINT64> keyReadsSince(std::size_t from) {
  std::vector<UINT64> keys;
  for (std::size_t i = from; i < host.records.size(); ++i)
    if (host.records[i].op == Op::keyState) keys.push_back(host.records[i].value);
  return keys;
}

// The control ids polled since `from`, in order.
std::vector<UINT64> pollsSince(std::size_t from) {
  std::vector<UINT64> controls;
  for (const auto& call : callsSince(from))
    if (call.hash == isControlPressed && call.args.size() == 2) controls.push_back(call.args[1]);
  return controls;
}

std::vector<UINT64> waitsSince(std::size_t from) {
  std::vector<UINT64> waits;
  for (std::size_t i = from; i < host.records.size(); ++i)
    if (host.records[i].op == Op::scriptWait) waits.push_back(host.records[i].value);
  return waits;
}

std::string readBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
bool fileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

void printTrace() {
  static const char* names[] = {"scriptRegister", "scriptUnregister", "scriptWait", "nativeInit",
                                "nativePush64",   "nativeCall",       "keyState",   "tickCount"};
  for (const auto& r : host.records)
    std::printf("frame %llu t=%lu %s 0x%llX%s%s\n", static_cast<unsigned long long>(r.frame),
                static_cast<unsigned long>(r.time), names[static_cast<int>(r.op)],
                static_cast<unsigned long long>(r.value), r.text.empty() ? "" : " ",
                r.text.c_str());
}

// ---- The scenario ----

const std::vector<ListCall> defaultLoop{{invalidateCinematicVehicleIdleMode, {}, true},
                                        {invalidateIdleCam, {}, true},
                                        {removeWeaponFromPed, {ped, gadgetParachute}, true}};

std::vector<ListCall> concat(std::vector<ListCall> a, const std::vector<ListCall>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Presses a key for exactly one frame, then runs frames until the script is back from the
// message's pause. Returns the mark at the press.
std::size_t pressKeyForOneFrame(int key) {
  const auto mark = host.records.size();
  host.keysDown.insert(key);
  runFrame();
  host.keysDown.erase(key);
  return mark;
}

struct Hold {
  std::size_t pressMark;    // records from the frame that first saw the press
  std::size_t releaseMark;  // records from the frame that first saw the release
  DWORD pressTime;          // time of the frame that first saw the press
};
// Holds a pad button for at least `ms`, then lets go and runs the release frame.
Hold holdPad(int control, DWORD ms) {
  Hold hold{host.records.size(), 0, 0};
  host.padPressed.insert(control);
  runFrame();
  hold.pressTime = host.now;
  while (host.now - hold.pressTime < ms) runFrame();
  host.padPressed.erase(control);
  hold.releaseMark = host.records.size();
  runFrame();
  return hold;
}

// Checks the level messages of a hold: each level once, in order, in the first frame whose hold
// passed the level's full seconds.
void checkLevelMessages(Checks& checks, const Hold& hold, char button, int levels,
                        const std::string& what) {
  std::vector<std::string> expected;
  for (int level = 1; level <= levels; ++level)
    expected.push_back(std::string("Hash ") + button + " Level " + std::to_string(level));
  const auto shown = subtitlesSince(hold.pressMark);
  checks.expectEqual(subtitleTexts(shown), expected, what + ": level messages");
  for (std::size_t i = 0; i < shown.size() && i < expected.size(); ++i) {
    const DWORD held = shown[i].time - hold.pressTime;  // unsigned: right across the wrap
    const DWORD bound = static_cast<DWORD>(1000 * (i + 1));
    checks.expect(held > bound && held - host.frameMs <= bound,
                  what + ": " + expected[i] + " in the first frame past " + std::to_string(bound) +
                      " ms of hold",
                  "shown at " + std::to_string(held) + " ms");
  }
}

// A configuration a player might write, with CR LF line ends: the key becomes K, the loop list
// holds a subnormal float, an out-of-range float and a call after it, and B1 a bad integer.
const char* editedConfiguration =
    "[Settings]\r\n"
    "modactivatekey=K\r\n"
    "\r\n"
    "[HASH_LOOP]\r\n"
    "SET_TIME_SCALE(1e-40)\r\n"
    "SET_TIME_SCALE(1e39)\r\n"
    "INVALIDATE_IDLE_CAM()\r\n"
    "\r\n"
    "[HASH_ONCE_B1]\r\n"
    "ADVANCE_CLOCK_TIME_TO(noon, 0, 0)\r\n"
    "CLEAR_PED_TASKS(ped)\r\n"
    "\r\n"
    "[NATIVES]\r\n"
    " SET_TIME_SCALE(float timeScale)=0x1D408577D440E81E\r\n"
    " INVALIDATE_IDLE_CAM()=0xF4F2C0D4EE209E20\r\n"
    " ADVANCE_CLOCK_TIME_TO(int hour, int minute, int second)=0xC8CA9670B9D83B3B\r\n"
    " CLEAR_PED_TASKS(Ped ped)=0xE1EF3C1216AFF2CD\r\n";

// ---- Corvantide.log and reload on save, on Wine's real file system ----

void writeConfiguration(const char* text) {
  std::ofstream out(configName, std::ios::binary | std::ios::trunc);
  out << text;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether the list calls since `from` are `count` invoked calls of `hash` without arguments.
bool onlyCallsSince(std::size_t from, UINT64 hash, std::size_t count) {
  const auto calls = listCallsSince(from);
  return calls.size() == count && std::all_of(calls.begin(), calls.end(), [&](const ListCall& c) {
           return c == ListCall{hash, {}, true};
         });
}

// Runs frames until a subtitle shows `text`, for at most `ms` of the host's clock; returns the
// record mark of the frame that showed it, or 0.
std::size_t runFramesUntilSubtitle(const std::string& text, DWORD ms) {
  const DWORD start = host.now;
  while (host.now - start <= ms) {
    const auto mark = host.records.size();
    runFrame();
    const auto shown = subtitleTexts(subtitlesSince(mark));
    if (std::find(shown.begin(), shown.end(), text) != shown.end()) return mark;
  }
  return 0;
}

// With the plugin switched off and K its key: a switch-on writes Corvantide.log beside
// Corvantide.ini (the load, the settings, a call line set aside); with reloadonsave=true an edit
// is reloaded within two seconds of game time, the log rewritten; a folder named Corvantide.log
// changes nothing; without the key an edit waits for the next switch-on. Leaves the plugin off.
void checkLoadLogAndReloadOnSave(Checks& checks) {
  const char* logName = "Corvantide.log";
  DeleteFileA(logName);
  // Line 7 gives SET_TIME_SCALE two arguments for its one parameter: set aside.
  writeConfiguration(
      "[Settings]\r\nmodactivatekey=K\r\nreloadonsave=TRUE\r\n\r\n[HASH_LOOP]\r\n"
      "INVALIDATE_IDLE_CAM()\r\nSET_TIME_SCALE(1.0, 2.0)\r\n\r\n[NATIVES]\r\n"
      " SET_TIME_SCALE(float timeScale)=0x1D408577D440E81E\r\n"
      " INVALIDATE_IDLE_CAM()=0xF4F2C0D4EE209E20\r\n"
      " CLEAR_PED_TASKS(Ped ped)=0xE1EF3C1216AFF2CD\r\n");
  pressKeyForOneFrame(keyK);
  runFramesUntilResumed(100);
  {
    const auto lines = linesOf(readBytes(logName));
    const auto has = [&](const std::string& line) {
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    const std::string first = lines.empty() ? std::string() : lines[0];
    checks.expect(first.rfind("Corvantide ", 0) == 0 &&
                      first.find("(switched on), ") != std::string::npos &&
                      first.find(" seconds after the game started") != std::string::npos,
                  "switching on writes Corvantide.log in the working folder, its first line "
                  "naming this load",
                  first);
    checks.expect(has("settings: modactivatekey K (your file says \"K\"), defaultenabled false, "
                      "writelog true, shownotices false, reloadonsave true"),
                  "the log gives the settings in force");
    checks.expect(has("calls that will run: loop 1") && has("lines set aside: 1 (loop 1)"),
                  "the log counts the calls that will run and the line set aside");
    checks.expect(has("Corvantide.ini:7:1: error: SET_TIME_SCALE takes 1 argument but this line "
                      "gives 2: the plugin skips this call; give only 1") &&
                      has("    its catalogue entry: SET_TIME_SCALE(float timeScale)"),
                  "the log says why line 7 is set aside, in the checker's form");
  }
  auto mark = host.records.size();
  runFrames(30);  // 1.5 s: the stamp checks see the file as loaded
  checks.expect(onlyCallsSince(mark, invalidateIdleCam, 30) && subtitlesSince(mark).empty(),
                "with nothing saved, every frame runs the loaded loop list and nothing reloads");

  // A save: reloaded within two seconds of game time, the new loop list from the next frame.
  writeConfiguration(
      "[Settings]\r\nmodactivatekey=K\r\nreloadonsave=true\r\n\r\n[HASH_LOOP]\r\n"
      "CLEAR_PED_TASKS(ped)\r\n\r\n[NATIVES]\r\n CLEAR_PED_TASKS(Ped ped)=0xE1EF3C1216AFF2CD\r\n");
  DWORD savedAt = host.now;
  mark = runFramesUntilSubtitle("Corvantide.ini reloaded", 2000);
  checks.expect(mark != 0, "an edit is reloaded within two seconds of game time",
                std::to_string(host.now - savedAt) + " ms");
  if (mark == 0) return;
  checks.expect(waitsSince(mark) == std::vector<UINT64>{0} && listCallsSince(mark).empty(),
                "the reload frame shows its message without a pause and runs no list");
  mark = host.records.size();
  runFrames(2);
  checks.expectEqual(describe(listCallsSince(mark)),
                     describe({{clearPedTasks, {ped}, true}, {clearPedTasks, {ped}, true}}),
                     "the next frames run the new loop list");
  {
    const auto log = readBytes(logName);
    checks.expect(log.find("(the file was saved (reloadonsave)), ") != std::string::npos &&
                      log.find(" seconds after the game started") != std::string::npos &&
                      log.find("lines set aside: 0\n") != std::string::npos &&
                      log.find("SET_TIME_SCALE") == std::string::npos,
                  "the reload rewrites the log: the new load, nothing set aside");
  }

  // A folder named Corvantide.log: the log cannot be written, and nothing else changes. The
  // plugin keeps the log open between loads for the lines of faults, shared for reading, writing
  // and deleting: the player may move it away (or delete it, which frees the name once the plugin
  // lets go of it, at its next load, where Windows does not free it at once).
  checks.expect(MoveFileExA(logName, "Corvantide.log.old", MOVEFILE_REPLACE_EXISTING) != 0,
                "the log kept open can be moved away");
  checks.expect(CreateDirectoryA(logName, nullptr) != 0, "a folder takes the log's name");
  const char* withoutKey =
      "[Settings]\r\nmodactivatekey=K\r\n\r\n[HASH_LOOP]\r\nINVALIDATE_IDLE_CAM()\r\n\r\n"
      "[NATIVES]\r\n INVALIDATE_IDLE_CAM()=0xF4F2C0D4EE209E20\r\n";
  writeConfiguration(withoutKey);
  savedAt = host.now;
  mark = runFramesUntilSubtitle("Corvantide.ini reloaded", 2000);
  checks.expect(mark != 0, "with the log's place taken by a folder, the save is still reloaded",
                std::to_string(host.now - savedAt) + " ms");
  mark = host.records.size();
  runFrames(2);
  checks.expectEqual(describe(listCallsSince(mark)),
                     describe({{invalidateIdleCam, {}, true}, {invalidateIdleCam, {}, true}}),
                     "and its loop list runs");
  const DWORD attributes = GetFileAttributesA(logName);
  checks.expect(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY),
                "the folder is left as it was");
  checks.expect(readBytes(configName) == withoutKey, "Corvantide.ini keeps its bytes");
  RemoveDirectoryA(logName);
  DeleteFileA("Corvantide.log.old");

  // That file has no reloadonsave: a later edit waits for the next switch-on.
  writeConfiguration(
      "[Settings]\r\nmodactivatekey=K\r\n\r\n[HASH_LOOP]\r\nCLEAR_PED_TASKS(ped)\r\n\r\n"
      "[NATIVES]\r\n CLEAR_PED_TASKS(Ped ped)=0xE1EF3C1216AFF2CD\r\n");
  mark = host.records.size();
  runFrames(60);  // 3 s
  checks.expect(subtitlesSince(mark).empty() && !fileExists(logName) &&
                    onlyCallsSince(mark, invalidateIdleCam, 60),
                "without reloadonsave an edit is not reloaded: the loaded loop list runs on");
  mark = pressKeyForOneFrame(keyK);
  checks.expectEqual(subtitleTexts(subtitlesSince(mark)), std::vector<std::string>{"Mod Disabled"},
                     "K switches off");
  runFramesUntilResumed(100);
  runFrames(2);
}

int runWithLoader(const char* loaderPath, const char* pluginPath, bool trace, bool verbose) {
  Checks checks(verbose);
  DeleteFileA(configName);
  DeleteFileA("Corvantide.ini.tmp");
  host.hostFiber = ConvertThreadToFiber(nullptr);
  if (!checks.expect(host.hostFiber != nullptr, "the host thread becomes a fiber"))
    return checks.finish();

  // Load: the stand-in loader first, then the plugin, as the loader's ASI loading does.
  HMODULE loader = LoadLibraryA(loaderPath);
  if (!checks.expect(loader != nullptr, "the stand-in loader loads", loaderPath))
    return checks.finish();
  const auto connect = reinterpret_cast<ConnectFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(loader, connectExport)));
  if (!checks.expect(connect != nullptr, "the stand-in loader can be connected"))
    return checks.finish();
  connect(&handlers);

  HMODULE plugin = LoadLibraryA(pluginPath);
  if (!checks.expect(plugin != nullptr, "Corvantide.asi loads", pluginPath)) return checks.finish();
  {
    const auto* image = reinterpret_cast<const BYTE*>(plugin);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(image + dos->e_lfanew);
    host.pluginStart = reinterpret_cast<std::uintptr_t>(image);
    host.pluginEnd = host.pluginStart + nt->OptionalHeader.SizeOfImage;
  }
  checks.expect(host.records.size() == 1 && host.records[0].op == Op::scriptRegister &&
                    host.records[0].value == reinterpret_cast<std::uintptr_t>(plugin),
                "loading registers one script, with the plugin's own module handle");
  HMODULE owner = nullptr;
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(host.scriptMain), &owner);
  checks.expect(host.scriptMain != nullptr && owner == plugin,
                "the registered script function lies in the plugin");

  // What the plugin imports: Win32 only, nothing of the loader and no C++ runtime DLL.
  std::set<std::string> modules;
  std::set<std::string> functions;
  for (const auto& import : importsOf(plugin)) {
    std::string module = import.module;
    std::transform(module.begin(), module.end(), module.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    modules.insert(module);
    functions.insert(module + "!" + import.function);
  }
  const std::set<std::string> allowed{"kernel32.dll", "user32.dll", "msvcrt.dll"};
  std::string extra;
  for (const auto& module : modules)
    if (!allowed.count(module)) extra += module + " ";
  checks.expect(extra.empty(), "the plugin imports only KERNEL32, USER32 and msvcrt", extra);
  for (const char* needed : {"kernel32.dll!GetTickCount", "kernel32.dll!GetFileAttributesA",
                             "user32.dll!GetAsyncKeyState", "user32.dll!VkKeyScanA"})
    checks.expect(functions.count(needed) == 1, std::string("the plugin imports ") + needed);
  checks.expect(redirectImport(plugin, "KERNEL32.dll", "GetTickCount",
                               reinterpret_cast<const void*>(&virtualGetTickCount)) > 0 &&
                    redirectImport(plugin, "USER32.dll", "GetAsyncKeyState",
                                   reinterpret_cast<const void*>(&virtualGetAsyncKeyState)) > 0,
                "the host takes over the plugin's clock and key reads");

  host.scriptFiber = CreateFiber(0, scriptFiberMain, nullptr);
  if (!checks.expect(host.scriptFiber != nullptr, "the script fiber is made"))
    return checks.finish();
  host.now = 100000;
  host.wakeAt = host.now;

  // First resume: the whole first load, the default file written, then the first yield.
  auto mark = host.records.size();
  runFrame();
  checks.expectEqual(waitsSince(mark), std::vector<UINT64>{0},
                     "the first resume loads and then yields once");
  checks.expect(callsSince(mark).empty(), "nothing is called before the first yield");
  const std::string written = readBytes(configName);
  checks.expectEqual(written.size(), defaultFileSize, "the default file's size in bytes");
  checks.expectEqual(sha256Hex(written), std::string(defaultFileSha256),
                     "the default file's SHA-256");
  const auto lineEnds = static_cast<std::size_t>(std::count(written.begin(), written.end(), '\n'));
  std::size_t crlf = 0;
  for (std::size_t i = 1; i < written.size(); ++i)
    crlf += written[i] == '\n' && written[i - 1] == '\r';
  checks.expect(lineEnds == defaultFileLines && crlf == lineEnds,
                "the default file has 6,860 lines, each ended by CR LF",
                std::to_string(lineEnds) + " LF, " + std::to_string(crlf) + " CR LF");
  checks.expect(!fileExists("Corvantide.ini.tmp"), "no temporary file is left beside it");

  // Off: each frame polls A, B, X, Y and reads the on/off key once; nothing else.
  mark = host.records.size();
  runFrames(3);
  checks.expectEqual(
      pollsSince(mark),
      std::vector<UINT64>{padA, padB, padX, padY, padA, padB, padX, padY, padA, padB, padX, padY},
      "off frames poll A, B, X, Y");
  checks.expectEqual(keyReadsSince(mark), std::vector<UINT64>{keyF5, keyF5, keyF5},
                     "off frames read F5 once each");
  checks.expect(listCallsSince(mark).empty() && subtitlesSince(mark).empty(),
                "off frames run no list and show nothing");
  checks.expectEqual(waitsSince(mark), std::vector<UINT64>{0, 0, 0}, "one yield per frame");

  // F5: reload, "Mod Enabled", a 1000 ms pause.
  mark = pressKeyForOneFrame(keyF5);
  int malformed = 0;
  checks.expectEqual(subtitleTexts(subtitlesSince(mark, &malformed)),
                     std::vector<std::string>{"Mod Enabled"},
                     "F5 switches on with \"Mod Enabled\"");
  checks.expect(malformed == 0,
                "the subtitle is BEGIN_TEXT_COMMAND_PRINT(\"STRING\"), "
                "ADD_TEXT_COMPONENT_SUBSTRING_PLAYER_NAME(text), "
                "END_TEXT_COMMAND_PRINT(1000, 1)");
  checks.expectEqual(waitsSince(mark), std::vector<UINT64>{1000}, "then the script waits 1000 ms");
  checks.expect(listCallsSince(mark).empty(), "the switch-on frame runs no list");
  const DWORD pauseStart = host.now;
  mark = host.records.size();
  runFramesUntilResumed(100);
  checks.expect(host.now - pauseStart >= 1000 && host.now - pauseStart < 1000 + host.frameMs,
                "the script is resumed once 1000 ms have passed",
                std::to_string(host.now - pauseStart) + " ms");
  checks.expectEqual(waitsSince(mark), std::vector<UINT64>{0},
                     "after the pause the switch-on frame ends");
  checks.expect(readBytes(configName) == written, "the reload leaves the existing file as it is");

  // A loop-list frame.
  mark = host.records.size();
  runFrame();
  checks.expectEqual(describe(listCallsSince(mark)), describe(defaultLoop),
                     "a loop-list frame runs [HASH_LOOP] of the default file");
  checks.expect(contextBeforeEveryListCall(mark),
                "each call is preceded by PLAYER_ID, PLAYER_PED_ID, GET_VEHICLE_PED_IS_IN(ped, 0)");
  checks.expectEqual(keyReadsSince(mark), std::vector<UINT64>{keyF5, keyF5},
                     "an on frame reads the key twice");

  // B to level 1: a text argument.
  auto hold = holdPad(padB, 1500);
  checkLevelMessages(checks, hold, 'B', 1, "B held 1.5 s");
  mark = hold.releaseMark;
  {
    auto released = listCallsSince(mark);
    // The text goes as an address, which differs from run to run; its text is checked below.
    if (!released.empty() && released[0].hash == setRadioToStationName &&
        released[0].args.size() == 1 && released[0].args[0] != 0)
      released[0].args[0] = 1;
    checks.expectEqual(describe(released),
                       describe(concat({{setRadioToStationName, {1}, true}}, defaultLoop)),
                       "releasing B at level 1 runs [HASH_ONCE_B1], then the loop list");
  }
  {
    const auto calls = callsSince(mark);
    const auto radio = std::find_if(calls.begin(), calls.end(),
                                    [](const Call& c) { return c.hash == setRadioToStationName; });
    checks.expect(radio != calls.end() && radio->invoked &&
                      radio->texts == std::vector<std::string>{"RADIO_01_CLASS_ROCK"},
                  "SET_RADIO_TO_STATION_NAME gets the text RADIO_01_CLASS_ROCK");
  }

  // B to level 2: a float argument, 100 as 0x42C80000.
  hold = holdPad(padB, 2500);
  checkLevelMessages(checks, hold, 'B', 2, "B held 2.5 s");
  checks.expectEqual(
      describe(listCallsSince(hold.releaseMark)),
      describe(concat({{taskVehicleDriveWander, {ped, vehicle, 0x42C80000, 524800}, true},
                       {advanceClockTimeTo, {12, 0, 0}, true}},
                      defaultLoop)),
      "releasing B at level 2 runs TASK_VEHICLE_DRIVE_WANDER(ped, vehicle, 100.0f, "
      "524800) and ADVANCE_CLOCK_TIME_TO(12, 0, 0)");

  // B to level 3, with the tick count wrapping during the hold.
  setClock(0xFFFFFFFFu - 1200);
  hold = holdPad(padB, 3500);
  checks.expect(hold.pressTime > host.now, "the level-3 hold crosses the wrap of the tick count");
  checkLevelMessages(checks, hold, 'B', 3, "B held 3.5 s");
  {
    // The exact operations of the release: the context, then CLEAR_PED_TASKS(ped).
    std::vector<std::pair<Op, UINT64>> ops;
    for (std::size_t i = hold.releaseMark; i < host.records.size(); ++i) {
      const auto& r = host.records[i];
      if (r.op == Op::nativeInit || r.op == Op::nativePush64 || r.op == Op::nativeCall)
        ops.emplace_back(r.op, r.value);
    }
    const std::vector<std::pair<Op, UINT64>> clear{{Op::nativeInit, playerId},
                                                   {Op::nativeCall, playerId},
                                                   {Op::nativeInit, playerPedId},
                                                   {Op::nativeCall, playerPedId},
                                                   {Op::nativeInit, getVehiclePedIsIn},
                                                   {Op::nativePush64, ped},
                                                   {Op::nativePush64, 0},
                                                   {Op::nativeCall, getVehiclePedIsIn},
                                                   {Op::nativeInit, clearPedTasks},
                                                   {Op::nativePush64, ped},
                                                   {Op::nativeCall, clearPedTasks}};
    const std::size_t polls = 4 * 4;  // each poll: init, push 0, push control, call
    checks.expect(ops.size() >= polls + clear.size() &&
                      std::equal(clear.begin(), clear.end(), ops.begin() + polls),
                  "releasing B at level 3 makes the eleven operations of CLEAR_PED_TASKS(ped)");
  }
  mark = host.records.size();
  runFrames(2);
  checks.expectEqual(describe(listCallsSince(mark)), describe(concat(defaultLoop, defaultLoop)),
                     "after the release only the loop list runs");

  // F5 again: "Mod Disabled"; the loop list runs once more after the pause.
  mark = pressKeyForOneFrame(keyF5);
  checks.expectEqual(subtitleTexts(subtitlesSince(mark)), std::vector<std::string>{"Mod Disabled"},
                     "F5 switches off with \"Mod Disabled\"");
  runFramesUntilResumed(100);
  checks.expectEqual(describe(listCallsSince(mark)), describe(defaultLoop),
                     "the loop list runs once more after \"Mod Disabled\"");
  mark = host.records.size();
  runFrames(3);
  checks.expect(listCallsSince(mark).empty(), "switched off, no list runs");

  // The player edits the file while the plugin is off; switching on reads it.
  {
    std::ofstream out(configName, std::ios::binary | std::ios::trunc);
    out << editedConfiguration;
  }
  mark = pressKeyForOneFrame(keyF5);
  checks.expectEqual(subtitleTexts(subtitlesSince(mark)), std::vector<std::string>{"Mod Enabled"},
                     "F5 switches on again");
  runFramesUntilResumed(100);
  mark = host.records.size();
  runFrame();
  const std::vector<ListCall> editedLoop{{setTimeScale, {0x000116C2}, true},
                                         {setTimeScale, {}, false}};
  checks.expectEqual(describe(listCallsSince(mark)), describe(editedLoop),
                     "1e-40 is passed as the subnormal 0x000116C2; 1e39 stops the list: that call "
                     "is begun, not invoked, and INVALIDATE_IDLE_CAM is not run");
  checks.expectEqual(keyReadsSince(mark), std::vector<UINT64>{keyK, keyK},
                     "the reloaded key K is read as virtual key 0x4B (VkKeyScanA)");
  mark = host.records.size();
  runFrames(2);
  checks.expectEqual(describe(listCallsSince(mark)), describe(concat(editedLoop, editedLoop)),
                     "the failed conversion does not stop the script: later frames run on");

  hold = holdPad(padB, 1200);
  checks.expectEqual(describe(listCallsSince(hold.releaseMark)),
                     describe(concat({{advanceClockTimeTo, {}, false}}, editedLoop)),
                     "B1's bad integer: ADVANCE_CLOCK_TIME_TO begun, not invoked; CLEAR_PED_TASKS "
                     "not run");
  mark = host.records.size();
  runFrames(2);
  checks.expectEqual(describe(listCallsSince(mark)), describe(concat(editedLoop, editedLoop)),
                     "the failed once-list does not run again");

  // K is now the key; F5 no longer is.
  mark = pressKeyForOneFrame(keyF5);
  checks.expect(subtitlesSince(mark).empty(), "F5 no longer switches");
  mark = pressKeyForOneFrame(keyK);
  checks.expectEqual(subtitleTexts(subtitlesSince(mark)), std::vector<std::string>{"Mod Disabled"},
                     "K switches off");
  runFramesUntilResumed(100);
  runFrames(2);

  // Out-arguments: "&vehicle" pushes the address of a cell in the plugin's image that holds the
  // vehicle handle of the call's context when the native runs.
  {
    {
      std::ofstream out(configName, std::ios::binary | std::ios::trunc);
      out << "[Settings]\r\nmodactivatekey=K\r\n\r\n[HASH_ONCE_B1]\r\nDELETE_VEHICLE(&vehicle)\r\n"
             "\r\n[NATIVES]\r\n DELETE_VEHICLE(Vehicle* vehicle)=0xEA386986E786A54F\r\n";
    }
    pressKeyForOneFrame(keyK);
    runFramesUntilResumed(100);
    hold = holdPad(padB, 1200);
    const auto calls = callsSince(hold.releaseMark);
    const auto deleted = std::find_if(calls.begin(), calls.end(),
                                      [](const Call& c) { return c.hash == deleteVehicle; });
    std::uint32_t held = 0;
    const bool read =
        deleted != calls.end() && deleted->cells.size() == 1 && deleted->cells[0].size() == 8;
    if (read) std::memcpy(&held, deleted->cells[0].data(), sizeof held);
    checks.expect(deleted != calls.end() && deleted->invoked && read && held == vehicle,
                  "DELETE_VEHICLE(&vehicle) pushes the address of a cell holding the vehicle "
                  "handle of the context");
    mark = pressKeyForOneFrame(keyK);
    checks.expectEqual(subtitleTexts(subtitlesSince(mark)),
                       std::vector<std::string>{"Mod Disabled"}, "K switches off again");
    runFramesUntilResumed(100);
    runFrames(2);
  }

  checkLoadLogAndReloadOnSave(checks);

  // Unload: the plugin unregisters its script, and nothing else happens.
  mark = host.records.size();
  checks.expect(FreeLibrary(plugin) != 0, "Corvantide.asi unloads");
  checks.expect(host.records.size() == mark + 1 && host.records[mark].op == Op::scriptUnregister &&
                    host.records[mark].value == reinterpret_cast<std::uintptr_t>(plugin),
                "unloading unregisters the script with the plugin's module handle");
  checks.expect(!host.registered && GetModuleHandleA("Corvantide.asi") == nullptr,
                "the plugin is gone");
  runFrames(3);
  checks.expect(host.records.size() == mark + 1, "after unloading the script is not resumed");
  checks.expect(!host.scriptReturned, "the script never returned by itself");
  checks.expect(host.protocolErrors == 0,
                "every native call was one whole sequence: init, pushes, call");
  DeleteFiber(host.scriptFiber);
  FreeLibrary(loader);

  if (trace) printTrace();
  std::printf("%zu operations recorded over %llu frames\n", host.records.size(),
              static_cast<unsigned long long>(host.frame));
  return checks.finish();
}

// The plugin loaded by a process without the loader: it must load, stay inert and unload.
int runWithoutLoader(const char* pluginPath, bool verbose) {
  Checks checks(verbose);
  DeleteFileA(configName);
  checks.expect(GetModuleHandleA("ScriptHookV.dll") == nullptr, "no loader in this process");
  HMODULE plugin = LoadLibraryA(pluginPath);
  checks.expect(plugin != nullptr, "Corvantide.asi loads without the loader");
  checks.expect(!fileExists(configName), "and does nothing: no file is written");
  checks.expect(plugin == nullptr || FreeLibrary(plugin) != 0, "and unloads");
  return checks.finish();
}

}  // namespace
}  // namespace corvantide::test

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const auto flag = [&](const char* name) {
    const auto found = std::find(args.begin(), args.end(), name);
    if (found == args.end()) return false;
    args.erase(found);
    return true;
  };
  const bool trace = flag("--trace");
  const bool verbose = flag("--verbose");
  if (flag("--no-loader") && args.size() == 1)
    return corvantide::test::runWithoutLoader(args[0].c_str(), verbose);
  if (args.size() != 2) {
    std::fprintf(stderr,
                 "usage: corvantide-wine-host LOADER_DLL PLUGIN_ASI [--trace] [--verbose]\n"
                 "       corvantide-wine-host --no-loader PLUGIN_ASI [--verbose]\n");
    return 2;
  }
  return corvantide::test::runWithLoader(args[0].c_str(), args[1].c_str(), trace, verbose);
}
