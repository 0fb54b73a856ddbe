// The load's speed tricks, each on its own part: the plugin's way against the plain way of doing
// the same (written here as the plugin would have it without the trick), on the same data,
// interleaved in one run (the budget of 0.95 marks the rows that decide: the plugin's combination
// against it without that one trick). A trick stays only where it gains at least 5 % at -O2 (an
// eight-digit reading of hash texts by table look-ups did not, and went; the two-word reading
// that replaced it is measured here; the parameter lists' perfect-hash keywords and eight-byte
// scan went when the lists came to be read only for the natives a file calls). Also the catalogue
// tables against the standard containers on the same catalogue read.
#include <benchmark/benchmark.h>

#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "config/default_file.h"
#include "natives/catalogue.h"
#include "natives/text.h"

namespace corvantide::bench {
namespace {

// The catalogue entries of the default file, as the reader sees them.
struct Entries {
  std::vector<std::string_view> hashTexts;
};

const Entries& defaultEntries() {
  static const Entries entries = [] {
    Entries e;
    forEachLine(defaultConfigurationText, [&](std::string_view line) {
      const auto entry = parseCatalogueLine(line);
      if (entry.kind != CatalogueLineKind::entry) return;
      e.hashTexts.push_back(entry.hashText);
    });
    return e;
  }();
  return entries;
}

// --- Hash texts sixteen digits at once ---
// readHashText without its two-word reading: the digit-by-digit loop it falls back to.
HashText hashTextDigitByDigit(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      hexDigitValue(text[i + 2]) >= 0)
    i += 2;
  HashText result;
  const auto digitsStart = i;
  std::uint64_t overflow = 0;
  for (; i < text.size(); ++i) {
    const int digit = hexDigitValue(text[i]);
    if (digit < 0) break;
    overflow |= result.value >> 60;
    result.value = (result.value << 4) | static_cast<unsigned>(digit);
  }
  if (i == digitsStart) return {0, HashTextStatus::noDigits, i};
  if (overflow) return {0, HashTextStatus::outOfRange, i};
  if (negative) result.value = 0 - result.value;
  result.status = HashTextStatus::ok;
  result.end = i;
  return result;
}

template <HashText (*read)(std::string_view)>
void hashTexts(benchmark::State& state) {
  const auto& texts = defaultEntries().hashTexts;
  for (const auto text : texts) {  // untimed: the variant reads as the plugin does
    if (read(text).value != readHashText(text).value)
      state.SkipWithError("the variant reads a hash otherwise");
  }
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (const auto text : texts) sum += read(text).value;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(hashTexts<readHashText>)->Name("tricks/hashText/plugin");
BENCHMARK(hashTexts<hashTextDigitByDigit>)->Name("tricks/hashText/digitByDigit");

// --- Prefetch pipeline for large files ---

std::uint64_t mix(std::uint64_t x) {  // splitmix64: distinct, well-spread hashes
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// A catalogue of a million entries shaped like the default ones, each renamed and given a hash
// of its own (about 70 MB).
const std::string& bigCatalogue() {
  static const std::string text = [] {
    std::vector<std::string_view> lines;
    forEachLine(defaultConfigurationText, [&](std::string_view line) {
      if (parseCatalogueLine(line).kind == CatalogueLineKind::entry) lines.push_back(line);
    });
    std::string out;
    char hash[32];
    for (std::uint64_t i = 0; i < 1'000'000; ++i) {
      const auto line = lines[i % lines.size()];
      const auto open = line.find('(');
      const auto equals = line.find('=');
      std::snprintf(hash, sizeof hash, "0x%016" PRIX64, mix(i));
      out.append(line.substr(0, open)).append("_").append(std::to_string(i));
      out.append(line.substr(open, equals + 1 - open)).append(hash).append("\n");
    }
    return out;
  }();
  return text;
}

void catalogueInOrder(std::string_view fileText) {
  // A copy kept while the tables point into it, as the plugin's reader keeps one.
  static std::string kept;
  kept.assign(fileText);
  names.reserve(names.size() + kept.size() / 64);
  signatures.reserve(signatures.size() + kept.size() / 64);
  forEachLine(kept, [&](std::string_view line) {
    const auto entry = parseCatalogueLine(line);
    if (entry.kind != CatalogueLineKind::entry) return;
    names.insertOrAssign(entry.name, entry.hash.value);
    signatures.insertOrAssign(entry.hash.value, NativeSignature{entry.hash.value, entry.paramText});
  });
}

template <void (*read)(std::string_view)>
void bigCatalogueRead(benchmark::State& state) {
  const auto& text = bigCatalogue();
  read(text);  // untimed: the tables take this size first
  for (auto _ : state) {
    state.PauseTiming();
    clearCatalogue();
    state.ResumeTiming();
    read(text);
  }
  if (names.size() != 1'000'000) state.SkipWithError("the catalogue did not load whole");
}
BENCHMARK(bigCatalogueRead<readNativeCatalogue>)
    ->Name("tricks/bigCatalogue/prefetchPipeline")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(bigCatalogueRead<catalogueInOrder>)
    ->Name("tricks/bigCatalogue/inOrder")
    ->Unit(benchmark::kMillisecond);

// --- The catalogue tables against the standard containers ---

// The same catalogue read as the plugin's on the default file, into std::unordered_map (names)
// and std::map (signatures), cleared before each read as a reload clears the plugin's tables. Both
// keep a copy of the text, as the plugin's reader does.
void catalogueIntoStandardContainers(benchmark::State& state) {
  std::unordered_map<std::string, NativeHash> nameMap;
  std::map<NativeHash, NativeSignature> signatureMap;
  std::string kept;
  for (auto _ : state) {
    nameMap.clear();
    signatureMap.clear();
    kept.assign(defaultConfigurationText);
    forEachLine(kept, [&](std::string_view line) {
      const auto entry = parseCatalogueLine(line);
      if (entry.kind != CatalogueLineKind::entry) return;
      nameMap.insert_or_assign(std::string(entry.name), entry.hash.value);
      signatureMap.insert_or_assign(entry.hash.value,
                                    NativeSignature{entry.hash.value, entry.paramText});
    });
    benchmark::DoNotOptimize(nameMap.size() + signatureMap.size());
  }
}
BENCHMARK(catalogueIntoStandardContainers)
    ->Name("tables/catalogue/standardContainers")
    ->Unit(benchmark::kMicrosecond);

void catalogueIntoFlatTables(benchmark::State& state) {
  for (auto _ : state) {
    clearCatalogue();
    readNativeCatalogue(defaultConfigurationText);
  }
}
BENCHMARK(catalogueIntoFlatTables)
    ->Name("tables/catalogue/flatTables")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvantide::bench

int main(int argc, char** argv) {
  using namespace corvantide;
  bench::ScratchFolder folder("tricks");
  return bench::runAndReport(
      argc, argv,
      {
          {"hash texts: sixteen digits at once / digit by digit", "tricks/hashText/plugin",
           "tricks/hashText/digitByDigit", 0.95},
          {"1,000,000 entries: prefetch pipeline / in order",
           "tricks/bigCatalogue/prefetchPipeline", "tricks/bigCatalogue/inOrder", 0.95},
          {"default catalogue: flat tables / std::unordered_map + std::map",
           "tables/catalogue/flatTables", "tables/catalogue/standardContainers"},
      });
}
