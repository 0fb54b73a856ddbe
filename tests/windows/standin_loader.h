#pragma once
// The stand-in script loader: a ScriptHookV.dll of our own that exports the loader's operations
// under the same decorated names and hands each call to the test host. The host connects its
// handlers through the one extra, undecorated export below before it loads the plugin.
#include "platform/windows/win32.h"

namespace corvantide::test {

struct LoaderHandlers {
  void (*scriptRegister)(HMODULE module, void (*scriptMain)());
  void (*scriptUnregister)(HMODULE module);
  void (*scriptWait)(DWORD ms);
  void (*nativeInit)(UINT64 hash);
  void (*nativePush64)(UINT64 value);
  PUINT64 (*nativeCall)();
};

// Name of the export through which the host connects its handlers.
inline constexpr const char* connectExport = "standInConnect";
using ConnectFunction = void (*)(const LoaderHandlers* handlers);

}  // namespace corvantide::test
