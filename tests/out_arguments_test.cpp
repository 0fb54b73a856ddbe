#include "exec/out_arguments.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>
#include <stdexcept>
#include <tuple>

#include "config/default_file.h"
#include "config/settings.h"
#include "exec/executor.h"
#include "exec/prepared.h"
#include "host/host.h"
#include "tests/support/scratch_dir.h"

namespace corvantide {
namespace {

using namespace std::string_literals;

constexpr std::uint32_t ped = 0x100, player = 0x1, vehicle = 0x200;
constexpr PlayerContext context{ped, player, vehicle};

// --- Which parameters are pointers, and to what ---

TEST(OutArgumentCatalogue, PointerParametersKeepTheirKindAndKnowTheirPointee) {
  struct Case {
    const char* declaration;
    ParamType kind;
    Pointee pointee;
  };
  const Case cases[] = {
      {"float* groundZ", ParamType::INT, Pointee::floatValue},
      {"BOOL* p1", ParamType::INT, Pointee::boolValue},
      {"Hash* weaponHash", ParamType::INT, Pointee::hashValue},
      {"Vehicle* vehicle", ParamType::INT, Pointee::handle},
      {"ANY* p0", ParamType::INT, Pointee::handle},  // lower-cased as the kind rule does
      {"ScrHandle* handle", ParamType::INT, Pointee::handle},
      {"Vector3* position", ParamType::INT, Pointee::vector3},
      {"char* text", ParamType::INT, Pointee::text},
      {"Cam* cam", ParamType::INT, Pointee::other},          // a word not known: no value fits
      {"int** p", ParamType::INT, Pointee::other},           // one star taken off: "int*"
      {"const char* name", ParamType::CHAR, Pointee::none},  // text, as before
      {"Vehicle vehicle", ParamType::VEHICLE, Pointee::none},
      {"int *p", ParamType::INT, Pointee::none},   // the first word is "int"
      {"int*\tp", ParamType::INT, Pointee::none},  // one word, "int*\tp", as for the kind
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.declaration);
    EXPECT_EQ(paramTypeOf(c.declaration), c.kind);
    EXPECT_EQ(pointeeOfDeclaration(c.declaration), c.pointee);
  }
}

TEST(OutArgumentCatalogue, PointeesLineUpWithTheParametersAndCostNothingWithoutPointers) {
  readNativeCatalogue(
      " GET_GROUND_Z_FOR_3D_COORD(float x, float y, float z, float* groundZ, BOOL p4, BOOL p5)"
      "=0xC906A7DAB05C8D2B\n"
      " SET_RADIO_TO_STATION_NAME(const char* stationName)=0xC69EDA28699D5107\n"
      " DELETE_VEHICLE(Vehicle* vehicle)=0xEA386986E786A54F\n"
      " DELETE_VEHICLE(Vehicle vehicle)=0xEA386986E786A54F\n"  // redefined: no pointer now
      " TWO(int* a,, Vector3* b)=0x2\n");
  using P = Pointee;
  const auto signatureOf = [](NativeHash hash) {
    const auto found = signatures.find(hash);
    if (found == signatures.end()) throw std::out_of_range("no signature for the hash");
    return paramsOf(found->second);
  };
  EXPECT_EQ(signatureOf(0xC906A7DAB05C8D2B).pointees,
            (std::vector<P>{P::none, P::none, P::none, P::floatValue, P::none, P::none}));
  EXPECT_TRUE(signatureOf(0xC69EDA28699D5107).pointees.empty());
  EXPECT_TRUE(signatureOf(0xEA386986E786A54F).pointees.empty());
  EXPECT_EQ(signatureOf(0x2).pointees, (std::vector<P>{P::handle, P::vector3}));
  EXPECT_EQ(pointeeOf(signatureOf(0x2), 1), P::vector3);
  EXPECT_EQ(pointeeOf(signatureOf(0x2), 2), P::none);
}

TEST(OutArgumentCatalogue, DefaultCatalogueHas699PointerParameters) {
  readNativeCatalogue(defaultConfigurationText);
  std::map<Pointee, int> counts;
  std::size_t largest = 0;
  for (const auto& [hash, signature] : signatures) {
    std::size_t pointers = 0;
    const auto list = paramsOf(signature);
    for (std::size_t i = 0; i < list.params.size(); ++i) {
      const auto pointee = pointeeOf(list, i);
      if (pointee == Pointee::none) continue;
      ++counts[pointee];
      ++pointers;
      EXPECT_EQ(list.params[i], ParamType::INT) << hash;
    }
    largest = std::max(largest, pointers);
  }
  // Any* 331, int* 182, Entity* 8, Vehicle* 5, Ped* 4, Object* 3, ScrHandle* 1, Blip* 1.
  const std::map<Pointee, int> expected = {
      {Pointee::handle, 535},   {Pointee::floatValue, 61}, {Pointee::vector3, 50},
      {Pointee::boolValue, 23}, {Pointee::hashValue, 19},  {Pointee::text, 11},
  };
  EXPECT_EQ(counts, expected);
  EXPECT_EQ(largest, 8u);
  EXPECT_LE(largest, maxOutCells);
}

// --- The "&" conversion ---

TEST(OutArgumentConversion, FormsFillTheCellByWhatThePointerPointsTo) {
  struct Case {
    const char* text;
    Pointee pointee;
    CellFill fill;
  };
  const auto fixed = [](std::uint32_t value) { return CellFill{value, SlotSource::fixed}; };
  const Case cases[] = {
      {"&", Pointee::floatValue, fixed(0)},
      {"&", Pointee::vector3, fixed(0)},
      {"&", Pointee::text, fixed(0)},
      {"&", Pointee::other, fixed(0)},
      {"  &", Pointee::handle, fixed(0)},
      {"&100", Pointee::floatValue, fixed(0x42C80000)},
      {"& -0.5", Pointee::floatValue, fixed(0xBF000000)},  // blanks after "&" are skipped
      {"&true", Pointee::boolValue, fixed(1)},
      {"&FALSE", Pointee::boolValue, fixed(0)},
      {"&-1", Pointee::boolValue, fixed(0xFFFFFFFF)},
      {"&0x4F8644AF", Pointee::hashValue, fixed(0x4F8644AF)},
      {"&abc", Pointee::hashValue, fixed(0xED131F5B)},  // a name is hashed
      {"&12", Pointee::hashValue, fixed(nameHash("12"))},
      {"&vehicle", Pointee::handle, {0, SlotSource::vehicle}},
      {"&Ped", Pointee::handle, {0, SlotSource::ped}},
      {"&PLAYER", Pointee::handle, {0, SlotSource::player}},
      {"&42", Pointee::handle, fixed(42)},
      {"&-1", Pointee::handle, fixed(0xFFFFFFFF)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(isOutArgumentText(c.text));
    const auto converted = convertOutArgument(c.text, c.pointee);
    ASSERT_FALSE(converted.error) << converted.error->what();
    EXPECT_EQ(converted.fill, c.fill);
  }
  EXPECT_FALSE(isOutArgumentText("vehicle&"));
  EXPECT_FALSE(isOutArgumentText(""));
}

TEST(OutArgumentConversion, WrongFormsAreErrorsWithTheirOwnTexts) {
  struct Case {
    const char* text;
    Pointee pointee;
    const char* error;
  };
  const Case cases[] = {
      {"&abc", Pointee::floatValue, "invalid decimal number after &"},
      {"&1e39", Pointee::floatValue, "decimal number after & out of range"},
      {"&yes", Pointee::boolValue, "invalid whole number after &"},
      {"&2147483648", Pointee::boolValue, "whole number after & out of range"},
      {"&peds", Pointee::handle, "invalid number after &"},
      {"&4294967296", Pointee::handle, "number after & out of range"},
      {"&0x", Pointee::hashValue, "invalid number after &"},
      {"&0x100000000", Pointee::hashValue, "number after & out of range"},
      {"&0.0", Pointee::vector3, "this pointer takes & alone, with no value after it"},
      {"&vehicle", Pointee::text, "this pointer takes & alone, with no value after it"},
      {"&1", Pointee::other, "this pointer takes & alone, with no value after it"},
      {"&&", Pointee::handle, "invalid number after &"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto converted = convertOutArgument(c.text, c.pointee);
    ASSERT_TRUE(converted.error);
    EXPECT_STREQ(converted.error->what(), c.error);
  }
  EXPECT_STREQ(tooManyOutArguments.what(),
               "more & arguments in one call than the plugin has cells");
  // The plain readings keep their texts.
  EXPECT_STREQ(convertArgument("&1", ParamType::FLOAT, context).error->what(),
               "invalid stof argument");
}

// --- The cells ---

TEST(OutArgumentCells, EachFillWritesTheValueOfThisCallAndZeroesTheRest) {
  const PlayerContext other{7, 8, 9};
  const CellFill fromVehicle{0, SlotSource::vehicle};
  EXPECT_EQ(cellValue(fromVehicle, context), vehicle);
  const auto address = fillOutCell(3, cellValue(fromVehicle, context));
  ASSERT_EQ(address % 8, 0u);
  const auto* cell = outCellAt(address);
  ASSERT_NE(cell, nullptr);
  // A native writes a text and a Vector3 into it; the next fill must not show any of that.
  std::memset(const_cast<OutCell*>(cell)->bytes, 0xAB, outCellBytes);
  EXPECT_EQ(fillOutCell(3, cellValue(fromVehicle, other)), address);
  std::uint64_t slot = 0;
  std::memcpy(&slot, cell->bytes, sizeof slot);
  EXPECT_EQ(slot, 9u);
  for (std::size_t i = 8; i < outCellBytes; ++i) ASSERT_EQ(cell->bytes[i], 0) << i;
  fillOutCell(3, cellValue({std::bit_cast<std::uint32_t>(-0.5f), SlotSource::fixed}, other));
  float value = 0;
  std::memcpy(&value, cell->bytes, sizeof value);
  EXPECT_EQ(value, -0.5f);
}

TEST(OutArgumentCells, CellsAreDistinctAlignedAndFollowedByAGuardPageOfTheirOwn) {
  std::uint64_t previous = 0;
  for (std::size_t i = 0; i < maxOutCells; ++i) {
    const auto address = fillOutCell(i, 0);
    EXPECT_EQ(address % 8, 0u);
    if (i > 0) {
      EXPECT_EQ(address - previous, sizeof(OutCell));
    }
    EXPECT_EQ(outCellAt(address)->bytes, reinterpret_cast<const OutCell*>(address)->bytes);
    previous = address;
  }
  // The largest record a native of the catalogue writes through one pointer is 312 bytes.
  static_assert(sizeof(OutCell) >= 1024 && sizeof(OutCell) % 8 == 0);
  const auto first = fillOutCell(0, 0);
  const auto end = first + maxOutCells * sizeof(OutCell);
  const auto guard = reinterpret_cast<std::uintptr_t>(outGuard());
  EXPECT_EQ(guard, end) << "the guard starts right after the last cell";
  EXPECT_EQ(guard % outGuardBytes, 0u) << "and on a page boundary, so it is a page of its own";
  for (std::size_t i = 0; i < outGuardBytes; ++i) ASSERT_EQ(outGuard()[i], 0) << i;
  // Numbers a player writes are not cells, nor is an address inside a cell or the guard.
  for (const std::uint64_t number :
       {std::uint64_t{0}, std::uint64_t{123}, first + 8, first - 256, end, guard + 8})
    EXPECT_EQ(outCellAt(number), nullptr) << number;
}

TEST(OutArgumentCells, RoomAtAnAddressEndsWithItsCell) {
  const auto first = fillOutCell(0, 0);
  const auto end = first + maxOutCells * sizeof(OutCell);
  const std::pair<std::uint64_t, std::size_t> cases[] = {
      {first, outCellBytes},
      {first + 8, outCellBytes - 8},
      {first + outCellBytes - 1, 1},
      {first + outCellBytes, outCellBytes},  // the next cell
      {end - 1, 1},
      {end, 0},  // the guard
      {first - 1, 0},
      {0, 0},
      {123, 0},
  };
  for (const auto& [address, room] : cases) EXPECT_EQ(outCellRoomAt(address), room) << address;
}

TEST(OutArgumentCells, TheLoadAsksTheHostToMakeTheGuardReadOnly) {
  test::resetPluginState();
  prepareCallLists();
  const auto asked = sim::lastReadOnlyRequest();
  EXPECT_EQ(asked.start, outGuard());
  EXPECT_EQ(asked.bytes, outGuardBytes);
  EXPECT_FALSE(guardOutCells()) << "the simulated host protects nothing and says so";
}

// Which natives take the number of places in their pointer's first place, and what an "&N" for
// them asks the native to write.
TEST(OutArgumentCells, CountFirstNativesAskForTheirCountOfPlacesAndOneMore) {
  constexpr NativeHash nearbyVehicles = 0xCFF869CBFA210D82, nearbyPeds = 0x23F8F5FC7E8C4A6B;
  constexpr NativeHash dlcWeaponData = 0x79923CD21BECE14E;
  struct Case {
    NativeHash hash;
    std::size_t index;
    CellFill fill;
    std::optional<std::uint64_t> bytes;
  };
  const Case cases[] = {
      {nearbyVehicles, 1, {100, SlotSource::fixed}, 808},
      {nearbyVehicles, 1, {127, SlotSource::fixed}, 1024},  // the most a cell holds
      {nearbyVehicles, 1, {128, SlotSource::fixed}, 1032},
      {nearbyVehicles, 1, {0, SlotSource::fixed}, 8},
      {nearbyVehicles, 1, {0xFFFFFFFF, SlotSource::fixed}, 8 + 8 * 0xFFFFFFFFull},  // "&-1"
      {nearbyPeds, 1, {1100, SlotSource::fixed}, 8808},
      {nearbyVehicles, 1, {0, SlotSource::ped}, std::nullopt},  // known only at the call
      {nearbyVehicles, 0, {100, SlotSource::fixed}, std::nullopt},
      {nearbyPeds, 2, {100, SlotSource::fixed}, std::nullopt},
      {dlcWeaponData, 1, {100, SlotSource::fixed}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hash) + " " + std::to_string(c.index));
    EXPECT_EQ(takesCountFirst(c.hash, c.index), c.index == 1 && c.hash != dlcWeaponData);
    EXPECT_EQ(outArgumentBytes(c.hash, c.index, c.fill), c.bytes);
  }
  EXPECT_EQ(maxCountInCell, 127u);
  EXPECT_EQ(countFirstBytes(maxCountInCell), outCellBytes);
}

// --- Through the executor ---

// One native per pointee kind, each with a plain argument around its pointer so the slots beside
// a cell stay as they were.
constexpr const char* pointerNatives =
    " F(int a, float* p, int b)=0xF1\n"
    " B(int a, BOOL* p, int b)=0xF2\n"
    " H(int a, Hash* p, int b)=0xF3\n"
    " E(int a, Entity* p, int b)=0xF4\n"
    " V(int a, Vehicle* p, int b)=0xF5\n"
    " I(int a, int* p, int b)=0xF6\n"
    " A(int a, Any* p, int b)=0xF7\n"
    " P(int a, Ped* p, int b)=0xF8\n"
    " O(int a, Object* p, int b)=0xF9\n"
    " S(int a, ScrHandle* p, int b)=0xFA\n"
    " L(int a, Blip* p, int b)=0xFB\n"
    " X(int a, Vector3* p, int b)=0xFC\n"
    " T(int a, char* p, int b)=0xFD\n"
    " C(int a, Cam* p, int b)=0xFE\n"
    " TWO(Vector3* a, Vector3* b, float* c)=0xFF\n";

class OutArgumentCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::controls().ped = ped;
    sim::controls().player = player;
    sim::controls().vehicle = vehicle;
  }
  // Loads `natives` and a loop list of `calls` (a [HASH_LOOP] body).
  static void load(const std::string& natives, const std::string& calls) {
    test::resetPluginState();
    readNativeCatalogue(natives);
    readCallSections("[HASH_LOOP]\n" + calls);
    prepareCallLists();
    sim::clearTrace();
  }
  // The pushes of the last list call in the trace (after its nativeInit).
  static std::vector<sim::HostOp> lastCallPushes() {
    std::vector<sim::HostOp> pushes;
    for (const auto& op : sim::trace()) {
      if (op.kind == sim::OpKind::nativeInit) pushes.clear();
      if (op.kind == sim::OpKind::nativePush64) pushes.push_back(op);
    }
    return pushes;
  }
  // The bytes of a cell holding `low` and zeros.
  static std::string cellHolding(std::uint64_t low) {
    std::string bytes(outCellBytes, '\0');
    std::memcpy(bytes.data(), &low, sizeof low);
    return bytes;
  }
  test::ScratchDir dir;
};

