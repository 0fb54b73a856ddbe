// The readers take shortcuts for speed: a hash text as two words of eight digits, one mask scan of
// the file for the catalogue's line ends and marks, a jump to the next section header, short
// decimals without the general float reader. Each is
// checked here against the plain reading its rule describes, on many generated inputs built
// from the pieces that matter to that rule (blanks, tabs, commas, CRs, keywords in any case).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/settings.h"
#include "exec/conversion.h"
#include "fuzz/checks/number_checks.h"
#include "natives/call_sections.h"
#include "natives/catalogue.h"
#include "natives/file_walk.h"
#include "natives/text.h"
#include "tests/support/scratch_dir.h"

namespace corvantide {
namespace {

std::mt19937 random(7);  // fixed: a failure repeats

std::string pick(const std::vector<std::string>& pool) {
  return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(random)];
}

// A text of `count` pieces drawn from `pool`.
std::string compose(const std::vector<std::string>& pool, std::size_t maxCount) {
  std::string text;
  const auto count = std::uniform_int_distribution<std::size_t>(0, maxCount)(random);
  for (std::size_t i = 0; i < count; ++i) text += pick(pool);
  return text;
}

// --- The plain readings ---

NumberRead<float> plainFloat(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  if (first != last && (*first == '+' || *first == '-')) return {0, ReadStatus::invalid};
  float value = 0;
  const bool hex = last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X') &&
                   (hexDigitValue(first[2]) >= 0 ||
                    (first[2] == '.' && last - first > 3 && hexDigitValue(first[3]) >= 0));
  const auto parsed = hex ? std::from_chars(first + 2, last, value, std::chars_format::hex)
                          : std::from_chars(first, last, value, std::chars_format::general);
  if (parsed.ec == std::errc::result_out_of_range) return {0, ReadStatus::outOfRange};
  if (parsed.ec != std::errc{}) return {0, ReadStatus::invalid};
  return {negative ? -value : value, ReadStatus::ok};
}

// What the settings pass and the call-section reader take from `text`, line by line along the
// walk: the last key name, defaultenabled (from `enabledBefore`), the 41 lists in listIndex order.
struct Walked {
  std::string keyName;
  bool defaultEnabled = false;
  std::vector<CallList> lists = std::vector<CallList>(callListCount);
};
Walked walk(std::string_view text, bool enabledBefore) {
  Walked walked;
  walked.defaultEnabled = enabledBefore;
  walkConfigFile(text, names, [&](const WalkedLine& line) {
    if (line.settings.kind == SettingsLineKind::modActivateKey)
      walked.keyName = line.settings.value;
    if (line.settings.kind == SettingsLineKind::defaultEnabled)
      walked.defaultEnabled = settingIsTrue(line.settings.value);
    if (!line.isCall()) return;
    auto& added = walked.lists[listIndex(*line.target)].emplace_back();
    added.hash = line.call.hash;
    added.lineStart = static_cast<std::size_t>(line.line.data() - text.data());
    forEachArgument(line.call.argumentText,
                    [&](std::string_view arg) { added.args.emplace_back(arg); });
  });
  return walked;
}

std::vector<CallList> currentLists() {
  std::vector<CallList> lists;
  forEachCallList([&](ListId, const CallList& list) { lists.push_back(list); });
  return lists;
}

// --- The checks ---

TEST(FastReaders, EightHexDigitsAtOnceMatchDigitByDigit) {
  // Each byte value in each place, among hexadecimal digits of either case.
  const std::string_view hexDigits = "0123456789abcdefABCDEF";
  for (std::size_t lane = 0; lane < 8; ++lane) {
    for (int value = 0; value < 256; ++value) {
      char bytes[8];
      for (auto& b : bytes) b = hexDigits[random() % hexDigits.size()];
      bytes[lane] = static_cast<char>(value);
      std::uint32_t plain = 0;
      bool valid = true;
      for (const char b : bytes) {
        valid &= hexDigitValue(b) >= 0;
        plain = (plain << 4) | static_cast<std::uint32_t>(hexDigitValue(b) & 15);
      }
      std::uint32_t read = 7;
      ASSERT_EQ(hexWordValue(loadWord(bytes), read), valid) << "byte " << value;
      ASSERT_EQ(read, valid ? plain : 7u) << "byte " << value;
    }
  }
}

TEST(FastReaders, HashTextsMatchTheCLibrary) {
  // Texts around the shape that is read sixteen digits at once: "0x" and sixteen digits alone.
  const std::vector<std::string> prefixes = {"0x", "0x", "0X", "0", "", " 0x", "-0x", "0x0", "x"};
  const std::vector<std::string> digits = {"0", "7", "9", "a", "F", "f", "A", "00", "FFFFFFFF"};
  const std::vector<std::string> others = {"g", "G", "/", ":", "@", "`", " ", "x", "\xC6", "\x86"};
  for (int i = 0; i < 40000; ++i) {
    std::string text = pick(prefixes);
    const auto count = std::uniform_int_distribution<int>(12, 20)(random);
    for (int n = 0; n < count; ++n) text += pick(digits).substr(0, 1);
    if (random() % 4 == 0) text[random() % text.size()] = pick(others)[0];
    if (random() % 3 == 0) text += pick(random() % 2 ? digits : others);
    const auto problem = fuzz::checkHashText(text);
    ASSERT_FALSE(problem.has_value()) << *problem;
  }
}

TEST(FastReaders, CatalogueLinesFoundByMarksMatchLineByLine) {
  // Texts of many lines, long and short, with the marks in every order, CRs where they end a line
  // and where they do not, and every length around the 64-byte steps of the mark scan.
  const std::vector<std::string> pool = {" CEIL(float value)=0x11E019C8F43ACC8A",
                                         "NAME",
                                         "(",
                                         ")",
                                         "=",
                                         "==",
                                         "\n",
                                         "\n",
                                         "\r\n",
                                         "\r",
                                         " ",
                                         "\t",
                                         "[",
                                         "[HASH_LOOP]",
                                         "0x1",
                                         "int x, float y",
                                         ",",
                                         "abcdefghijklmnopq",
                                         "A(int x) { return invoke<Vehicle>=0x4B53F92932ADFAC0",
                                         "modactivatekey=F5",
                                         ")(",
                                         "x="};
  for (int i = 0; i < 20000; ++i) {
    auto text = compose(pool, 40);
    if (random() % 4 == 0) text += std::string(random() % 130, 'y');
    std::vector<CatalogueLine> plain;
    forEachLine(text, [&](std::string_view line) { plain.push_back(parseCatalogueLine(line)); });
    std::size_t index = 0;
    forEachMarkedLine(text, [&](std::size_t start, std::size_t end, const LineMarks& marks) {
      const auto line = parseMarkedCatalogueLine(text, start, end, marks);
      ASSERT_LT(index, plain.size());
      const auto& want = plain[index++];
      const auto same = [](std::string_view a, std::string_view b) {
        return a.data() == b.data() && a.size() == b.size();  // the same place, not just bytes
      };
      ASSERT_EQ(line.kind, want.kind) << '"' << text << '"' << " line " << index;
      EXPECT_TRUE(same(line.name, want.name) || (line.name.empty() && want.name.empty()));
      EXPECT_TRUE(same(line.paramText, want.paramText) ||
                  (line.paramText.empty() && want.paramText.empty()));
      EXPECT_TRUE(same(line.hashText, want.hashText) ||
                  (line.hashText.empty() && want.hashText.empty()));
      EXPECT_EQ(line.hash.value, want.hash.value);
      EXPECT_EQ(line.hash.status, want.hash.status);
    });
    ASSERT_EQ(index, plain.size()) << '"' << text << '"';
  }
}

// The catalogue's notes, which spare the default file a second walk, are what a plain walk of the
// lines finds: a carriage return that ends no line, and a line outside the call sections that
// may be a call (a "(" and a ")", no "=") or an entry without parameters or a setting (an "="
// and no "(" before it, outside [Settings]). CRs stand at every place around the 64-byte steps
// of the scan, before a line feed and before anything else.
TEST(FastReaders, CatalogueNotesMatchAPlainWalk) {
  const std::vector<std::string> pool = {" CEIL(float value)=0x11E019C8F43ACC8A",
                                         "CEIL(1)",
                                         "NAME=0x1",
                                         "modactivatekey=F5",
                                         "\n",
                                         "\n",
                                         "\r\n",
                                         "\r",
                                         " ",
                                         "[HASH_LOOP]",
                                         "[Settings]",
                                         "  [Settings]",
                                         "[CLOCK]",
                                         "[HASH_ONCE_b1]",
                                         "; x",
                                         "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz"};
  for (int i = 0; i < 20000; ++i) {
    auto text = compose(pool, 30);
    bool lone = false;
    bool outside = false;
    walkConfigFile(text, names, [&](const WalkedLine& walked) {
      lone = lone || walked.line.find('\r') != std::string_view::npos;
      if (walked.isHeader || walked.target) return;
      const auto kind = walked.catalogue.kind;
      const bool parentheses = walked.line.find('(') != std::string_view::npos &&
                               walked.line.find(')') != std::string_view::npos;
      outside = outside || (kind == CatalogueLineKind::noEquals && parentheses) ||
                (kind == CatalogueLineKind::noParentheses && !walked.inSettings);
    });
    clearCatalogue();
    readNativeCatalogue(text);
    ASSERT_EQ(catalogueReadNotes.loneCarriageReturn, lone) << '"' << text << '"';
    ASSERT_EQ(catalogueReadNotes.linesOutsideCallSections, outside) << '"' << text << '"';
  }
}

TEST(FastReaders, FloatsMatchTheGeneralReader) {
  const std::vector<std::string> signs = {"", "", "-", "+", " ", " -", "--"};
  const std::vector<std::string> digits = {"",   "0",   "1",       "5",       "9",
                                           "00", "123", "9999999", "16777217"};
  const std::vector<std::string> tails = {"",  "",   "e",   "e5", "E-3", "e39",  "x",
                                          ".", ".5", "abc", " ",  "f",   "0x1p3"};
  for (int i = 0; i < 20000; ++i) {
    std::string text = pick(signs) + pick(digits);
    if (random() % 2) text += "." + pick(digits);
    text += pick(tails);
    const auto fast = readFloat(text);
    const auto plain = plainFloat(text);
    ASSERT_EQ(fast.status, plain.status) << '"' << text << '"';
    if (plain.status == ReadStatus::ok) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(fast.value), std::bit_cast<std::uint32_t>(plain.value))
          << '"' << text << '"';
    }
  }
}

