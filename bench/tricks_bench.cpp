// The load's speed tricks, each on its own part: the plugin's way against the plain way of doing
// the same (written here as the plugin would have it without the trick), on the same data,
// interleaved in one run (the budget of 0.95 marks the rows that decide: the plugin's combination
// against it without that one trick). A trick stays only where it gains at least 5 % at -O2 (an
// eight-digit reading of hash texts by table look-ups did not, and went; the two-word reading
// that replaced it is measured here). Also the catalogue tables against the
// standard containers on the same catalogue read.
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
  std::vector<std::string_view> paramTexts;
  std::vector<std::string_view> hashTexts;
};

const Entries& defaultEntries() {
  static const Entries entries = [] {
    Entries e;
    forEachLine(defaultConfigurationText, [&](std::string_view line) {
      const auto entry = parseCatalogueLine(line);
      if (entry.kind != CatalogueLineKind::entry) return;
      e.paramTexts.push_back(entry.paramText);
      e.hashTexts.push_back(entry.hashText);
    });
    return e;
  }();
  return entries;
}

// --- Keyword match and parameter lists eight bytes at a time ---
// readParamList as the plugin has it, rebuilt here with each of its two tricks switchable: the
// keyword match (a perfect hash of the packed word, or a chain of comparisons) and the scan (eight
// bytes at a time where it can, or byte by byte throughout). All variants are compiled here, so
// they differ in nothing else; the plugin's own function is timed beside them as a check.

constexpr std::uint64_t packWord(std::string_view word) {
  std::uint64_t key = static_cast<std::uint64_t>(word.size()) << 56;
  for (std::size_t i = 0; i < word.size(); ++i)
    key |= static_cast<std::uint64_t>(static_cast<unsigned char>(word[i])) << (8 * i);
  return key;
}

constexpr std::pair<std::string_view, ParamType> keywordList[] = {
    {"int", ParamType::INT},     {"entity", ParamType::ENTITY}, {"bool", ParamType::BOOL},
    {"float", ParamType::FLOAT}, {"const", ParamType::CHAR},    {"hash", ParamType::HASH},
    {"ped", ParamType::PED},     {"player", ParamType::PLAYER}, {"vehicle", ParamType::VEHICLE},
};

constexpr std::uint64_t keywordMultiplier = 0x8A6A4F03E0569B85ULL;
constexpr std::size_t keywordSlot(std::uint64_t key) {
  return static_cast<std::size_t>((key * keywordMultiplier) >> 60);
}
struct KeywordSlot {
  std::uint64_t key = 0;
  ParamType type = ParamType::INT;
};
constexpr auto keywordSlots = [] {
  struct Table {
    KeywordSlot slots[16];
  } table{};
  for (const auto& [word, type] : keywordList)
    table.slots[keywordSlot(packWord(word))] = {packWord(word), type};
  return table;
}();

struct PerfectHash {
  static ParamType classify(std::uint64_t key) {
    const auto& slot = keywordSlots.slots[keywordSlot(key)];
    return slot.key == key ? slot.type : ParamType::INT;
  }
};

struct Comparisons {
  static ParamType classify(std::uint64_t key) {
    switch (key) {
      case packWord("int"): return ParamType::INT;
      case packWord("entity"): return ParamType::ENTITY;
      case packWord("bool"): return ParamType::BOOL;
      case packWord("float"): return ParamType::FLOAT;
      case packWord("const"): return ParamType::CHAR;
      case packWord("hash"): return ParamType::HASH;
      case packWord("ped"): return ParamType::PED;
      case packWord("player"): return ParamType::PLAYER;
      case packWord("vehicle"): return ParamType::VEHICLE;
      default: return ParamType::INT;
    }
  }
};

void skipToCommaByteByByte(const char*& p, const char* end) {
  while (p != end && *p != ',') ++p;
}

void skipToCommaByWord(const char*& p, const char* end) {
  for (; end - p >= 8; p += 8) {
    if (const auto commas = bytesEqualMask(loadWord(p), ',')) {
      p += firstMarkedByte(commas);
      return;
    }
  }
  skipToCommaByteByByte(p, end);
}

