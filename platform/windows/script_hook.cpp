#include "platform/windows/script_hook.h"

#include <cstdint>

#include "host/host.h"
#include "platform/windows/native_guard.h"

namespace corvantide::win {

ScriptHook scriptHook;

namespace {

// GetProcAddress gives every export as a FARPROC; the target type is known by its name.
template <class Function>
bool bindExport(HMODULE module, const char* name, Function& function) {
  const FARPROC address = GetProcAddress(module, name);
  // Through the generic function type, which converts to any other without a cast warning.
  function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
  return address != nullptr;
}

}  // namespace

bool bindScriptHook() {
  ScriptHook bound;
  bound.module = GetModuleHandleA(loaderModuleName);
  if (bound.module == nullptr) return false;
  const bool all = bindExport(bound.module, scriptRegisterExport, bound.scriptRegister) &&
                   bindExport(bound.module, scriptUnregisterExport, bound.scriptUnregister) &&
                   bindExport(bound.module, scriptWaitExport, bound.scriptWait) &&
                   bindExport(bound.module, nativeInitExport, bound.nativeInit) &&
                   bindExport(bound.module, nativePush64Export, bound.nativePush64) &&
                   bindExport(bound.module, nativeCallExport, bound.nativeCall);
  if (!all) return false;
  scriptHook = bound;
  return true;
}

bool scriptHookStillLoaded() {
  return scriptHook.module != nullptr && GetModuleHandleA(loaderModuleName) == scriptHook.module;
}

}  // namespace corvantide::win

// The loader half of the host seam. These run only on the script fiber, which exists only once
// the loader was bound and the script registered, so they need no check of their own.
namespace corvantide::host {

void scriptWait(std::uint32_t ms) { win::scriptHook.scriptWait(ms); }
void nativeInit(std::uint64_t hash) { win::scriptHook.nativeInit(hash); }
void nativePush64(std::uint64_t value) { win::scriptHook.nativePush64(value); }
std::uint64_t* nativeCall() { return win::guardedCall(win::scriptHook.nativeCall); }

}  // namespace corvantide::host