TEST(FastReaders, HeaderJumpsSkipOnlyWhatLineByLineReadingSkips) {
  test::ScratchDir dir;
  readNativeCatalogue(" CLEAR_PED_TASKS(Ped ped)=0xE1EF3C1216AFF2CD\n A()=0xA\n");
  const std::vector<std::string> lines = {"[Settings]",
                                          " [Settings]",
                                          "[Settings",
                                          "x[Settings]",
                                          "[HASH_LOOP]",
                                          "\t [HASH_LOOP]",
                                          "[HASH_ONCE_B1]",
                                          "  [HASH_ONCE_A10]",
                                          "[HASH_ONCE_q1]",
                                          "[BUILTIN]",
                                          "\r[HASH_LOOP]",
                                          "modactivatekey=F9",
                                          "modactivatekey=G",
                                          "defaultenabled=true",
                                          "defaultenabled=false",
                                          "CLEAR_PED_TASKS(ped)",
                                          " A()",
                                          "A(x, y)",
                                          "[",
                                          "a[b",
                                          "",
                                          " ",
                                          "\t",
                                          "\r"};
  for (int i = 0; i < 5000; ++i) {
    std::string text;
    const auto count = std::uniform_int_distribution<int>(0, 12)(random);
    for (int n = 0; n < count; ++n) text += pick(lines) + (random() % 3 ? "\n" : "\r\n");
    if (random() % 2) text += pick(lines);  // a last line without its line end

    const bool enabledBefore = random() % 2 == 0;
    const auto walked = walk(text, enabledBefore);
    settings = Settings{};
    settings.defaultEnabled = enabledBefore;
    ASSERT_EQ(readSettings(text), walked.keyName) << text;
    ASSERT_EQ(settings.defaultEnabled, walked.defaultEnabled) << text;

    forEachCallList([](ListId, CallList& list) { list.clear(); });
    readCallSections(text);
    ASSERT_EQ(currentLists(), walked.lists) << text;
  }
}

