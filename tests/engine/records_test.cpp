// Records to and from JSON (the cloud records) and XML (the local save
// document).
#include "platform/records/Json.h"
#include "platform/records/Record.h"
#include "platform/records/Xml.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Records in the global namespace, as the game's scripts declare theirs.
struct CommonData {
  std::string userName;
  int32_t userCurrentLevel = 0;
  int32_t userScore = 0;
  friend bool operator==(const CommonData&, const CommonData&) = default;
};
// The macro lists fields by name, and this order is the order toJson and toXml write them in. The
// names double as JSON members and XML elements, so renaming a field changes the stored form.
S3D_RECORD(CommonData, userName, userCurrentLevel, userScore)

struct UserLevelData {
  // Two int32_t fields and a defaulted operator== let the tests compare whole vectors of this
  // record with EXPECT_EQ.
  int32_t levelNo = 0;
  int32_t startCount = 0;
  friend bool operator==(const UserLevelData&, const UserLevelData&) = default;
};
S3D_RECORD(UserLevelData, levelNo, startCount)

struct CloudPlayerData {
  std::string cmData;
  std::string userLvlData;
};
S3D_RECORD(CloudPlayerData, cmData, userLvlData)

struct GameData {
  // The two defaults differ on purpose for the reading tests: an absent element must leave
  // volumeOn true and isFeedBackDone false, so a reader that zeroed the fields would show.
  bool volumeOn = true;
  bool isFeedBackDone = false;
};
S3D_RECORD(GameData, volumeOn, isFeedBackDone)

// Records in another namespace, nested and with every supported field type.
namespace game::detail {

// The values start at 1, and both formats carry the number rather than the name: Side::One is
// written as 1, and an XML side of 2 reads as Side::Two.
enum class Side : int32_t { One = 1, Two = 2 };

// This record has no operator==, so tests compare it through sameEverything. The non-empty default
// of text shows whether a read replaced the field or kept it.
struct Everything {
  std::string text = "default";
  bool flag = false;
  int32_t small = 0;
  int64_t big = 0;
  float single = 0;
  double precise = 0;
  Side side = Side::One;
};
S3D_RECORD(Everything, text, flag, small, big, single, precise, side)

struct Board {
  std::string name;
  Everything settings;
  std::vector<int32_t> boxes;
  std::vector<std::string> labels;
  std::vector<UserLevelData> levels;
  // std::vector<bool> yields proxy objects instead of bool references, so generic item code that
  // binds a reference to each element does not work for it as it does for the vectors above.
  std::vector<bool> flags;
};
S3D_RECORD(Board, name, settings, boxes, labels, levels, flags)

struct Outer {
  struct Inner {
    int32_t a = 0;
  };
};
// The type is registered from the enclosing namespace under its qualified name, yet its record
// name is only the last part, "Inner".
S3D_RECORD(Outer::Inner, a)

struct Nothing {};
// A record may have no fields at all. It has a field count of 0 and is written as {} in JSON and
// as a self-closed root element in XML.
S3D_RECORD(Nothing)

}  // namespace game::detail

