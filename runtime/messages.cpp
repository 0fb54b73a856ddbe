#include "runtime/messages.h"

#include <array>

#include "host/fixed_natives.h"
#include "host/host.h"

namespace corvantide {

namespace {

constexpr char textFormat[] = "STRING";
constexpr char modEnabled[] = "Mod Enabled";
constexpr char modDisabled[] = "Mod Disabled";

// "Hash B Level 10" and its NUL fit in 16 bytes.
using LevelText = std::array<char, 16>;
using LevelTexts = std::array<std::array<LevelText, maxLevel>, allButtons.size()>;

// Every level message, made once: a hold neither builds a text nor asks for memory.
const LevelTexts& levelTexts() {
  static const LevelTexts texts = [] {
    LevelTexts all{};
    for (const auto button : allButtons) {
      for (int level = 1; level <= maxLevel; ++level) {
        auto* out =
            all[static_cast<std::size_t>(button)][static_cast<std::size_t>(level - 1)].data();
        for (const char c : std::string_view("Hash ")) *out++ = c;
        *out++ = buttonLetter(button);
        for (const char c : std::string_view(" Level ")) *out++ = c;
        if (level >= 10) *out++ = static_cast<char>('0' + level / 10);
        *out++ = static_cast<char>('0' + level % 10);
      }
    }
    return all;
  }();
  return texts;
}

std::uint64_t addressOf(const char* text) { return reinterpret_cast<std::uintptr_t>(text); }

void showSubtitle(const char* text) {
  host::nativeInit(beginTextCommandPrint.hash);
  host::nativePush64(addressOf(textFormat));
  host::nativeCall();
  host::nativeInit(addTextComponentSubstringPlayerName.hash);
  host::nativePush64(addressOf(text));
  host::nativeCall();
  host::nativeInit(endTextCommandPrint.hash);
  host::nativePush64(1000);  // shown for 1000 ms
  host::nativePush64(1);
  host::nativeCall();
}

}  // namespace

void showModEnabled() {
  showSubtitle(modEnabled);
  host::scriptWait(1000);
}

void showModDisabled() {
  showSubtitle(modDisabled);
  host::scriptWait(1000);
}

void showLevel(Button button, int level) {
  if (level < 1 || level > maxLevel) return;
  showSubtitle(
      levelTexts()[static_cast<std::size_t>(button)][static_cast<std::size_t>(level - 1)].data());
}

const char* messageTextAt(std::uint64_t address) {
  for (const char* text : {textFormat, modEnabled, modDisabled})
    if (addressOf(text) == address) return text;
  for (const auto& button : levelTexts())
    for (const auto& text : button)
      if (addressOf(text.data()) == address) return text.data();
  return nullptr;
}

}  // namespace corvantide