TEST_F(OutArgumentCalls, EachFormPushesTheAddressOfACellHoldingItsValueAtCallTime) {
  struct Case {
    const char* call;
    std::uint64_t held;  // the cell's first 8 bytes when nativeCall ran; the rest is zero
  };
  const Case cases[] = {
      {"F(7, &, 9)", 0},
      {"F(7, &12.5, 9)", std::bit_cast<std::uint32_t>(12.5f)},
      {"F(7, & -0.5, 9)", 0xBF000000},
      {"B(7, &true, 9)", 1},
      {"B(7, &-1, 9)", 0xFFFFFFFF},  // a slot's low 32 bits, the rest zero
      {"H(7, &WEAPON_PISTOL, 9)", nameHash("WEAPON_PISTOL")},
      {"H(7, &0x1B06D571, 9)", 0x1B06D571},
      {"E(7, &ped, 9)", ped},
      {"V(7, &vehicle, 9)", vehicle},
      {"I(7, &42, 9)", 42},
      {"A(7, &Player, 9)", player},
      {"P(7, &ped, 9)", ped},
      {"O(7, &4294967295, 9)", 0xFFFFFFFF},
      {"S(7, &, 9)", 0},
      {"L(7, &3, 9)", 3},
      {"X(7, &, 9)", 0},
      {"T(7, &, 9)", 0},
      {"C(7, &, 9)", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    load(pointerNatives, std::string(c.call) + "\n");
    const auto outcome = runLoopList();
    ASSERT_FALSE(outcome.failure) << outcome.failure->error.what();
    EXPECT_EQ(outcome.callsInvoked, 1u);
    const auto pushes = lastCallPushes();
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_EQ(pushes[0].value, 7u);
    EXPECT_EQ(pushes[2].value, 9u);
    EXPECT_NE(outCellAt(pushes[1].value), nullptr);
    EXPECT_EQ(pushes[1].cell, cellHolding(c.held));
    EXPECT_TRUE(pushes[0].cell.empty());
  }
}

TEST_F(OutArgumentCalls, ACallGetsOneCellPerAmpersandAndTheNextCallReusesThem) {
  load(pointerNatives, "TWO(&, &, &1)\nV(1, &vehicle, 2)\n");
  ASSERT_FALSE(runLoopList().failure);
  std::vector<sim::HostOp> pushes;
  for (const auto& op : sim::trace())
    if (op.kind == sim::OpKind::nativePush64 && !op.cell.empty()) pushes.push_back(op);
  ASSERT_EQ(pushes.size(), 4u);
  EXPECT_NE(pushes[0].value, pushes[1].value);
  EXPECT_NE(pushes[1].value, pushes[2].value);
  EXPECT_EQ(pushes[2].cell, cellHolding(std::bit_cast<std::uint32_t>(1.0f)));
  EXPECT_EQ(pushes[3].value, pushes[0].value);  // cell 0 again, filled for the new call
  EXPECT_EQ(pushes[3].cell, cellHolding(vehicle));
}

TEST_F(OutArgumentCalls, CellsAreFilledAfreshOnTheNextFrame) {
  load(pointerNatives, "V(1, &vehicle, 2)\nF(1, &2.5, 2)\n");
  ASSERT_FALSE(runLoopList().failure);
  const auto first = lastCallPushes()[1].value;
  // What the natives left in the cells: a text, a Vector3, anything.
  std::memset(const_cast<OutCell*>(outCellAt(first))->bytes, 0xAB, outCellBytes);
  sim::controls().vehicle = 0x300;  // and the player has changed cars
  sim::clearTrace();
  ASSERT_FALSE(runLoopList().failure);
  std::vector<std::string> cells;
  for (const auto& op : sim::trace())
    if (op.kind == sim::OpKind::nativePush64 && !op.cell.empty()) cells.push_back(op.cell);
  EXPECT_EQ(cells, (std::vector<std::string>{cellHolding(0x300),
                                             cellHolding(std::bit_cast<std::uint32_t>(2.5f))}));
}

TEST_F(OutArgumentCalls, AWrongFormBeginsTheCallWithoutInvokingItAndDropsTheRest) {
  struct Case {
    const char* call;
    std::size_t argument;  // the failing one: the pushes before it are made
    const char* error;
  };
  const Case cases[] = {
      {"F(7, &fast, 9)", 1, "invalid decimal number after &"},
      {"F(7, &1e39, 9)", 1, "decimal number after & out of range"},
      {"B(7, &yes, 9)", 1, "invalid whole number after &"},
      {"B(7, &2147483648, 9)", 1, "whole number after & out of range"},
      {"V(7, &car, 9)", 1, "invalid number after &"},
      {"I(7, &4294967296, 9)", 1, "number after & out of range"},
      {"H(7, &0xZ, 9)", 1, "invalid number after &"},
      {"H(7, &0x100000000, 9)", 1, "number after & out of range"},
      {"X(7, &1.0, 9)", 1, "this pointer takes & alone, with no value after it"},
      {"T(7, &text, 9)", 1, "this pointer takes & alone, with no value after it"},
      {"C(7, &1, 9)", 1, "this pointer takes & alone, with no value after it"},
      {"TWO(&, &1, &)", 1, "this pointer takes & alone, with no value after it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    load(pointerNatives, std::string(c.call) + "\nI(1, &, 2)\n");
    const auto outcome = runLoopList();
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->callIndex, 0u);
    EXPECT_EQ(outcome.failure->argumentIndex, c.argument);
    EXPECT_STREQ(outcome.failure->error.what(), c.error);
    EXPECT_EQ(outcome.callsInvoked, 0u);
    const auto ops = test::nativeOpsWithoutContext();
    ASSERT_EQ(ops.size(), 1 + c.argument);  // nativeInit and the pushes before it; no call
    EXPECT_EQ(ops[0].kind, sim::OpKind::nativeInit);
  }
}

TEST_F(OutArgumentCalls, MoreAmpersandsInACallThanCellsIsAnError) {
  std::string params, all, tooMany;
  for (std::size_t i = 0; i <= maxOutCells; ++i) {
    params += (i ? ", " : "") + "int* p"s + std::to_string(i);
    all += (i ? ", &" : "&");
    tooMany += i < maxOutCells ? "0, " : "&";
  }
  // 33 pointer parameters: 32 "&" fit (one cell each), the 33rd does not.
  load(" MANY(" + params + ")=0x33\n", "MANY(" + all + ")\n");
  auto outcome = runLoopList();
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->argumentIndex, maxOutCells);
  EXPECT_STREQ(outcome.failure->error.what(),
               "more & arguments in one call than the plugin has cells");
  load(" MANY(" + params + ")=0x33\n", "MANY(" + tooMany + ")\n");  // numbers take no cell
  outcome = runLoopList();
  EXPECT_FALSE(outcome.failure);
}

