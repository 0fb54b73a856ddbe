#include "runtime/messages.h"

#include "runtime/host.h"

namespace corvantide {

namespace {
constexpr std::uint64_t hashBeginTextCommandPrint = 0xB87A37EEB7FAA67D;
constexpr std::uint64_t hashAddTextComponentSubstringPlayerName = 0x6C188BE134E074AA;
constexpr std::uint64_t hashEndTextCommandPrint = 0x9D77056A530643F6;
constexpr char textFormat[] = "STRING";

std::uint64_t addressOf(const char* text) { return reinterpret_cast<std::uintptr_t>(text); }
}  // namespace

void showSubtitle(const std::string& text) {
  host::nativeInit(hashBeginTextCommandPrint);
  host::nativePush64(addressOf(textFormat));
  host::nativeCall();
  host::nativeInit(hashAddTextComponentSubstringPlayerName);
  host::nativePush64(addressOf(text.c_str()));
  host::nativeCall();
  host::nativeInit(hashEndTextCommandPrint);
  host::nativePush64(1000);  // shown for 1000 ms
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
