#include "runtime/messages.h"

#include "host/fixed_natives.h"
#include "host/host.h"

namespace corvantide {

namespace {
constexpr char textFormat[] = "STRING";

std::uint64_t addressOf(const char* text) { return reinterpret_cast<std::uintptr_t>(text); }
}  // namespace

void showSubtitle(const std::string& text, std::uint32_t ms) {
  host::nativeInit(beginTextCommandPrint.hash);
  host::nativePush64(addressOf(textFormat));
  host::nativeCall();
  host::nativeInit(addTextComponentSubstringPlayerName.hash);
  host::nativePush64(addressOf(text.c_str()));
  host::nativeCall();
  host::nativeInit(endTextCommandPrint.hash);
  host::nativePush64(ms);
  host::nativePush64(1);
  host::nativeCall();
}

void showModEnabled() {
  showSubtitle("Mod Enabled");
  host::scriptWait(1000);
}

void showModDisabled() {
  showSubtitle("Mod Disabled");
  host::scriptWait(1000);
}

}  // namespace corvantide
