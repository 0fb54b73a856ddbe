/*
 * Checks how catalogue lines of the form NAME(parameters)=hash are read, from whole texts down to
 * single parameters and numbers. readNativeCatalogue fills two shared tables: names leads from a
 * name to its hash, signatures from a hash to the entry with its parameter text. The kinds of the
 * parameters are worked out from that text only when paramsOf or readParamsOf is called. The later
 * tests take the pieces apart and then try FlatTable on local tables, with growth, clearing and
 * refilling.
 */
#include "natives/catalogue.h"

#include <gtest/gtest.h>

#include "config/default_file.h"
#include "tests/support/scratch_dir.h"

namespace corvantide {
namespace {

using P = ParamType;
using Params = std::vector<ParamType>;

class Catalogue : public ::testing::Test {
 protected:
  // The member hides the free function of the same name, hence the qualified call. A missing hash
  // gives an empty list, just as a native without parameters does, so a test that must tell them
  // apart has to look in the table itself.
  static Params paramsOf(NativeHash hash) {
    const auto found = signatures.find(hash);
    return found == signatures.end() ? Params{} : corvantide::paramsOf(found->second).params;
  }
  // The hash a name gives, or 0 when the catalogue has no such name.
  static NativeHash hashOf(std::string_view name) {
    const auto found = names.find(name);
    return found == names.end() ? 0 : found->second;
  }
};

// The name is the trimmed text before the first "(", even with a ")" in it. Without a ")" after
// the "(", the parameters run up to the "=". A parameter's kind comes from its first word, which
// only a space ends: "float\tx" is one unknown word and so INT. Pointers are INT too, except
// "const char*", whose first word is "const". The hash stops at the first character that is no hex
// digit, which lets a remark follow it.
TEST_F(Catalogue, EntriesGiveNameHashAndParameterKinds) {
  const struct {
    const char* line;
    const char* name;
    NativeHash hash;
    Params params;
  } cases[] = {
      {" CEIL(float value)=0x11E019C8F43ACC8A", "CEIL", 0x11E019C8F43ACC8A, {P::FLOAT}},
      {" INVALIDATE_IDLE_CAM()=0xF4F2C0D4EE209E20", "INVALIDATE_IDLE_CAM", 0xF4F2C0D4EE209E20, {}},
      {" TASK_VEHICLE_DRIVE_WANDER(Ped ped, Vehicle vehicle, float speed, int drivingStyle)="
       "0x480142959D337D00",
       "TASK_VEHICLE_DRIVE_WANDER",
       0x480142959D337D00,
       {P::PED, P::VEHICLE, P::FLOAT, P::INT}},
      {" REMOVE_WEAPON_FROM_PED(Ped ped, Hash weaponHash)=0x4899CB088EDF59B8",
       "REMOVE_WEAPON_FROM_PED",
       0x4899CB088EDF59B8,
       {P::PED, P::HASH}},
      {" GET_VEHICLE_INDEX_FROM_ENTITY_INDEX(Entity entity) { return "
       "invoke<Vehicle>=0x4B53F92932ADFAC0",
       "GET_VEHICLE_INDEX_FROM_ENTITY_INDEX",
       0x4B53F92932ADFAC0,
       {P::ENTITY}},
      {" TIMESTEP()=0x0000000050597EE2", "TIMESTEP", 0x50597EE2, {}},
      {" SET_RADIO_TO_STATION_NAME(const char* stationName)=0xC69EDA28699D5107",
       "SET_RADIO_TO_STATION_NAME",
       0xC69EDA28699D5107,
       {P::CHAR}},
      {"K(BOOL toggle, Player p, Any p0, Cam c, Any* out, int* x, Vector3* v, char* t)=1",
       "K",
       1,
       {P::BOOL, P::PLAYER, P::INT, P::INT, P::INT, P::INT, P::INT, P::INT}},
      {"TABBED(int\tx, float y)=2", "TABBED", 2, {P::INT, P::FLOAT}},  // "int\tx" is one word
      {"TABKIND(float\tx)=3", "TABKIND", 3, {P::INT}},
      {"COMMAS(int a, , float b,)=4", "COMMAS", 4, {P::INT, P::FLOAT}},
      {"BLANKS( , \t ,)=5", "BLANKS", 5, {}},
      {"\t SPACED ( int a ) = 0x6 ; remark", "SPACED", 6, {P::INT}},
      {"NOPREFIX(int a)=ff", "NOPREFIX", 0xFF, {P::INT}},
      {"NEG()=-1", "NEG", 0xFFFFFFFFFFFFFFFF, {}},
      {"CLOSEFIRST)x(int a, float b=7", "CLOSEFIRST)x", 7, {P::INT, P::FLOAT}},
      {"MAX()=0xFFFFFFFFFFFFFFFF", "MAX", 0xFFFFFFFFFFFFFFFF, {}},
      {"ZEROX()=0xG", "ZEROX", 0, {}},  // "0x" is no prefix without a digit: the 0 is read
  };
  for (const auto& c : cases) {
    // The checks below expect exactly one entry in each table, so the previous case's entry has to
    // go.
    test::resetPluginState();
    readNativeCatalogue(c.line);
    SCOPED_TRACE(c.line);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names.begin()->first, c.name);
    EXPECT_EQ(names.begin()->second, c.hash);
    ASSERT_EQ(signatures.size(), 1u);
    EXPECT_EQ(signatures.begin()->first, c.hash);
    EXPECT_EQ(signatures.begin()->second.hash, c.hash);
    EXPECT_EQ(corvantide::paramsOf(signatures.begin()->second).params, c.params);
  }
}

// An entry needs both parentheses and a "=" with a readable hash after it. A hash beyond 64 bits
// drops the line instead of being cut to fit.
TEST_F(Catalogue, LinesThatAreNotEntriesAddNothing) {
  const char* lines[] = {
      "modactivatekey=F5",
      "CLEAR_PED_TASKS(ped)",
      "[BUILTIN]",
      "  [X]=0x1(",
      "",
      " \t ",
      "=0x12()",
      "NAME=0x12",
      "NAME(int a=",
      "NAME)=0x1",
      "NAME(=0x1",
      "BADHASH(int a)=zz",           // no digit: skipped
      "BADHASH2(int a)=",            // empty hash text
      "HUGE()=0x1FFFFFFFFFFFFFFFF",  // more than 64 bits
  };
  // The tables are not reset between lines, so finding them empty at the end clears every line at
  // once.
  for (const auto* line : lines) readNativeCatalogue(line);
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(signatures.empty());
}

TEST_F(Catalogue, BadHashSkipsOnlyItsOwnLine) {
  readNativeCatalogue(" A()=0x1\n B(int x)=nothex\n C(float y)=0x3\n");
  EXPECT_EQ(names.size(), 2u);
  EXPECT_EQ(names.find("B"), names.end());
  EXPECT_EQ(paramsOf(3), Params{P::FLOAT});
}

// The two tables are overwritten independently. DUP ends at 0x20, whose parameter list OTHER then
// replaces, so looking up DUP's parameters through its hash gives those of OTHER.
TEST_F(Catalogue, LastEntryWinsForNamesAndHashes) {
  readNativeCatalogue(
      " DUP(int a)=0x10\n"
      " DUP(float a)=0x20\n"            // the name moves to 0x20; 0x10 keeps its signature
      " OTHER(Ped p, Hash h)=0x20\n");  // the hash 0x20 gets a new parameter list
  EXPECT_EQ(hashOf("DUP"), 0x20u);
  EXPECT_EQ(hashOf("OTHER"), 0x20u);
  EXPECT_EQ(paramsOf(0x10), Params{P::INT});
  EXPECT_EQ(paramsOf(0x20), (Params{P::PED, P::HASH}));
}

TEST_F(Catalogue, NamesAreCaseSensitiveAndEntriesCountAnywhere) {
  readNativeCatalogue(
      " ceil(int x)=0x1\n"
      "[Settings]\n CEIL(float value)=0x11E019C8F43ACC8A\n"
      "[HASH_LOOP]\nINLOOP()=0x3\r\n");
  EXPECT_EQ(names.size(), 3u);
  EXPECT_EQ(hashOf("ceil"), 1u);
  EXPECT_EQ(hashOf("CEIL"), 0x11E019C8F43ACC8Au);
  EXPECT_EQ(hashOf("INLOOP"), 3u);
}

TEST_F(Catalogue, DefaultCatalogueHasAllEntriesWithKnownSamples) {
  readNativeCatalogue(defaultConfigurationText);
  // Equal sizes mean that no name and no hash occurs twice in the default file. Both numbers have
  // to follow when entries are added to it or removed.
  EXPECT_EQ(names.size(), 6673u);
  EXPECT_EQ(signatures.size(), 6673u);
  EXPECT_EQ(hashOf("SET_ZONE_ENABLED"), 0xBA5ECEEA120E5611u);
  EXPECT_EQ(paramsOf(0xBA5ECEEA120E5611), (Params{P::INT, P::BOOL}));
  EXPECT_EQ(hashOf("GET_VEHICLE_PED_IS_IN"), 0x9A9112A0FE9A4713u);
  EXPECT_EQ(paramsOf(0x9A9112A0FE9A4713), (Params{P::PED, P::BOOL}));
  EXPECT_EQ(hashOf("END_TEXT_COMMAND_PRINT"), 0x9D77056A530643F6u);
  EXPECT_EQ(paramsOf(0xF3A21BCD95725A4A), (Params{P::INT, P::INT}));
}

TEST_F(Catalogue, ParameterKindsAreReadIntoAListThatForgetsThePreviousOne) {
  // The preparation reads each call's kinds into one kept list: nothing of the previous
  // signature may show through, pointees least of all (they decide which argument gets a cell).
  readNativeCatalogue(
      " PTRS(Any* a, int b, Vector3* c)=0x1\n"
      " PLAIN(float x)=0x2\n"
      " NONE()=0x3\n"
      " LATE(BOOL t, , float* z)=0x4\n");
  ParamList list;
  // Returns the kept list itself, so the checks of list.pointees see the result of the latest
  // read.
  const auto read = [&](NativeHash hash) -> const ParamList& {
    readParamsOf(signatures.find(hash)->second, list);
    return list;
  };
  using Q = Pointee;
  EXPECT_EQ(read(1).params, (Params{P::INT, P::INT, P::INT}));
  // With a pointer among the parameters, pointees has one element per parameter, none for those
  // passed by value; without a pointer it stays empty.
  EXPECT_EQ(list.pointees, (std::vector<Q>{Q::handle, Q::none, Q::vector3}));
  EXPECT_EQ(read(2).params, Params{P::FLOAT});
  EXPECT_TRUE(list.pointees.empty());
  EXPECT_TRUE(read(3).params.empty());
  EXPECT_TRUE(list.pointees.empty());
  EXPECT_EQ(read(4).params, (Params{P::BOOL, P::INT}));
  // The empty piece between the commas counts in neither list, so kinds and pointees stay in step.
  EXPECT_EQ(list.pointees, (std::vector<Q>{Q::none, Q::floatValue}));
  EXPECT_EQ(signatures.find(NativeHash{4})->second.paramText, "BOOL t, , float* z");
}

// The word must already be in lower case: "Ped" is not recognised here, though catalogue entries
// that spell it so give PED. Whatever is not a known keyword falls back to INT, a keyword with a
// "*" attached included.
TEST(ClassifyParamType, OnlyWholeKeywordsAreKinds) {
  EXPECT_EQ(classifyParamType("int"), P::INT);
  EXPECT_EQ(classifyParamType("entity"), P::ENTITY);
  EXPECT_EQ(classifyParamType("bool"), P::BOOL);
  EXPECT_EQ(classifyParamType("float"), P::FLOAT);
  EXPECT_EQ(classifyParamType("const"), P::CHAR);
  EXPECT_EQ(classifyParamType("hash"), P::HASH);
  EXPECT_EQ(classifyParamType("ped"), P::PED);
  EXPECT_EQ(classifyParamType("player"), P::PLAYER);
  EXPECT_EQ(classifyParamType("vehicle"), P::VEHICLE);
  for (const char* other : {"float*", "ped*", "char*", "any", "vector3*", "", "peds", "Ped"})
    EXPECT_EQ(classifyParamType(other), P::INT) << other;
}

// The second piece starts at offset 12: nine characters for " float x ", two commas and a blank
// come before it.
TEST(ParamDeclarations, AreTheTrimmedNonEmptyPiecesInPlace) {
  const std::string_view text = " float x ,, int\ty,\t,const char* s,";
  std::vector<std::string_view> pieces;
  forEachParamDeclaration(text, [&](std::string_view piece) { pieces.push_back(piece); });
  ASSERT_EQ(pieces, (std::vector<std::string_view>{"float x", "int\ty", "const char* s"}));
  EXPECT_EQ(pieces[1].data(), text.data() + 12);  // a view into the text, for positions
  Params kinds;
  for (const auto piece : pieces) kinds.push_back(paramTypeOf(piece));
  EXPECT_EQ(kinds, (Params{P::FLOAT, P::INT, P::CHAR}));
  Params read;
  // Reading the list in one go must agree with classifying its pieces one by one.
  readParamList(text, read);
  EXPECT_EQ(read, kinds);
}

// The range is judged by value, not by length: 21 digits that are mostly zeros give 1, while a 1
// with 16 zeros is 2 to the power of 64 and too large. A minus sign wraps around, so "-0x2" is 2
// to the power of 64 less 2. The end moves past a sign even when no digit follows, and past all
// digits of a number that is too large.
TEST(ReadHashText, FollowsUnsignedBase16Rules) {
  const struct {
    const char* text;
    HashTextStatus status;
    NativeHash value;
    std::size_t end;  // the first character not read
  } cases[] = {
      {"0x11E019C8F43ACC8A", HashTextStatus::ok, 0x11E019C8F43ACC8A, 18},
      {"11e019c8f43acc8a", HashTextStatus::ok, 0x11E019C8F43ACC8A, 16},
      {"0X1f; remark", HashTextStatus::ok, 0x1F, 4},
      {" \t\v+0x10", HashTextStatus::ok, 0x10, 8},
      {"-0x2", HashTextStatus::ok, 0xFFFFFFFFFFFFFFFE, 4},
      {"0x", HashTextStatus::ok, 0, 1},
      {"x1", HashTextStatus::noDigits, 0, 0},
      {"", HashTextStatus::noDigits, 0, 0},
      {"-", HashTextStatus::noDigits, 0, 1},
      {"FFFFFFFFFFFFFFFF", HashTextStatus::ok, 0xFFFFFFFFFFFFFFFF, 16},
      {"10000000000000000", HashTextStatus::outOfRange, 0, 17},
      {"000000000000000000001", HashTextStatus::ok, 1, 21},
  };
  for (const auto& c : cases) {
    const auto read = readHashText(c.text);
    EXPECT_EQ(read.status, c.status) << c.text;
    EXPECT_EQ(read.end, c.end) << c.text;
    // A failed read promises no value, so only its status and end are checked.
    if (c.status == HashTextStatus::ok) {
      EXPECT_EQ(read.value, c.value) << c.text;
    }
  }
}

// The catalogue's table on its own: what the readers and tools rely on.
TEST(FlatTable, KeepsFirstInsertionOrderAndFindsEveryKeyAcrossGrowth) {
  NativeNameTable table;
  std::vector<std::string> keys;
  // 7919 shares no factor with 5000, so the products modulo 5000 give each number from 0 to 4999
  // once, in mixed order: 0, 2919, 838 and so on. No key repeats, and insertion order differs from
  // numeric order.
  for (int i = 0; i < 5000; ++i) keys.push_back("NAME_" + std::to_string((i * 7919) % 5000));
  for (std::size_t i = 0; i < keys.size(); ++i) table.insertOrAssign(keys[i], i);
  // Assigning to an existing key changes its value, not its place.
  table.insertOrAssign(keys[10], 99999);
  // An unchanged size shows that the second assignment to keys[10] added no entry.
  ASSERT_EQ(table.size(), keys.size());
  std::size_t i = 0;
  for (const auto& [key, value] : table) {
    ASSERT_EQ(key, keys[i]);
    ASSERT_EQ(value, i == 10 ? 99999 : i);
    ++i;
  }
  for (const auto& key : keys) ASSERT_NE(table.find(key), table.end()) << key;
  // The names end at NAME_4999, so this one was never inserted.
  EXPECT_EQ(table.find("NAME_5000"), table.end());
  EXPECT_EQ(table.find(""), table.end());
}

TEST(FlatTable, ClearedEntriesAreNeitherFoundNorIterated) {
  NativeSignatureTable table;
  // Each old entry has a parameter text with a pointer in it, so anything left over would show up
  // in the checks after the refill.
  for (NativeHash h = 1; h <= 300; ++h) table.insertOrAssign(h, {h, "float x, int* y"});
  table.clear();
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.find(NativeHash{5}), table.end());
  // Refilling reuses the cleared entries: their old values must not show through.
  table.insertOrAssign(NativeHash{7}, {7, ""});
  table.insertOrAssign(NativeHash{3}, {3, "Ped p, BOOL b"});
  ASSERT_EQ(table.size(), 2u);
  // 7 went in before 3, so it comes first: the order is that of insertion, not of the keys.
  EXPECT_EQ(table.begin()->first, 7u);
  EXPECT_TRUE(table.begin()->second.paramText.empty());
  EXPECT_TRUE(paramsOf(table.begin()->second).params.empty());
  const auto three = paramsOf(table.find(NativeHash{3})->second);
  EXPECT_EQ(three.params, (std::vector<ParamType>{ParamType::PED, ParamType::BOOL}));
  EXPECT_TRUE(three.pointees.empty());
  EXPECT_EQ(table.find(NativeHash{300}), table.end());
}

TEST(FlatTable, ClearAfterAHugeFillThenSmallFillsStillFindEverything) {
  // A clear after a huge fill gives the storage back; the next fills must work as before. The keys
  // are made here and gone at once, so the table owns them.
  FlatTable<std::string, NativeHash, NativeNameHasher> table;
  for (int i = 0; i < 100000; ++i) table.insertOrAssign("K" + std::to_string(i), 1);
  table.clear();
  for (int round = 0; round < 3; ++round) {
    // In the first round this clears a table that is already empty; in the later ones it clears
    // the small fill before.
    table.clear();
    for (int i = 0; i < 100; ++i) table.insertOrAssign("S" + std::to_string(i), NativeHash(i));
    ASSERT_EQ(table.size(), 100u);
    for (int i = 0; i < 100; ++i)
      ASSERT_EQ(table.find("S" + std::to_string(i))->second, NativeHash(i));
    // K5 belonged to the huge fill and must not turn up again. The lookup takes a view although
    // the table's keys are strings.
    EXPECT_EQ(table.find(std::string_view("K5")), table.end());
  }
}

}  // namespace
}  // namespace corvantide
