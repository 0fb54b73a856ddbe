#include "runtime/messages.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "exec/guard.h"
#include "host/fixed_natives.h"
#include "host/host.h"
#include "runtime/faults.h"

namespace corvantide {

namespace {

constexpr char textFormat[] = "STRING";
constexpr char modEnabled[] = "Mod Enabled";
constexpr char modDisabled[] = "Mod Disabled";

// "Hash B Level 10" and its NUL fit in 16 bytes.
using LevelText = std::array<char, 16>;
using LevelTexts = std::array<std::array<LevelText, maxLevel>, allButtons.size()>;
static_assert(sizeof(LevelTexts) == sizeof(LevelText) * maxLevel * allButtons.size(),
              "the level texts follow one another without a gap");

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

// The one text made at a load rather than at start (the notice after a load, "Corvantide.ini
// reloaded"): copied here, at a fixed address, cut to fit, so the frame that shows it asks for no
// memory and a recording host can tell it from a number.
std::array<char, 256> noticeBuffer{};

std::uint64_t addressOf(const char* text) { return reinterpret_cast<std::uintptr_t>(text); }

// False when `native`, the pending call, faulted: what follows a fault in the plugin's own
// natives is done, and the subtitle goes no further.
bool callOwn(const FixedNative& native, std::size_t index) {
  if (guardedOwnCall(index) != nullptr) [[likely]]
    return true;
  afterOwnFault(native);
  return false;
}

void showSubtitle(const char* text, std::uint32_t ms = 1000) {
  host::nativeInit(beginTextCommandPrint.hash);
  host::nativePush64(addressOf(textFormat));
  if (!callOwn(beginTextCommandPrint, fixedIndex(beginTextCommandPrint))) return;
  host::nativeInit(addTextComponentSubstringPlayerName.hash);
  host::nativePush64(addressOf(text));
  if (!callOwn(addTextComponentSubstringPlayerName,
               fixedIndex(addTextComponentSubstringPlayerName)))
    return;
  host::nativeInit(endTextCommandPrint.hash);
  host::nativePush64(ms);
  host::nativePush64(1);
  callOwn(endTextCommandPrint, fixedIndex(endTextCommandPrint));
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

void showNotice(std::string_view text, std::uint32_t ms) {
  const auto size = std::min(text.size(), noticeBuffer.size() - 1);
  std::copy_n(text.begin(), size, noticeBuffer.begin());
  noticeBuffer[size] = '\0';
  showSubtitle(noticeBuffer.data(), ms);
}

const char* messageTextAt(std::uint64_t address) {
  for (const char* text :
       std::initializer_list<const char*>{textFormat, modEnabled, modDisabled, noticeBuffer.data()})
    if (addressOf(text) == address) return text;
  // The level texts lie one after the other, each at a multiple of its size from the first: a
  // host asks at every push, so the answer is worked out, not searched for.
  const char* first = levelTexts().front().front().data();
  const auto offset = address - addressOf(first);
  if (address < addressOf(first) || offset >= sizeof(LevelTexts) || offset % sizeof(LevelText) != 0)
    return nullptr;
  return first + offset;
}

}  // namespace corvantide