namespace s3d {
namespace {

using game::detail::Board;
using game::detail::Everything;
using game::detail::Side;

// The floating-point fields are compared exactly because a round trip must lose nothing. A NaN is
// unequal to itself, so samples holding one need std::isnan instead. A field added to Everything
// must be added here too, or a difference in it would go unnoticed.
bool sameEverything(const Everything& a, const Everything& b) {
  return a.text == b.text && a.flag == b.flag && a.small == b.small && a.big == b.big && a.single == b.single &&
         a.precise == b.precise && a.side == b.side;
}

Everything sampleEverything() {
  Everything e;
  // One string mixes characters that are special in JSON (quotes, backslash, controls) with those
  // special in XML (angle brackets, ampersand), plus two-, three- and four-byte UTF-8 sequences.
  // The carriage return matters for XML, where a parser turns a raw one into a line feed.
  e.text = "a \"b\" \\ c\nd\te ünï ✓ 🐍 <x> & 'y' \r end";
  e.flag = true;
  // The smallest int32_t is built by subtraction because 2147483648 does not fit an int literal.
  // Together with the largest int64_t below it puts the integer fields at the ends of their
  // ranges.
  e.small = -2147483647 - 1;
  e.big = 9223372036854775807LL;
  e.single = 0.1f;
  // The tiny exponent forces the writers to use exponent notation or many digits, and the value
  // must still come back bit for bit equal under ==.
  e.precise = -1234.5678e-200;
  e.side = Side::Two;
  return e;
}

Board sampleBoard() {
  Board b;
  b.name = "main";
  b.settings = sampleEverything();
  b.boxes = {1, 38, 100};
  // The empty string must stay an item of its own, so the vector comes back with three labels, not
  // two.
  b.labels = {"", "two words", "<three>"};
  b.levels = {{0, 3}, {1, 5}};
  b.flags = {true, false};
  return b;
}

// Comparing member by member lets a failure name the field that differs, and settings goes through
// sameEverything for want of an operator==.
void expectSameBoard(const Board& a, const Board& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_TRUE(sameEverything(a.settings, b.settings));
  EXPECT_EQ(a.boxes, b.boxes);
  EXPECT_EQ(a.labels, b.labels);
  EXPECT_EQ(a.levels, b.levels);
  EXPECT_EQ(a.flags, b.flags);
}

// ------------------------------------------------------------------ Record

TEST(RecordFields, NamesAndOrderAreAsDeclared) {
  // The names and counts are checked at compile time, so a mistake in the record description stops
  // the build instead of failing a run. Namespaces and enclosing types are dropped from the name.
  static_assert(records::recordName<CommonData>() == "CommonData");
  static_assert(records::recordName<Everything>() == "Everything");
  static_assert(records::recordName<game::detail::Outer::Inner>() == "Inner");
  static_assert(records::fieldCount<CommonData>() == 3);
  static_assert(records::fieldCount<game::detail::Nothing>() == 0);
  static_assert(records::Record<GameData>);
  static_assert(!records::Record<std::string>);

  std::vector<std::string> names;
  const CommonData data{"p", 5, 380};
  records::forEachField(data, [&](std::string_view name, const auto&) { names.emplace_back(name); });
  EXPECT_EQ(names, (std::vector<std::string>{"userName", "userCurrentLevel", "userScore"}));

  CommonData target;
  // The field is chosen by a run-time string, so the generic visitor has to compile for the string
  // field as well as the integers. The type test confines the assignment to int32_t members;
  // without it, std::string would also accept 7, as a single character.
  bool found = records::visitField(target, "userScore", [](auto& member) {
    if constexpr (std::is_same_v<std::decay_t<decltype(member)>, int32_t>) member = 7;
  });
  EXPECT_TRUE(found);
  EXPECT_EQ(target.userScore, 7);
  // An unknown name is reported by the false result, and the visitor has nothing to visit.
  EXPECT_FALSE(records::visitField(target, "nope", [](auto&) {}));
}

// -------------------------------------------------------------------- JSON

TEST(JsonRecords, WritesCompactMembersInDeclaredOrder) {
  EXPECT_EQ(toJson(CommonData{"Player", 5, 380}), R"({"userName":"Player","userCurrentLevel":5,"userScore":380})");
  EXPECT_EQ(toJson(UserLevelData{0, 3}), R"({"levelNo":0,"startCount":3})");
  EXPECT_EQ(toJson(GameData{}), R"({"volumeOn":true,"isFeedBackDone":false})");
  EXPECT_EQ(toJson(game::detail::Nothing{}), "{}");
}

TEST(JsonRecords, EscapesStringsExactly) {
  CommonData data{"say \"hi\" \\ back\nünï ✓ 🐍\t\x01/", -1, 2147483647};
  EXPECT_EQ(toJson(data),
            "{\"userName\":\"say \\\"hi\\\" \\\\ back\\nünï ✓ 🐍\\t\\u0001/\","
            "\"userCurrentLevel\":-1,\"userScore\":2147483647}");
  CommonData back;
  ASSERT_TRUE(fromJson(toJson(data), back));
  EXPECT_EQ(back, data);
}

TEST(JsonRecords, NumbersTakeTheirShortestForm) {
  Everything e;
  e.single = 0.1f;
  e.precise = 0.1;
  // The smallest int64_t is also written as a subtraction, since 9223372036854775808 fits no
  // signed literal.
  e.big = -9223372036854775807LL - 1;
  std::string json = toJson(e);
  // The trailing comma in the pattern makes the match exact: a float widened to double before
  // printing would give 0.10000000149011612 and miss it.
  EXPECT_NE(json.find("\"single\":0.1,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"precise\":0.1,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"big\":-9223372036854775808,"), std::string::npos) << json;
  // side is the last field, so the closing brace follows its number directly.
  EXPECT_NE(json.find("\"side\":1}"), std::string::npos) << json;
}

TEST(JsonRecords, NegativeZeroKeepsItsSign) {
  // "-0" would read back as the integer 0: the sign is written so it survives.
  Everything e;
  e.single = -0.0f;
  e.precise = -0.0;
  const std::string json = toJson(e);
  EXPECT_NE(json.find("\"single\":-0.0,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"precise\":-0.0,"), std::string::npos) << json;
  Everything back;
  ASSERT_TRUE(fromJson(json, back));
  // -0.0 == 0.0 is true, so an equality check could not see a lost sign; only signbit can.
  EXPECT_TRUE(std::signbit(back.single));
  EXPECT_TRUE(std::signbit(back.precise));
  EXPECT_EQ(toJson(back), json);
}

TEST(JsonRecords, RoundTripsEveryFieldType) {
  Board board = sampleBoard();
  std::string json = toJson(board);
  Board back;
  std::string error;
  ASSERT_TRUE(fromJson(json, back, &error)) << error;
  expectSameBoard(back, board);
  // Writing the result again and comparing the texts also catches differences that the field
  // comparison cannot see.
  EXPECT_EQ(toJson(back), json);
}

TEST(JsonRecords, NestedRecordsAndVectorsHaveTheirJsonShapes) {
  Board b;
  b.name = "n";
  b.boxes = {1, 2};
  b.levels = {{3, 4}};
  // Nested records become objects, vectors become arrays and an empty vector becomes [] rather
  // than being left out. A float of zero is written as 0, without a fraction.
  EXPECT_EQ(toJson(b),
            R"({"name":"n","settings":{"text":"default","flag":false,"small":0,"big":0,"single":0,"precise":0,)"
            R"("side":1},"boxes":[1,2],"labels":[],"levels":[{"levelNo":3,"startCount":4}],"flags":[]})");
}

TEST(JsonRecords, NonFiniteNumbersWriteNullAndReadNaN) {
  Everything e;
  e.single = INFINITY;
  e.precise = NAN;
  std::string json = toJson(e);
  // JSON has no form for infinity or NaN, so both become null. The kind of value is lost: the
  // infinity written here reads back as NaN.
  EXPECT_NE(json.find("\"single\":null,\"precise\":null"), std::string::npos) << json;
  Everything back;
  ASSERT_TRUE(fromJson(json, back));
  EXPECT_TRUE(std::isnan(back.single));
  EXPECT_TRUE(std::isnan(back.precise));
}

TEST(JsonRecords, AbsentMembersKeepTheFieldAndUnknownOnesAreSkipped) {
  CommonData data;
  std::string error;
  // Members arrive out of declared order, and the unknown ones hold nested values that must be
  // skipped whole for the reader to reach userName. userCurrentLevel is absent and so stays 0.
  ASSERT_TRUE(fromJson(R"({"userScore":380,"extra":{"deep":[1,{"x":null}]},"more":"text","userName":"P"})", data,
                       &error))
      << error;
  EXPECT_EQ(data, (CommonData{"P", 0, 380}));

  CommonData empty;
  ASSERT_TRUE(fromJson("{}", empty));
  EXPECT_EQ(empty, CommonData{});

  // A nested record reads into the value already there.
  Board board;
  board.settings.text = "kept";
  ASSERT_TRUE(fromJson(R"({"settings":{"small":4}})", board));
  EXPECT_EQ(board.settings.text, "kept");
  EXPECT_EQ(board.settings.small, 4);
}

TEST(JsonRecords, IntegralNumbersReadIntoIntegerFields) {
  CommonData data;
  // A number with a fraction part of zero still counts as an integer, so 5.0 reads as 5, whereas
  // 1.5 is refused in the malformed cases below. The reverse also works: 3 and -2 read into
  // floating-point fields.
  ASSERT_TRUE(fromJson(R"({"userScore":5.0,"userCurrentLevel":-0})", data));
  EXPECT_EQ(data.userScore, 5);
  Everything e;
  ASSERT_TRUE(fromJson(R"({"single":3,"precise":-2})", e));
  EXPECT_EQ(e.single, 3.0f);
  EXPECT_EQ(e.precise, -2.0);
}

TEST(JsonRecords, MalformedTextOrWrongTypesFailAndLeaveTheRecordAlone) {
  struct Case {
    const char* text;
    const char* inError;
  };
  // The first six texts break JSON syntax, the next three are valid JSON without an object at the
  // top, and the rest have a member of the wrong type or out of range. 2147483648 and -2147483649
  // lie one step outside int32_t on either side.
  const std::vector<Case> cases = {
      {"", "not JSON"},
      {"{", "not JSON"},
      {R"({"userName":})", "not JSON"},
      {R"({"userName":"a",})", "not JSON"},
      {R"({"userName":"a"} trailing)", "not JSON"},
      {R"({'userName':'a'})", "not JSON"},
      {"[1,2]", "top level: expected an object, found array"},
      {"null", "top level: expected an object, found null"},
      {"\"text\"", "top level: expected an object"},
      {R"({"userName":"ok","userScore":"380"})", "userScore: expected an integer, found string"},
      {R"({"userName":5})", "userName: expected a string, found number"},
      {R"({"userScore":1.5})", "userScore: expected an integer"},
      {R"({"userScore":2147483648})", "userScore: expected an integer in [-2147483648, 2147483647]"},
      {R"({"userScore":-2147483649})", "userScore: expected an integer in"},
      {R"({"userScore":null})", "userScore: expected an integer, found null"},
      {R"({"userScore":true})", "userScore: expected an integer, found boolean"},
  };
  for (const Case& c : cases) {
    // The starting values match none of the inputs. One case has a good userName of "ok" before a
    // bad userScore, so finding "before" afterwards proves that fields read ahead of an error are
    // not kept.
    CommonData data{"before", 1, 2};
    std::string error;
    EXPECT_FALSE(fromJson(c.text, data, &error)) << c.text;
    EXPECT_NE(error.find(c.inError), std::string::npos) << c.text << " -> " << error;
    EXPECT_EQ(data, (CommonData{"before", 1, 2})) << c.text;
  }
  // Errors deep inside say where.
  Board board;
  std::string error;
  // Indexes in error paths count from zero: the first level is good and the second has a string,
  // hence levels[1].
  EXPECT_FALSE(fromJson(R"({"levels":[{"levelNo":1},{"levelNo":"x"}]})", board, &error));
  EXPECT_NE(error.find("levels[1].levelNo: expected an integer"), std::string::npos) << error;
  EXPECT_FALSE(fromJson(R"({"flags":[true,1]})", board, &error));
  EXPECT_NE(error.find("flags[1]: expected true or false"), std::string::npos) << error;
  EXPECT_FALSE(fromJson(R"({"settings":[]})", board, &error));
  EXPECT_NE(error.find("settings: expected an object, found array"), std::string::npos) << error;
  // No error pointer is fine too.
  EXPECT_FALSE(fromJson("{", board));
}

TEST(JsonRecords, CloudRecordsCarryInnerRecordsAsJsonStrings) {
  CommonData common{"Zoë \"the\" player", 5, 380};
  UserLevelData first{0, 3};
  UserLevelData second{1, 12};
  // The inner records travel as text, and the two levels are joined by an underscore, so
  // userLvlData as a whole is not one JSON value.
  CloudPlayerData outer{toJson(common), toJson(first) + "_" + toJson(second)};

  std::string text = toJson(outer);
  // Quotes of the inner JSON are escaped once more by the outer one. A quote in the player's name
  // is already \" in the inner text, and both of its characters get escaped, giving \\\" here.
  EXPECT_EQ(text,
            R"({"cmData":"{\"userName\":\"Zoë \\\"the\\\" player\",\"userCurrentLevel\":5,\"userScore\":380}",)"
            R"("userLvlData":"{\"levelNo\":0,\"startCount\":3}_{\"levelNo\":1,\"startCount\":12}"})");

  CloudPlayerData back;
  std::string error;
  ASSERT_TRUE(fromJson(text, back, &error)) << error;
  EXPECT_EQ(back.cmData, outer.cmData);
  EXPECT_EQ(back.userLvlData, outer.userLvlData);

  CommonData commonBack;
  ASSERT_TRUE(fromJson(back.cmData, commonBack, &error)) << error;
  EXPECT_EQ(commonBack, common);
  // Searching for the underscore together with its braces avoids a match on a bare underscore. The
  // first level's text is 28 characters long, so cut is 27, the index of its closing brace:
  // substr(0, 28) keeps that brace and substr(29) starts at the second opening one.
  auto cut = back.userLvlData.find("}_{");
  ASSERT_NE(cut, std::string::npos);
  UserLevelData a;
  UserLevelData b;
  ASSERT_TRUE(fromJson(back.userLvlData.substr(0, cut + 1), a));
  ASSERT_TRUE(fromJson(back.userLvlData.substr(cut + 2), b));
  EXPECT_EQ(a, first);
  EXPECT_EQ(b, second);

  // A stored node without userLvlData loads with it empty.
  CloudPlayerData partial;
  ASSERT_TRUE(fromJson(R"({"cmData":"{}"})", partial));
  EXPECT_EQ(partial.cmData, "{}");
  EXPECT_EQ(partial.userLvlData, "");
}

// --------------------------------------------------------------------- XML

constexpr const char* kDefaultSave =
    "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n"
    "<GameData xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n"
    "  <volumeOn>true</volumeOn>\n"
    "  <isFeedBackDone>false</isFeedBackDone>\n"
    "</GameData>";

TEST(XmlRecords, WritesTheSerializersDocumentForTheSave) {
  // The text is compared as a whole, so the indentation, the order of the namespace declarations
  // and the missing final line break are all part of the format.
  EXPECT_EQ(toXml(GameData{}), kDefaultSave);
  GameData rated{false, true};
  EXPECT_EQ(toXml(rated),
            "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n"
            "<GameData xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n"
            "  <volumeOn>false</volumeOn>\n"
            "  <isFeedBackDone>true</isFeedBackDone>\n"
            "</GameData>");
}

TEST(XmlRecords, WritesNestedRecordsVectorsAndEmptyValues) {
  Board b;
  // An empty string gives the same self-closed element as an empty vector: compare name and labels
  // in the expected text.
  b.name = "";
  b.settings.text = "a<b&c>d";
  b.settings.single = 1e20f;
  b.settings.precise = -0.5;
  b.boxes = {1, 2};
  b.levels = {{3, 4}};
  b.flags = {true};
  // Vector items are named after their type, not their field: int, boolean, or the record's own
  // name. XML also writes exponents its own way, with 1e20f becoming 1E+20.
  EXPECT_EQ(toXml(b),
            "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n"
            "<Board xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n"
            "  <name />\n"
            "  <settings>\n"
            "    <text>a&lt;b&amp;c&gt;d</text>\n"
            "    <flag>false</flag>\n"
            "    <small>0</small>\n"
            "    <big>0</big>\n"
            "    <single>1E+20</single>\n"
            "    <precise>-0.5</precise>\n"
            "    <side>1</side>\n"
            "  </settings>\n"
            "  <boxes>\n"
            "    <int>1</int>\n"
            "    <int>2</int>\n"
            "  </boxes>\n"
            "  <labels />\n"
            "  <levels>\n"
            "    <UserLevelData>\n"
            "      <levelNo>3</levelNo>\n"
            "      <startCount>4</startCount>\n"
            "    </UserLevelData>\n"
            "  </levels>\n"
            "  <flags>\n"
            "    <boolean>true</boolean>\n"
            "  </flags>\n"
            "</Board>");
  EXPECT_EQ(toXml(game::detail::Nothing{}),
            "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n"
            "<Nothing xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" />");
}

TEST(XmlRecords, RoundTripsEveryFieldType) {
  Board board = sampleBoard();
  std::string xml = toXml(board);
  Board back;
  std::string error;
  ASSERT_TRUE(fromXml(xml, back, &error)) << error;
  expectSameBoard(back, board);
  EXPECT_EQ(toXml(back), xml);

  GameData save{false, true};
  GameData saveBack;
  ASSERT_TRUE(fromXml(toXml(save), saveBack, &error)) << error;
  EXPECT_FALSE(saveBack.volumeOn);
  EXPECT_TRUE(saveBack.isFeedBackDone);
}

TEST(XmlRecords, StringsKeepTheirWhitespaceAndControls) {
  Everything e;
  // These are the strings XML tends to alter. Parsers may drop or trim blank text and turn \r\n
  // into \n, control characters such as \x01 lie outside XML 1.0's character set, and ]]> may not
  // stand unescaped in content. Each must come back unchanged.
  for (std::string text : {"  padded  ", " ", "cr\r\nlf", "\ttab", "\x01\x1f", "]]>", "ünï ✓ 🐍"}) {
    e.text = text;
    Everything back;
    std::string error;
    ASSERT_TRUE(fromXml(toXml(e), back, &error)) << error;
    EXPECT_EQ(back.text, text);
  }
}

TEST(XmlRecords, NonFiniteNumbersUseTheSchemaForms) {
  Everything e;
  e.single = -INFINITY;
  e.precise = NAN;
  std::string xml = toXml(e);
  // XML Schema has names for these values, so unlike JSON, which writes null, the XML form keeps
  // an infinity and its sign through a round trip.
  EXPECT_NE(xml.find("<single>-INF</single>"), std::string::npos);
  EXPECT_NE(xml.find("<precise>NaN</precise>"), std::string::npos);
  Everything back;
  ASSERT_TRUE(fromXml(xml, back));
  EXPECT_EQ(back.single, -INFINITY);
  EXPECT_TRUE(std::isnan(back.precise));
}

TEST(XmlRecords, ReadsTolerantly) {
  struct Case {
    const char* what;
    const char* body;  // the root's children
    bool volumeOn;
    bool isFeedBackDone;
  };
  // The two flags are the values expected after the read, in field order. The empty body therefore
  // expects true and false, the record's defaults.
  const std::vector<Case> cases = {
      {"both present", "<volumeOn>false</volumeOn><isFeedBackDone>true</isFeedBackDone>", false, true},
      {"no volumeOn keeps its default", "<isFeedBackDone>true</isFeedBackDone>", true, true},
      {"no isFeedBackDone keeps its default", "<volumeOn>false</volumeOn>", false, false},
      {"nothing", "", true, false},
      {"unknown elements skipped", "<extra>x</extra><volumeOn>false</volumeOn><deep><a>1</a></deep>", false, false},
      {"1 and 0", "<volumeOn>0</volumeOn><isFeedBackDone>1</isFeedBackDone>", false, true},
      {"whitespace around", "<volumeOn>\n  false \t</volumeOn><isFeedBackDone> 1 </isFeedBackDone>", false, true},
      {"other order", "<isFeedBackDone>true</isFeedBackDone><volumeOn>false</volumeOn>", false, true},
      {"repeated: last wins", "<volumeOn>false</volumeOn><volumeOn>true</volumeOn>", true, false},
      {"comments and CDATA", "<!-- c --><volumeOn><![CDATA[false]]></volumeOn>", false, false},
  };
  for (const Case& c : cases) {
    std::string doc = std::string("<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<GameData ") +
                      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">" +
                      c.body + "</GameData>";
    // A fresh record for each case means a field the body does not mention shows its default, not
    // a value left by the previous case.
    GameData data;
    std::string error;
    ASSERT_TRUE(fromXml(doc, data, &error)) << c.what << ": " << error;
    EXPECT_EQ(data.volumeOn, c.volumeOn) << c.what;
    EXPECT_EQ(data.isFeedBackDone, c.isFeedBackDone) << c.what;
  }
  // No declaration or namespace declarations needed either.
  GameData bare;
  ASSERT_TRUE(fromXml("<GameData><isFeedBackDone>true</isFeedBackDone></GameData>", bare));
  EXPECT_TRUE(bare.isFeedBackDone);
}

TEST(XmlRecords, RefusesWhatIsNotASaveDocument) {
  struct Case {
    const char* text;
    const char* inError;
  };
  // Each text fails at one of several stages: parsing, finding exactly one root with nothing
  // outside it, matching the root's name and namespace, or converting a value. Names are
  // case-sensitive, and a prefixed GameData is refused like a different name. Booleans take only
  // true, false, 1 and 0, so True and an empty element fail.
  const std::vector<Case> cases = {
      {"", "not well-formed"},
      {"<?xml version=\"1.0\"?>", "no root element"},
      {"just text", "not well-formed"},
      {"<GameData>", "not well-formed"},
      {"<GameData><volumeOn>true</GameData>", "not well-formed"},
      {"<GameData></gamedata>", "not well-formed"},
      {"<GameData a=\"1 /></GameData>", "not well-formed"},
      {"<GameData/><GameData/>", "more than one root element"},
      {"<GameData/>tail", "text outside the root element"},
      {"<Other><volumeOn>false</volumeOn></Other>", "expected the root element GameData, found 'element Other'"},
      {"<gamedata/>", "expected the root element GameData"},
      {"<x:GameData xmlns:x=\"urn:x\"/>", "expected the root element GameData"},
      {"<GameData xmlns=\"urn:other\"/>", "expected no namespace"},
      {"<GameData><volumeOn>yes</volumeOn></GameData>", "GameData/volumeOn: expected true, false, 1 or 0, found 'yes'"},
      {"<GameData><volumeOn>True</volumeOn></GameData>", "GameData/volumeOn"},
      {"<GameData><volumeOn></volumeOn></GameData>", "GameData/volumeOn"},
  };
  for (const Case& c : cases) {
    // These values are the reverse of the defaults, so a failed read that reset the record would
    // be caught, as would one that wrote fields before finding the error.
    GameData data{false, true};
    std::string error;
    EXPECT_FALSE(fromXml(c.text, data, &error)) << c.text;
    EXPECT_NE(error.find(c.inError), std::string::npos) << c.text << " -> " << error;
    EXPECT_FALSE(data.volumeOn) << c.text;
    EXPECT_TRUE(data.isFeedBackDone) << c.text;
  }
}

TEST(XmlRecords, NumbersReadWithTheSchemaRules) {
  Everything e;
  std::string error;
  // Surrounding blanks and a leading plus sign are accepted for integers, and 1e3 reads as 1000.
  // The elements that are left out keep their defaults.
  ASSERT_TRUE(fromXml("<Everything><small> +42 </small><big>-7</big><single>1e3</single>"
                      "<precise>INF</precise><side>2</side></Everything>",
                      e, &error))
      << error;
  EXPECT_EQ(e.small, 42);
  EXPECT_EQ(e.big, -7);
  EXPECT_EQ(e.single, 1000.0f);
  EXPECT_EQ(e.precise, INFINITY);
  EXPECT_EQ(e.side, Side::Two);
  // In turn: one past the int32_t maximum, a fraction in an integer field, hexadecimal, a doubled
  // sign, letters, and an empty element, which is an error and not zero.
  for (const char* bad : {"<Everything><small>2147483648</small></Everything>",
                          "<Everything><small>1.5</small></Everything>", "<Everything><small>0x10</small></Everything>",
                          "<Everything><big>+-1</big></Everything>", "<Everything><single>abc</single></Everything>",
                          "<Everything><precise></precise></Everything>"}) {
    Everything untouched;
    EXPECT_FALSE(fromXml(bad, untouched, &error)) << bad;
    EXPECT_TRUE(sameEverything(untouched, Everything{})) << bad;
  }
}

TEST(XmlRecords, TextNamingUtf16IsReadAsUtf8) {
  // The save text says utf-16 but holds UTF-8 bytes; non-ASCII must survive.
  Everything e;
  e.text = "Zoë ✓ 🐍";
  std::string xml = toXml(e);
  // Both checks guard the test's premise: the declaration names one encoding while the bytes are
  // in another. A reader that followed the declaration would misread the text.
  ASSERT_NE(xml.find("encoding=\"utf-16\""), std::string::npos);
  ASSERT_NE(xml.find("Zoë ✓ 🐍"), std::string::npos);  // written as UTF-8
  Everything back;
  ASSERT_TRUE(fromXml(xml, back));
  EXPECT_EQ(back.text, "Zoë ✓ 🐍");
  // A UTF-8 byte-order mark is fine too.
  ASSERT_TRUE(fromXml("\xEF\xBB\xBF" + xml, back));
  EXPECT_EQ(back.text, "Zoë ✓ 🐍");
}

// Widens each character to two bytes behind a byte-order mark: '<' becomes 3C 00 in little-endian
// order and 00 3C in big-endian. A zero high byte is right only for ASCII input; the bytes of a
// UTF-8 sequence would each turn into a separate wrong character.
std::string utf16(std::string_view ascii, bool bigEndian) {
  std::string out = bigEndian ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
  for (char c : ascii) {
    if (bigEndian) {
      out += '\0';
      out += c;
    } else {
      out += c;
      out += '\0';
    }
  }
  return out;
}

TEST(XmlRecords, AcceptsRealUtf16WithAByteOrderMark) {
  // A GameData document holds just element names and booleans, so it is plain ASCII, as utf16
  // requires.
  std::string ascii = toXml(GameData{false, true});
  for (bool bigEndian : {false, true}) {
    GameData data;
    std::string error;
    ASSERT_TRUE(fromXml(utf16(ascii, bigEndian), data, &error)) << error;
    EXPECT_FALSE(data.volumeOn);
    EXPECT_TRUE(data.isFeedBackDone);
  }
}

TEST(XmlRecords, VectorsReplaceAndSkipForeignItems) {
  Board board;
  // Old contents make the difference between replacing and appending visible: appending would
  // leave 9, 9, 9, 1, 2.
  board.boxes = {9, 9, 9};
  board.labels = {"old"};
  std::string error;
  // The string element inside boxes is not the item type of that vector, so it is skipped without
  // an error. An empty labels element is present, and so clears the vector, unlike an absent one,
  // which keeps the field.
  ASSERT_TRUE(fromXml("<Board><boxes><int>1</int><string>x</string><int> 2 </int></boxes><labels /></Board>", board,
                      &error))
      << error;
  EXPECT_EQ(board.boxes, (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(board.labels.empty());
  EXPECT_FALSE(fromXml("<Board><levels><UserLevelData><levelNo>x</levelNo></UserLevelData></levels></Board>", board,
                       &error));
  // XML error paths name the elements from the root down, item type included, and carry no index
  // as the JSON ones do.
  EXPECT_NE(error.find("Board/levels/UserLevelData/levelNo"), std::string::npos) << error;
}

// ------------------------------------------------------------- the limits

// Runs f on a thread with a small stack, so a parser or a walk that recursed
// once per level of a deep text would overflow here rather than pass.
void onSmallStack(const std::function<void()>& f) {
  // The attributes must hold the stack size before pthread_create reads them. A failed ASSERT here
  // returns from this helper only, not from the test that called it.
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 512 * 1024), 0);
  pthread_t thread;
  // A lambda without captures converts to the plain function pointer pthread_create wants, so f
  // travels through the void pointer. The const removed for that call is put back by this cast.
  auto body = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, body, const_cast<std::function<void()>*>(&f)), 0);
  // The thread works on f and on the caller's locals captured by reference, so it has to finish
  // before this function returns.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// Repeats open and close depth times around inner: nested(2, "[", "1", "]") gives [[1]]. With an
// unclosed or mismatched pair the result is simply malformed.
std::string nested(std::size_t depth, const std::string& open, const std::string& inner, const std::string& close) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(RecordLimits, JsonTextsOverTheLimitsAreRefusedBeforeParsing) {
  struct Case {
    const char* what;
    std::string text;
    bool accepted;
    const char* reason;  // part of the error when refused
  };
  // A record at the top, the member's value nested below it.
  auto inMember = [](const std::string& value) { return "{\"cmData\":\"x\",\"extra\":" + value + "}"; };
  const std::string deepArrays = nested(32000, "[", "", "]");  // 64,000 bytes
  // The text is far below the size limit of 1,048,576 bytes, so its refusal must come from the
  // depth check.
  ASSERT_LE(deepArrays.size(), 64u * 1024u);
  // The member's enclosing object is one level itself, so kMaxJsonDepth - 1 arrays inside it land
  // exactly on the limit. For size, {"cmData":" takes 11 bytes and the closing "} takes 2: the
  // limit less 13 fill characters gives exactly the limit, less 12 gives one byte more. The
  // escaped quote in the string case must not end the string, or the braces after it would be
  // counted.
  const std::vector<Case> cases = {
      {"64 KiB of arrays 32,000 deep", deepArrays, false, "nested more than 64 levels"},
      {"objects 32,000 deep", nested(32000, "{\"a\":", "1", "}"), false, "nested more than 64 levels"},
      {"unclosed brackets", std::string(40000, '['), false, "nested more than 64 levels"},
      {"at the depth limit", inMember(nested(records::kMaxJsonDepth - 1, "[", "", "]")), true, ""},
      {"one level past it", inMember(nested(records::kMaxJsonDepth, "[", "", "]")), false, "nested more than 64"},
      {"brackets inside strings do not nest",
       "{\"cmData\":\"" + std::string(5000, '[') + "\\\"{{{\"}", true, ""},
      {"at the size limit",
       "{\"cmData\":\"" + std::string(records::kMaxJsonTextBytes - 13, 'x') + "\"}", true, ""},
      {"one byte past it",
       "{\"cmData\":\"" + std::string(records::kMaxJsonTextBytes - 12, 'x') + "\"}", false, "more than the 1048576"},
  };
  for (const Case& c : cases) {
    onSmallStack([&] {
      CloudPlayerData record;
      // No text here has a userLvlData member, so this value must survive every read, accepted or
      // refused.
      record.userLvlData = "kept";
      std::string error;
      const bool read = fromJson(c.text, record, &error);
      EXPECT_EQ(read, c.accepted) << c.what << ": " << error;
      // The accepted texts are all well-formed and of the right type, so for these cases the limit
      // check alone predicts what fromJson returns.
      EXPECT_EQ(records::withinJsonLimits(c.text), c.accepted) << c.what;
      if (!c.accepted) {
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(record.userLvlData, "kept") << c.what;
      }
    });
  }
}

TEST(RecordLimits, ACallerMayAllowLargerTexts) {
  // The object and 100 arrays make 101 levels, over the default limit of 64 and under the 200
  // allowed below.
  const std::string text = "{\"cmData\":" + nested(100, "[", "", "]") + "}";
  CloudPlayerData record;
  std::string error;
  EXPECT_FALSE(fromJson(text, record, &error));
  EXPECT_NE(error.find("refused"), std::string::npos) << error;
  // Past the depth check, the member is simply of the wrong type.
  EXPECT_FALSE(fromJson(text, record, &error, records::JsonLimits{.maxDepth = 200}));
  // The changed message is the evidence that the raised limit was used: the read still fails, but
  // now because an array stands where a string belongs.
  EXPECT_NE(error.find("cmData: expected a string"), std::string::npos) << error;
}

TEST(RecordLimits, XmlTextsOverTheLimitsAreRefused) {
  struct Case {
    const char* what;
    std::string text;
    bool accepted;
    const char* reason;
  };
  // volumeOn is set to false against its default of true, so one field tells a completed read from
  // a refused one. The root counts as a level, which is why kMaxXmlDepth - 1 nested elements still
  // fit.
  auto inSave = [](const std::string& inner) { return "<GameData><volumeOn>false</volumeOn>" + inner + "</GameData>"; };
  // Unknown elements count towards the depth even though a reader skips them. In the sibling case
  // the root, x and 60 y elements reach 62 levels, and z beside them adds none.
  const std::vector<Case> cases = {
      {"64 KiB of elements 32,000 deep", nested(21000, "<a>", "", "</a>"), false, "nested more than 64 levels"},
      {"deep and unclosed", std::string(60000, '<'), false, "not well-formed"},
      {"deep unknown elements in a save", inSave(nested(32000, "<x>", "", "</x>")), false, "nested more than 64"},
      {"at the depth limit", inSave(nested(records::kMaxXmlDepth - 1, "<x>", "", "</x>")), true, ""},
      {"one level past it", inSave(nested(records::kMaxXmlDepth, "<x>", "", "</x>")), false, "nested more than 64"},
      {"siblings do not add depth", inSave(nested(1, "<x>", nested(60, "<y>", "", "</y>") + "<z/>", "</x>")), true, ""},
      {"at the size limit", inSave("<!--" + std::string(records::kMaxXmlTextBytes - 60, 'x') + "-->"), true, ""},
      {"past it", inSave("<!--" + std::string(records::kMaxXmlTextBytes, 'x') + "-->"), false, "more than the 262144"},
  };
  for (const Case& c : cases) {
    onSmallStack([&] {
      // A new record starts with volumeOn true, the value a refused text has to leave in place.
      GameData record;
      std::string error;
      const bool read = fromXml(c.text, record, &error);
      EXPECT_EQ(read, c.accepted) << c.what << ": " << error;
      if (c.accepted) {
        EXPECT_FALSE(record.volumeOn) << c.what;
      } else {
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(record.volumeOn) << c.what << ": left as it was";
      }
    });
  }
}

}  // namespace
}  // namespace s3d
