#include "runtime/script.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "config/out_of_memory.h"
#include "config/settings.h"
#include "exec/executor.h"
#include "host/host.h"
#include "runtime/buttons.h"
#include "runtime/faults.h"
#include "runtime/load_log.h"
#include "runtime/load_record.h"
#include "runtime/loader.h"
#include "runtime/messages.h"
#include "runtime/plugin_state.h"

namespace corvantide {

namespace {

bool activateKeyDown() { return host::asyncKeyState(settings.modActivateKey) < 0; }

// The subtitle of the last load's notice, made at the load so the frame that shows it makes
// nothing.
std::string& notice() {
  static std::string text;
  return text;
}

// After a load: whether its notice is due (shownotices on and lines set aside), made ready.
bool noticeDue() {
  const auto count = loadRecord.linesNotUsed();
  if (!settings.showNotices || count == 0) return false;
  return unlessMemoryRunsOut(
      [&] {
        notice() = noticeText(count);
        return true;
      },
      [] { return false; });  // no memory for the words: no notice
}

// reloadonsave: about once a second, the file's stamp; a stamp that differs from the loaded one
// and stays the same for one more check is a finished save, reloaded as switching on does. Out of
// line, as is the notice: what they need on the stack would otherwise be set up by every frame.
[[gnu::noinline]] void reloadIfSaved(ScriptState& state) {
  const auto now = host::tickCount();
  if (state.stampAsked && now - state.stampAskedAt < stampCheckMs) return;
  state.stampAsked = true;
  state.stampAskedAt = now;
  const auto stamp = host::fileStamp(host::configPath.c_str());
  // No stamp (the file gone, perhaps mid-save) is never reloaded: that would write the default
  // file over a save in progress.
  if (!stamp || stamp == loadedStamp) {
    state.changedStamp.reset();
    return;
  }
  if (state.changedStamp != stamp) {
    state.changedStamp = stamp;  // still being written, perhaps: wait for one more check
    return;
  }
  state.changedStamp.reset();
  loadConfiguration(LoadReason::reloadOnSave);
  // Nothing was read (another program holds the file, no access, a folder in its place): never
  // called a reload. The load kept the stamp, so the file is tried again once it changes.
  if (loadRecord.read != FileRead::read)
    showNotice(unreadNoticeText(), noticeMs);
  else if (noticeDue())
    showNotice("Corvantide.ini reloaded - " + notice(), noticeMs);
  else
    showNotice("Corvantide.ini reloaded", 1000);
}

// Switched on with no notice waiting, the usual frame: the two flags are adjacent bytes, tested
// as one word.
bool onWithoutNotice(const ScriptState& state) {
  static_assert(offsetof(ScriptState, noticePending) == offsetof(ScriptState, enabled) + 1);
  constexpr unsigned char usual[2] = {1, 0};
  std::uint16_t flags = 0;
  std::memcpy(&flags,
              reinterpret_cast<const unsigned char*>(&state) + offsetof(ScriptState, enabled),
              sizeof flags);
  return flags == std::bit_cast<std::uint16_t>(usual);
}

// Switched off: the on/off key's press switches the plugin on (a load first); the loop list
// first runs next frame.
[[gnu::noinline]] void switchOnIfPressed(ScriptState& state) {
  const bool down = activateKeyDown();
  if (down && !state.keyWasDown) {
    loadConfiguration(LoadReason::switchOn);
    showModEnabled();
    state.enabled = true;
    state.keyWasDown = true;
    state.noticePending = noticeDue();
    state.stampAsked = false;
    state.changedStamp.reset();
    return;
  }
  state.keyWasDown = down;
}

// The notice of the last load, once. Out of line, as is switching on: what they need on the
// stack would otherwise be set up by every frame.
[[gnu::noinline]] void showPendingNotice(ScriptState& state) {
  state.noticePending = false;
  showNotice(notice(), noticeMs);
}

// The loop list's run, its outcome kept. A conversion error ends this run of the list; the next
// frame runs it afresh. Out of line, so that a frame that pauses the list (A held) sets up
// nothing on the stack for its outcome.
[[gnu::noinline]] void runLoopListAndKeep() { recordOutcome(loopListId, runLoopList()); }

// The switch as scriptMain's last finished frame left it.
bool switchedOn = false;

}  // namespace

ScriptState startScript() {
  loadConfiguration(LoadReason::first);
  ScriptState state;
  state.enabled = settings.defaultEnabled;
  state.noticePending = state.enabled && noticeDue();
  return state;
}

void runFrame(ScriptState& state) {
  host::scriptWait(0);
  frameWorkEnded = false;  // a fault in the plugin's own natives ends the work of its frame only
  if (!pollButtons()) [[unlikely]]
    return;

  if (!onWithoutNotice(state)) [[unlikely]] {
    if (!state.enabled) {
      switchOnIfPressed(state);
      return;
    }
    showPendingNotice(state);  // no pause: the lists run under it
  }
  if (settings.reloadOnSave) [[unlikely]] {
    const auto loads = loadRecord.number;
    reloadIfSaved(state);
    if (loadRecord.number != loads) return;  // the new lists run from the next frame
  }

  const bool firstRead = activateKeyDown();
  const bool pressed = firstRead && !state.keyWasDown;
  state.keyWasDown = firstRead;  // read again below, from here, rather than kept in a register
  if (pressed) {
    showModDisabled();
    state.enabled = false;  // the rest of this frame still runs
  }
  handleButtons();
  // A held A pauses the loop list (and the second key read); B, Y and X do not. A fault in the
  // plugin's own natives (a message, a list's player context) ends the frame's work.
  if (buttonState(Button::A).held || frameWorkEnded) return;
  const bool secondRead = activateKeyDown();
  if (!state.keyWasDown && secondRead) {
    showModDisabled();
    state.enabled = false;
  }
  runLoopListAndKeep();
}

void scriptMain() {
  // Nothing may escape onto the host's script fiber, the start included: an exception there ends
  // the game. Only exhausted memory can throw (the load itself catches it and loads nothing, so
  // this is the last line); a start that fails begins switched off, a frame that fails is dropped
  // and the next one tried.
  ScriptState state;
  unlessMemoryRunsOut([&] { state = startScript(); }, [] {});
  for (;;) {
    switchedOn = state.enabled;
    unlessMemoryRunsOut([&] { runFrame(state); }, [] {});
  }
}

bool scriptSwitchedOn() { return switchedOn; }

}  // namespace corvantide
