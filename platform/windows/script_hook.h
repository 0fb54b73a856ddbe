#pragma once
// The script loader's operations, bound at run time from the ScriptHookV.dll that loaded us.
//
// The loader is built with MSVC and exports its operations under MSVC-decorated C++ names. The
// plugin does not import them at link time: a missing loader must not keep the DLL from loading,
// and no import library of the loader is needed to build it.
#include "platform/windows/win32.h"

namespace corvantide::win {

// Exported names of the loader's operations (x64 MSVC decoration).
inline constexpr const char* loaderModuleName = "ScriptHookV.dll";
inline constexpr const char* scriptRegisterExport = "?scriptRegister@@YAXPEAUHINSTANCE__@@P6AXXZ@Z";
inline constexpr const char* scriptUnregisterExport = "?scriptUnregister@@YAXPEAUHINSTANCE__@@@Z";
inline constexpr const char* scriptWaitExport = "?scriptWait@@YAXK@Z";
inline constexpr const char* nativeInitExport = "?nativeInit@@YAX_K@Z";
inline constexpr const char* nativePush64Export = "?nativePush64@@YAX_K@Z";
inline constexpr const char* nativeCallExport = "?nativeCall@@YAPEA_KXZ";

struct ScriptHook {
  HMODULE module = nullptr;  // the loader's module, null while unbound
  void (*scriptRegister)(HMODULE, void (*)()) = nullptr;
  void (*scriptUnregister)(HMODULE) = nullptr;
  void (*scriptWait)(DWORD) = nullptr;
  void (*nativeInit)(UINT64) = nullptr;
  void (*nativePush64)(UINT64) = nullptr;
  PUINT64 (*nativeCall)() = nullptr;
};

// The bound operations. The host seam calls through them on the script fiber.
extern ScriptHook scriptHook;

// Binds all six operations from the loader already loaded in this process, never loading it.
// Returns false and leaves everything unbound when it is not loaded or lacks any of them.
bool bindScriptHook();

// True while the loader that was bound is still loaded (it may be unloaded before us).
bool scriptHookStillLoaded();

}  // namespace corvantide::win