// --- What a native writes into its cells ---

// Everything of the plugin's that a runaway write could reach: the prepared lists, the call
// lists, the settings.
struct PluginSnapshot {
  std::vector<std::tuple<NativeHash, bool, bool, bool, std::uint32_t, std::uint32_t>> calls;
  std::vector<std::tuple<SlotSource, std::uint8_t, std::uint64_t>> arguments;
  CallList loop;
  std::uint32_t key = 0;
  bool enabled = false;
  bool operator==(const PluginSnapshot&) const = default;
};
PluginSnapshot snapshot() {
  PluginSnapshot taken;
  for (const auto& list : preparedLists) {
    for (const auto& c : list.calls)
      taken.calls.emplace_back(c.hash, c.skipped, c.stops, c.fillsCells, c.firstArgument,
                               c.pushCount);
    for (const auto& a : list.arguments) taken.arguments.emplace_back(a.source, a.cell, a.value);
  }
  taken.loop = loopList;
  taken.key = settings.modActivateKey;
  taken.enabled = settings.defaultEnabled;
  return taken;
}

// The record-writing natives of the catalogue fill up to 312 bytes through one pointer; the
// count-first ones as many places as the count asks. A simulated native writes that many bytes
// (0xAB) through one of its cells, and meanwhile every other cell of the call must still hold
// what the plugin put there; afterwards the plugin's lists and settings are as they were, the
// guard holds nothing, and the next call of the list runs with its cell filled afresh.
TEST_F(OutArgumentCalls, ANativeWritingItsWholeRecordChangesNothingButItsOwnCell) {
  std::string many, manyArgs;
  for (std::size_t i = 0; i < maxOutCells; ++i) {
    many += (i ? ", " : "") + "Any* p"s + std::to_string(i);
    manyArgs += (i ? ", &" : "&") + std::to_string(i + 1);
  }
  const std::string natives =
      std::string(pointerNatives) + " RECORD(int index, Any* a, Any* b, Any* c)=0x312\n" +
      " MANY(" + many + ")=0x320\n" +
      " GET_PED_NEARBY_VEHICLES(Ped ped, Any* sizeAndVehs)=0xCFF869CBFA210D82\n";
  struct Case {
    std::string call;
    std::size_t through;  // the pointer argument written through, counted among the cells
    std::size_t bytes;    // 0: the count-first native, which writes what its count asks
  };
  const Case cases[] = {
      {"RECORD(0, &1, &2, &3)", 1, 312},  // GET_DLC_WEAPON_DATA's record
      {"RECORD(0, &1, &2, &3)", 0, outCellBytes},
      {"RECORD(0, &1, &2, &3)", 2, outCellBytes},
      {"MANY(" + manyArgs + ")", maxOutCells - 1, 312},
      {"MANY(" + manyArgs + ")", maxOutCells - 1, outCellBytes},  // up to the guard
      {"MANY(" + manyArgs + ")", 0, outCellBytes},
      {"GET_PED_NEARBY_VEHICLES(ped, &127)", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call + " through cell " + std::to_string(c.through));
    load(natives, c.call + "\nI(1, &5, 2)\n");
    const auto before = snapshot();
    std::vector<std::string> othersAtWrite;  // each other cell, checked after the write
    std::size_t written = 0;
    sim::controls().nativeWork = [&](std::uint64_t hash, const std::vector<std::uint64_t>& slots) {
      if (hash != 0x312 && hash != 0x320 && hash != 0xCFF869CBFA210D82) return;
      std::vector<std::uint64_t> cells;
      for (const auto slot : slots)
        if (outCellAt(slot) != nullptr) cells.push_back(slot);
      ASSERT_LT(c.through, cells.size());
      auto* target = reinterpret_cast<unsigned char*>(cells[c.through]);
      std::uint64_t count = 0;
      std::memcpy(&count, target, sizeof count);
      written = c.bytes != 0 ? c.bytes : countFirstBytes(count);
      ASSERT_LE(written, outCellRoomAt(cells[c.through]));
      std::memset(target, 0xAB, written);
      for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i == c.through) continue;
        const std::string held(reinterpret_cast<const char*>(cells[i]), outCellBytes);
        if (held != cellHolding(i + 1)) othersAtWrite.push_back("cell " + std::to_string(i));
      }
    };
    const auto outcome = runLoopList();
    sim::controls().nativeWork = nullptr;
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(outcome.callsInvoked, 2u) << "the call after it runs";
    EXPECT_EQ(written, c.bytes != 0 ? c.bytes : outCellBytes);
    EXPECT_EQ(othersAtWrite, std::vector<std::string>{}) << "other cells changed by the write";
    EXPECT_EQ(lastCallPushes()[1].cell, cellHolding(5)) << "the next call's cell, filled afresh";
    EXPECT_TRUE(snapshot() == before)
        << "the prepared lists, the call list or the settings changed";
    for (std::size_t i = 0; i < outGuardBytes; ++i) ASSERT_EQ(outGuard()[i], 0) << i;
  }
}

