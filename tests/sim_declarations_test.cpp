// corvantide-sim against catalogues that declare the natives the plugin calls by itself (the
// messages, the pad poll, the player context) as the player likes: a pushed number must never be
// read as the address of a text because a catalogue line says "const char*", and a text the
// plugin made must still show as text, whatever the line says.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "host/fixed_natives.h"
#include "tests/support/scratch_dir.h"
#include "tools/sim/scenario.h"
#include "tools/sim/simulator.h"

namespace corvantide::simtool {
namespace {

// Parameter lists, each a list of parameter kinds as a catalogue line writes them.
const std::vector<std::vector<std::string>> declarations = {
    {},
    {"int"},
    {"const char*"},
    {"char*"},
    {"Any*"},
    {"int", "const char*"},
    {"const char*", "const char*"},
    {"const char*", "int", "const char*"},
    {"Vector3*", "const char*"},
    {"const char*", "const char*", "const char*", "const char*"},
    {"float", "BOOL", "Hash"},
    {"Ped", "const char*", "int*"},
};

// The text written for parameter `param` of fixed native `native`: a text for a text, for a
// pointer "&" or a plain number (in turn), else a number that is also the pad control of B.
std::string argumentFor(const std::string& kind, std::size_t native, std::size_t param) {
  if (kind == "const char*") return "w" + std::to_string(native) + std::to_string(param);
  if (kind.ends_with('*')) return (native + param) % 2 == 0 ? "&" : "225";
  return "225";
}

TEST(SimDeclarations, FixedNativesDeclaredAnyWayGiveTheirDryRun) {
  const auto scenario = parseScenario(
      "frames 3\ntap F5\nwait 1000\nframes 3\nhold B 1500\nframes 3\ntap F5\nwait 1000\n");
  ASSERT_FALSE(scenario.error) << *scenario.error;
  // Run r declares fixed native k with declaration (r + k): every native meets every declaration.
  for (std::size_t run = 0; run < declarations.size(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    test::startFresh();
    test::ScratchDir dir;
    std::string calls, catalogue;
    std::vector<std::string> texts;  // the texts the lists pass, as the trace must show them
    for (std::size_t k = 0; k < fixedNatives.size(); ++k) {
      const auto& params = declarations[(run + k) % declarations.size()];
      std::string declared, args;
      for (std::size_t p = 0; p < params.size(); ++p) {
        declared += (p ? ", " : "") + params[p] + " p" + std::to_string(p);
        const auto arg = argumentFor(params[p], k, p);
        args += (p ? ", " : "") + arg;
        if (params[p] == "const char*") texts.push_back("'" + arg + "'");
      }
      catalogue += " " + std::string(fixedNatives[k].name) + "(" + declared + ")=0x";
      char hash[17];
      std::snprintf(hash, sizeof hash, "%016llX",
                    static_cast<unsigned long long>(fixedNatives[k].hash));
      catalogue += std::string(hash) + "\n";
      calls += std::string(fixedNatives[k].name) + "(" + args + ")\n";
    }
    test::writeFile("Corvantide.ini", "[Settings]\nmodactivatekey=F5\n[HASH_LOOP]\n" + calls +
                                          "[HASH_ONCE_B1]\n" + calls + "[PLAYER]\n" + catalogue);
    std::ostringstream out;
    const auto error = runScenario(scenario.commands, Options{}, out);
    ASSERT_FALSE(error) << *error;
    const auto trace = out.str();
    // The plugin's own texts, and the list's texts once per call (loop list, then the B1 list).
    std::size_t at = 0;
    for (const auto* needle : {"7 natives, loop list 7 calls, B1 7", "subtitle 'Mod Enabled'",
                               "subtitle 'Hash B Level 1'", "subtitle 'Mod Disabled'"}) {
      at = trace.find(needle, at);
      ASSERT_NE(at, std::string::npos) << needle << "\n" << trace;
    }
    for (const auto& text : texts) EXPECT_NE(trace.find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace corvantide::simtool
