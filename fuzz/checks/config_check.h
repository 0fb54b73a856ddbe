#pragma once
// The invariants of loading a configuration file and running its lists, shared by the fuzz
// target and the regression tests that replay its corpus in the normal suite.
#include <optional>
#include <string>
#include <string_view>

namespace corvantide::fuzz {

// Empties the catalogue, the call lists, the settings and the button records, and resets the
// simulated host: the plugin as freshly loaded.
void resetPlugin();

// resetPlugin, and then gives back the memory that the tables keep for the next load and the
// host's files in memory. A fuzz target ends each input with it: libFuzzer runs an input again,
// and then checks for leaks, whenever it ends with more blocks allocated than it freed, and a
// table that kept a larger block than the last input's did that for one input in five.
void releasePlugin();

// Writes `fileBytes` as Corvantide.ini through the simulated host (into the current folder, or
// into its files in memory when the driver switched them on), loads it twice, and runs the loop
// list and all forty once-lists through the simulated host. Returns what broke, or nothing:
// - the two loads of one file give the same settings, catalogue and lists (sizes and contents);
// - the file is not changed by loading it;
// - every listed call's hash is a catalogue name's hash, every name's hash has a signature;
// - the on/off key is one of the codes a key name can give;
// - each list run makes, for every usable call in order, the three player-context queries and
//   nativeInit, one push per parameter and nativeCall; a run that stops at a conversion error
//   ends with that call begun (nativeInit and the pushes before the failing argument) and not
//   invoked, and nothing after it; every pushed slot is the conversion of its argument (text
//   arguments: the address of a copy of the text) and nothing else reaches the host;
// - the load equals the plain line-by-line reading of the same bytes (checkLoadIsLineByLine);
std::optional<std::string> checkConfigurationInput(std::string_view fileBytes);

// Compares what a load left (settings, names, signatures, the 41 lists) with the plain reading of
// `fileBytes`: the walk of the file (walkConfigFile: every line in file order through the
// per-line rule functions), with forEachParamDeclaration/paramTypeOf and forEachArgument, into
// standard maps. The whole-file readers take shortcuts for speed (eight
// bytes at a time, jumps to the next header, prefetching); this is what they must still equal.
// `defaultEnabledBefore` is the setting's value before the load.
std::optional<std::string> checkLoadIsLineByLine(std::string_view fileBytes,
                                                 bool defaultEnabledBefore);

}  // namespace corvantide::fuzz