TEST(FastReaders, DelayedAddsKeepTheLastEntryForEachNameAndHash) {
  // The reader adds each entry a few entries after reading it; the tables must come out as from
  // the same lines added one by one as they are read. Names and hashes repeat at short and long
  // distances, so that the last entry must win across the delay, and the text is also read in
  // parts added one after the other, so that the delay ends at each part's end.
  test::resetPluginState();
  const std::vector<std::string> params = {"", "int a", "Ped p, float x", "BOOL b, Hash h, ,",
                                           "const char* t, Vehicle v, Entity e"};
  std::string text;
  std::vector<std::size_t> lineStarts;
  std::vector<std::string> recentNames;
  std::vector<std::uint64_t> recentHashes;
  for (int i = 0; text.size() < 3 * 1024 * 1024; ++i) {
    lineStarts.push_back(text.size());
    // A quarter of the names and of the hashes repeat one of the last few lines'.
    const auto name = random() % 4 == 0 && recentNames.size() == 12
                          ? recentNames[random() % 12]
                          : "N" + std::to_string(random() % 40000);
    const std::uint64_t hash = random() % 4 == 0 && recentHashes.size() == 12
                                   ? recentHashes[random() % 12]
                                   : random() % 50000;
    recentNames.push_back(name);
    recentHashes.push_back(hash);
    if (recentNames.size() > 12) recentNames.erase(recentNames.begin());
    if (recentHashes.size() > 12) recentHashes.erase(recentHashes.begin());
    text += " " + name + "(" + pick(params) + ")=0x" + std::to_string(hash) + "\n";
    if (i % 1000 == 0) text += "[SECTION]\nnot an entry\n X()=zz\n";
  }
  // The lines one by one: names in the order first seen, with their last hash; each hash's last
  // parameter text.
  std::vector<std::pair<std::string, NativeHash>> wantNames;
  std::unordered_map<std::string, std::size_t> nameAt;
  std::map<NativeHash, std::string> wantParams;
  forEachLine(text, [&](std::string_view line) {
    const auto entry = parseCatalogueLine(line);
    if (entry.kind != CatalogueLineKind::entry) return;
    const auto [at, added] = nameAt.try_emplace(std::string(entry.name), wantNames.size());
    if (added) wantNames.emplace_back(entry.name, entry.hash.value);
    wantNames[at->second].second = entry.hash.value;
    wantParams[entry.hash.value] = entry.paramText;
  });
  const auto expectTables = [&] {
    EXPECT_TRUE(std::ranges::equal(wantNames, names, [](const auto& a, const auto& b) {
      return a.first == b.first && a.second == b.second;
    }));
    ASSERT_EQ(wantParams.size(), signatures.size());
    for (const auto& [hash, signature] : signatures) {
      const auto found = wantParams.find(hash);
      ASSERT_NE(found, wantParams.end());
      EXPECT_EQ(found->second, signature.paramText) << hash;
    }
  };
  readNativeCatalogue(text);
  expectTables();

  test::resetPluginState();
  const std::size_t parts = 4;
  for (std::size_t part = 0; part < parts; ++part) {
    const auto from = lineStarts[lineStarts.size() * part / parts];
    const auto to =
        part + 1 == parts ? text.size() : lineStarts[lineStarts.size() * (part + 1) / parts];
    readNativeCatalogue(std::string_view(text).substr(from, to - from));
  }
  expectTables();
}

}  // namespace
}  // namespace corvantide
