#pragma once
// The natives the plugin calls by a fixed hash, whatever the file's catalogue says, and the pad
// controls it polls. Everything else it calls comes from the file.
#include <array>
#include <cstdint>
#include <string_view>

namespace corvantide {

struct FixedNative {
  std::uint64_t hash;
  std::string_view name;
};

// On-screen messages: the format, the text, and how long it stays.
inline constexpr FixedNative beginTextCommandPrint{0xB87A37EEB7FAA67D, "BEGIN_TEXT_COMMAND_PRINT"};
inline constexpr FixedNative addTextComponentSubstringPlayerName{
    0x6C188BE134E074AA, "ADD_TEXT_COMPONENT_SUBSTRING_PLAYER_NAME"};
inline constexpr FixedNative endTextCommandPrint{0x9D77056A530643F6, "END_TEXT_COMMAND_PRINT"};
// The pad poll: pushed 0 and a control id; a non-zero result means pressed.
inline constexpr FixedNative isControlPressed{0xF3A21BCD95725A4A, "IS_CONTROL_PRESSED"};
// The player context fetched before each call a list makes.
inline constexpr FixedNative playerId{0x4F8644AF03D0E0D6, "PLAYER_ID"};
inline constexpr FixedNative playerPedId{0xD80958FC74E988A6, "PLAYER_PED_ID"};
inline constexpr FixedNative getVehiclePedIsIn{0x9A9112A0FE9A4713, "GET_VEHICLE_PED_IS_IN"};

inline constexpr std::array<FixedNative, 7> fixedNatives{beginTextCommandPrint,
                                                         addTextComponentSubstringPlayerName,
                                                         endTextCommandPrint,
                                                         isControlPressed,
                                                         playerId,
                                                         playerPedId,
                                                         getVehiclePedIsIn};

// The name of a fixed native, or the empty text for any other hash.
constexpr std::string_view fixedNativeName(std::uint64_t hash) {
  for (const auto& native : fixedNatives)
    if (native.hash == hash) return native.name;
  return {};
}

// Pad control ids of the buttons B, Y, X and A, in that order (the order of Button).
inline constexpr std::array<std::int32_t, 4> padControlIds{225, 222, 224, 223};

}  // namespace corvantide
