// A stand-in for the script loader's DLL. Its exports carry the loader's MSVC-decorated names
// (given to the linker in standin_loader.def), so the plugin binds to it exactly as it binds to
// the real one. Every call goes to the handlers of the test host.
#include "tests/windows/standin_loader.h"

namespace {
const corvantide::test::LoaderHandlers* handlers = nullptr;
}

extern "C" {

__declspec(dllexport) void standInConnect(const corvantide::test::LoaderHandlers* connected) {
  handlers = connected;
}

// Without a connected host the calls do nothing (and nativeCall gives a zero result), so a
// plugin loaded against an unconnected stand-in cannot crash on it.
void standInScriptRegister(HMODULE module, void (*scriptMain)()) {
  if (handlers) handlers->scriptRegister(module, scriptMain);
}
void standInScriptUnregister(HMODULE module) {
  if (handlers) handlers->scriptUnregister(module);
}
void standInScriptWait(DWORD ms) {
  if (handlers) handlers->scriptWait(ms);
}
void standInNativeInit(UINT64 hash) {
  if (handlers) handlers->nativeInit(hash);
}
void standInNativePush64(UINT64 value) {
  if (handlers) handlers->nativePush64(value);
}
PUINT64 standInNativeCall() {
  static UINT64 zero = 0;
  return handlers ? handlers->nativeCall() : &zero;
}

}  // extern "C"
