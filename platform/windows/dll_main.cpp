// The DLL entry point: registers the script with the loader on load, unregisters it on unload.
#include "host/host.h"
#include "platform/windows/script_hook.h"
#include "runtime/script.h"

namespace {
bool registered = false;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  using corvantide::win::scriptHook;
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      // Loaded by anything but the loader (or by a loader without these operations): stay inert
      // rather than crash the process that loaded us.
      if (corvantide::win::bindScriptHook()) {
        scriptHook.scriptRegister(module, &corvantide::scriptMain);
        registered = true;
      }
      break;
    case DLL_PROCESS_DETACH:
      // The loader may have gone first (unloaded by its host); then there is nothing to tell it.
      if (registered && corvantide::win::scriptHookStillLoaded())
        scriptHook.scriptUnregister(module);
      registered = false;
      corvantide::host::closeLogForFaults();
      break;
    default: break;
  }
  return TRUE;
}