// --- What stays as it is ---

// Runs one call of a one-parameter native declared as `declaration` with `argument`; returns
// the pushed slots of that call and the error, if any.
std::pair<std::vector<std::uint64_t>, std::string> runOne(const std::string& declaration,
                                                          const std::string& argument) {
  test::resetPluginState();
  readNativeCatalogue(" ONE(" + declaration + ")=0x1\n");
  loopList.push_back({0x1, {argument}});
  prepareCallLists();
  sim::clearTrace();
  const auto outcome = runLoopList();
  std::vector<std::uint64_t> pushes;
  bool inCall = false;
  for (const auto& op : sim::trace()) {
    if (op.kind == sim::OpKind::nativeInit) inCall = op.value == 0x1;
    if (inCall && op.kind == sim::OpKind::nativePush64)
      pushes.push_back(op.hasText ? 0xC0FFEE : op.value);  // a text's address varies
  }
  return {pushes, outcome.failure ? outcome.failure->error.what() : ""};
}

TEST_F(OutArgumentCalls, AnAmpersandForAParameterThatIsNoPointerReadsAsBefore) {
  using Pushes = std::vector<std::uint64_t>;
  struct Case {
    const char* declaration;
    Pushes pushes;
    const char* error;
  };
  const Case cases[] = {
      {"int x", {}, "invalid stoi argument"},
      {"float x", {}, "invalid stof argument"},
      {"BOOL x", {}, "invalid stoi argument"},
      {"Entity x", {}, "invalid stoul argument"},
      {"Hash x", {nameHash("&vehicle")}, ""},
      {"const char* x", {0xC0FFEE}, ""},
      {"Ped x", {ped}, ""},
      {"Player x", {player}, ""},
      {"Vehicle x", {vehicle}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.declaration);
    const auto [pushes, error] = runOne(c.declaration, "&vehicle");
    EXPECT_EQ(pushes, c.pushes);
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(OutArgumentCalls, ANumberForAPointerParameterIsPushedAsBefore) {
  EXPECT_EQ(runOne("Vehicle* vehicle", "123"),
            std::make_pair(std::vector<std::uint64_t>{123}, ""s));
  EXPECT_EQ(runOne("float* z", "0"), std::make_pair(std::vector<std::uint64_t>{0}, ""s));
  EXPECT_EQ(runOne("Any* p", "x").second, "invalid stoi argument");
}

// The sim host reads the cell behind a pushed address when nativeCall runs, and only then.
TEST_F(OutArgumentCalls, TheRecordingHostSeesTheCellAsTheNativeDoes) {
  sim::clearTrace();
  host::nativeInit(0xEA386986E786A54F);
  const auto address = fillOutCell(0, vehicle);
  host::nativePush64(address);
  host::nativePush64(123);  // a number: not read
  fillOutCell(0, ped);      // the cell as it is when the call runs
  host::nativeCall();
  const auto& ops = sim::trace();
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ(ops[1].cell, cellHolding(ped));
  EXPECT_TRUE(ops[2].cell.empty());
}

}  // namespace
}  // namespace corvantide
