#include "exec/out_arguments.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>

#include "config/default_file.h"
#include "exec/executor.h"
#include "runtime/host.h"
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
  test::resetPluginState();
  readNativeCatalogue(
      " GET_GROUND_Z_FOR_3D_COORD(float x, float y, float z, float* groundZ, BOOL p4, BOOL p5)"
      "=0xC906A7DAB05C8D2B\n"
      " SET_RADIO_TO_STATION_NAME(const char* stationName)=0xC69EDA28699D5107\n"
      " DELETE_VEHICLE(Vehicle* vehicle)=0xEA386986E786A54F\n"
      " DELETE_VEHICLE(Vehicle vehicle)=0xEA386986E786A54F\n"  // redefined: no pointer now
      " TWO(int* a,, Vector3* b)=0x2\n");
  using P = Pointee;
  EXPECT_EQ(signatures.at(0xC906A7DAB05C8D2B).pointees,
            (std::vector<P>{P::none, P::none, P::none, P::floatValue, P::none, P::none}));
  EXPECT_TRUE(signatures.at(0xC69EDA28699D5107).pointees.empty());
  EXPECT_TRUE(signatures.at(0xEA386986E786A54F).pointees.empty());
  EXPECT_EQ(signatures.at(0x2).pointees, (std::vector<P>{P::handle, P::vector3}));
  EXPECT_EQ(pointeeOf(signatures.at(0x2), 1), P::vector3);
  EXPECT_EQ(pointeeOf(signatures.at(0x2), 2), P::none);
  test::resetPluginState();
}

TEST(OutArgumentCatalogue, DefaultCatalogueHas699PointerParameters) {
  test::resetPluginState();
  readNativeCatalogue(defaultConfigurationText);
  std::map<Pointee, int> counts;
  std::size_t largest = 0;
  for (const auto& [hash, signature] : signatures) {
    std::size_t pointers = 0;
    for (std::size_t i = 0; i < signature.params.size(); ++i) {
      const auto pointee = pointeeOf(signature, i);
      if (pointee == Pointee::none) continue;
      ++counts[pointee];
      ++pointers;
      EXPECT_EQ(signature.params[i], ParamType::INT) << hash;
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
  test::resetPluginState();
}

// --- The "&" conversion ---

TEST(OutArgumentConversion, FormsFillTheCellByWhatThePointerPointsTo) {
  struct Case {
    const char* text;
    Pointee pointee;
    CellFill fill;
  };
  const auto fixed = [](std::uint32_t value) { return CellFill{value, CellSource::fixed}; };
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
      {"&vehicle", Pointee::handle, {0, CellSource::vehicle}},
      {"&Ped", Pointee::handle, {0, CellSource::ped}},
      {"&PLAYER", Pointee::handle, {0, CellSource::player}},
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
  const auto address = fillOutCell(3, {0, CellSource::vehicle}, context);
  ASSERT_EQ(address % 8, 0u);
  const auto* cell = outCellAt(address);
  ASSERT_NE(cell, nullptr);
  // A native writes a text and a Vector3 into it; the next fill must not show any of that.
  std::memset(const_cast<OutCell*>(cell)->bytes, 0xAB, outCellBytes);
  EXPECT_EQ(fillOutCell(3, {0, CellSource::vehicle}, other), address);
  std::uint64_t slot = 0;
  std::memcpy(&slot, cell->bytes, sizeof slot);
  EXPECT_EQ(slot, 9u);
  for (std::size_t i = 8; i < outCellBytes; ++i) ASSERT_EQ(cell->bytes[i], 0) << i;
  fillOutCell(3, {std::bit_cast<std::uint32_t>(-0.5f), CellSource::fixed}, other);
  float value = 0;
  std::memcpy(&value, cell->bytes, sizeof value);
  EXPECT_EQ(value, -0.5f);
}

TEST(OutArgumentCells, CellsAreDistinctAlignedAndLargeEnough) {
  std::uint64_t previous = 0;
  for (std::size_t i = 0; i < maxOutCells; ++i) {
    const auto address = fillOutCell(i, {}, context);
    EXPECT_EQ(address % 8, 0u);
    if (i > 0) {
      EXPECT_EQ(address - previous, sizeof(OutCell));
    }
    EXPECT_EQ(outCellAt(address)->bytes, reinterpret_cast<const OutCell*>(address)->bytes);
    previous = address;
  }
  static_assert(sizeof(OutCell) >= 3 * 8 && sizeof(OutCell) >= 256);
  // Numbers a player writes are not cells, nor is an address inside a cell.
  const auto first = fillOutCell(0, {}, context);
  for (const std::uint64_t number : {std::uint64_t{0}, std::uint64_t{123}, first + 8, first - 256,
                                     first + maxOutCells * sizeof(OutCell)})
    EXPECT_EQ(outCellAt(number), nullptr) << number;
}

// --- What stays as it is ---

class OutArgumentCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    test::resetPluginState();
    sim::controls().ped = ped;
    sim::controls().player = player;
    sim::controls().vehicle = vehicle;
  }
  void TearDown() override { test::resetPluginState(); }
  // Runs one call of a one-parameter native declared as `declaration` with `argument`; returns
  // the pushed slots of that call and the error, if any.
  std::pair<std::vector<std::uint64_t>, std::string> run(const std::string& declaration,
                                                         const std::string& argument) {
    test::resetPluginState();
    sim::clearTrace();
    readNativeCatalogue(" ONE(" + declaration + ")=0x1\n");
    loopList.push_back({0x1, {argument}});
    const auto failure = runLoopList();
    std::vector<std::uint64_t> pushes;
    bool inCall = false;
    for (const auto& op : sim::trace()) {
      if (op.kind == sim::OpKind::nativeInit) inCall = op.value == 0x1;
      if (inCall && op.kind == sim::OpKind::nativePush64)
        pushes.push_back(op.hasText ? 0xC0FFEE : op.value);  // a text's address varies
    }
    return {pushes, failure ? failure->error.what() : ""};
  }
  test::ScratchDir dir;
};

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
    const auto [pushes, error] = run(c.declaration, "&vehicle");
    EXPECT_EQ(pushes, c.pushes);
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(OutArgumentCalls, ANumberForAPointerParameterIsPushedAsBefore) {
  EXPECT_EQ(run("Vehicle* vehicle", "123"), std::make_pair(std::vector<std::uint64_t>{123}, ""s));
  EXPECT_EQ(run("float* z", "0"), std::make_pair(std::vector<std::uint64_t>{0}, ""s));
  EXPECT_EQ(run("Any* p", "x").second, "invalid stoi argument");
}

// The sim host reads the cell behind a pushed address when nativeCall runs, and only then.
TEST_F(OutArgumentCalls, TheRecordingHostSeesTheCellAsTheNativeDoes) {
  sim::clearTrace();
  host::nativeInit(0xEA386986E786A54F);
  const auto address = fillOutCell(0, {0, CellSource::vehicle}, context);
  host::nativePush64(address);
  host::nativePush64(123);                        // a number: not read
  fillOutCell(0, {0, CellSource::ped}, context);  // the cell as it is when the call runs
  host::nativeCall();
  const auto& ops = sim::trace();
  ASSERT_EQ(ops.size(), 4u);
  ASSERT_EQ(ops[1].cell.size(), outCellBytes);
  std::uint32_t held = 0;
  std::memcpy(&held, ops[1].cell.data(), sizeof held);
  EXPECT_EQ(held, ped);
  EXPECT_TRUE(ops[2].cell.empty());
}

}  // namespace
}  // namespace corvantide