template <class Match, bool byWord>
ParamType pieceKindByteByByte(const char*& p, const char* end) {
  std::uint64_t key = 0;
  std::size_t length = 0;
  std::size_t untilLastNonTab = 0;
  for (; p != end && *p != ' ' && *p != ','; ++p) {
    if (length < 7)
      key |= static_cast<std::uint64_t>(static_cast<unsigned char>(asciiLower(*p))) << (8 * length);
    ++length;
    if (*p != '\t') untilLastNonTab = length;
  }
  while (p != end && (*p == ' ' || *p == '\t')) ++p;
  if (p == end || *p == ',') {
    length = untilLastNonTab;
    if (length < 8) key &= (std::uint64_t{1} << (8 * length)) - 1;
  } else if (byWord) {
    skipToCommaByWord(p, end);
  } else {
    skipToCommaByteByByte(p, end);
  }
  return length > 7 ? ParamType::INT
                    : Match::classify(key | static_cast<std::uint64_t>(length) << 56);
}

template <class Match>
bool pieceKindByWord(const char*& p, const char* end, ParamType& kind) {
  if (end - p < 8) return false;
  const auto word = loadWord(p);
  const auto stops = bytesEqualMask(word, ' ') | bytesEqualMask(word, ',');
  const auto tabs = bytesEqualMask(word, '\t');
  if (stops == 0) {
    if (tabs != 0) return false;
    kind = ParamType::INT;
    p += 8;
  } else {
    const auto length = firstMarkedByte(stops);
    const auto wordBytes = (std::uint64_t{1} << (8 * length)) - 1;
    if ((tabs & wordBytes) != 0) return false;
    kind = Match::classify((asciiLowerWord(word) & wordBytes) | static_cast<std::uint64_t>(length)
                                                                    << 56);
    p += length;
  }
  skipToCommaByWord(p, end);
  return true;
}

template <class Match, bool byWord>
[[gnu::noinline]] void paramListVariant(std::string_view paramText,
                                        std::vector<ParamType>& params) {
  const char* p = paramText.data();
  const char* const end = p + paramText.size();
  while (p != end) {
    while (p != end && (*p == ' ' || *p == '\t')) ++p;
    if (p == end) break;
    if (*p != ',') {
      ParamType kind;
      if (!byWord || !pieceKindByWord<Match>(p, end, kind))
        kind = pieceKindByteByByte<Match, byWord>(p, end);
      params.push_back(kind);
      if (p == end) break;
    }
    ++p;
  }
}

template <void (*read)(std::string_view, std::vector<ParamType>&)>
void paramLists(benchmark::State& state) {
  const auto& texts = defaultEntries().paramTexts;
  std::vector<ParamType> params;
  std::vector<ParamType> check;
  for (const auto text : texts) {  // untimed: the variant reads as the plugin does
    params.clear();
    check.clear();
    read(text, params);
    readParamList(text, check);
    if (params != check) state.SkipWithError("the variant reads a list otherwise");
  }
  for (auto _ : state) {
    std::size_t count = 0;
    for (const auto text : texts) {
      params.clear();
      read(text, params);
      count += params.size();
    }
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(paramLists<readParamList>)->Name("tricks/paramList/plugin");
BENCHMARK(paramLists<paramListVariant<PerfectHash, true>>)
    ->Name("tricks/paramList/wordPerfectHash");
BENCHMARK(paramLists<paramListVariant<PerfectHash, false>>)
    ->Name("tricks/paramList/bytePerfectHash");
BENCHMARK(paramLists<paramListVariant<Comparisons, true>>)
    ->Name("tricks/paramList/wordComparisons");
BENCHMARK(paramLists<paramListVariant<Comparisons, false>>)
    ->Name("tricks/paramList/byteComparisons");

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
          {"keyword match: perfect hash / comparisons (word scan)",
           "tricks/paramList/wordPerfectHash", "tricks/paramList/wordComparisons", 0.95},
          {"keyword match: perfect hash / comparisons (byte scan)",
           "tricks/paramList/bytePerfectHash", "tricks/paramList/byteComparisons", 0},
          {"scan: word at a time / byte by byte (perfect hash)", "tricks/paramList/wordPerfectHash",
           "tricks/paramList/bytePerfectHash", 0.95},
          {"scan: word at a time / byte by byte (comparisons)", "tricks/paramList/wordComparisons",
           "tricks/paramList/byteComparisons", 0},
          {"check: the plugin's readParamList / its rebuilt copy", "tricks/paramList/plugin",
           "tricks/paramList/wordPerfectHash"},
          {"hash texts: sixteen digits at once / digit by digit", "tricks/hashText/plugin",
           "tricks/hashText/digitByDigit", 0.95},
          {"1,000,000 entries: prefetch pipeline / in order",
           "tricks/bigCatalogue/prefetchPipeline", "tricks/bigCatalogue/inOrder", 0.95},
          {"default catalogue: flat tables / std::unordered_map + std::map",
           "tables/catalogue/flatTables", "tables/catalogue/standardContainers"},
      });
}
