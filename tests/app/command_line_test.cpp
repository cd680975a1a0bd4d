// The program as a person starts it: command lines and what they answer
// (exit status, message), the data folder a run writes, the services a
// start in any scene finds, and the README's table of options against --help.
#include "app/Program.h"
#include "engine/log/LogCapture.h"
#include "engine/log/Printable.h"
#include "engine/storage/SettingsStore.h"
#include "platform/storage/StoredSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace s3d::testing {
namespace {

// What one run gave back: its exit status and the text it wrote to the two streams handed to it.
// Log lines written to the process's own stderr are not in err.
struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
};

// Runs the program inside the test process instead of starting a child, so process-wide state such
// as the settings store is shared with the test. Both streams are strings, which lets a test
// search all the output once the run has returned.
Outcome runProgram(std::vector<std::string> args) {
  std::ostringstream out;
  std::ostringstream err;
  Outcome o;
  o.status = app::run(args, out, err);
  o.out = out.str();
  o.err = err.str();
  return o;
}

// One row of the table. The name becomes the end of the test's name, so it must be unique and hold
// only letters, digits and underscores; status is 0 for a run that is accepted and 2 for a refused
// command line.
struct Case {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* message;  // a fragment of what the program prints (out or err)
};

// GoogleTest finds this through the type's namespace and prints the row's name in its messages;
// without it a failure would show the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CommandLineTable : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTable, AnswersWithItsStatusAndMessage) {
  const Case& c = GetParam();
  TempDir dir("s3d-cli");
  ASSERT_TRUE(dir.made());
  // A copy, because the row is const while "@dir" and "@file" in it have to become paths in this
  // test's own folder.
  std::vector<std::string> args = c.args;
  // Runs that get as far as the data folder keep to a temporary one.
  for (std::string& a : args) {
    if (a == "@dir") a = dir.path().string();
    // Gives --data-dir a path where an ordinary file already lies. The temporary stream closes at
    // the end of its statement, so the file is complete before the program starts.
    if (a == "@file") {
      a = (dir.path() / "a-file").string();
      std::ofstream(a) << "not a folder";
    }
  }
  const Outcome o = runProgram(args);
  EXPECT_EQ(o.status, c.status) << "out: " << o.out << "\nerr: " << o.err;
  // Both texts are joined, so a row need not say which stream its message goes to.
  EXPECT_NE((o.out + o.err).find(c.message), std::string::npos) << "out: " << o.out << "\nerr: " << o.err;
  // Seeing "frames," on the output would mean that the program played before it refused.
  if (c.status != 0) {
    EXPECT_EQ(o.out.find("frames,"), std::string::npos) << "a refused command line runs nothing";
  }
}

// Shared by the rows with a leading zero: "010" must be refused, not read as 8 or as 10.
const char* kDecimal = "(decimal digits only: no sign, no leading zeros)";

// Several rows sit right on a limit. 18446744073709551615 is 2^64 - 1, the largest seed; one more
// must be refused, not wrapped to 0, and 2^65 would wrap to 0 as well. 4294967297 is 2^32 + 1,
// which 32 bits would turn into a valid 1 game. The 300 nines check that a long value is shortened
// in the message and its length given. The function at the end names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineTable,
    ::testing::Values(
        // Limits mean what they say: the load is the first of N frames.
        Case{"FramesTen", {"--headless", "--frames", "10", "--data-dir", "@dir"}, 0, "10 frames"},
        Case{"FramesOne", {"--headless", "--frames", "1", "--data-dir", "@dir"}, 0, "1 frames"},
        Case{"SecondsHalf", {"--headless", "--seconds", "0.5", "--data-dir", "@dir"}, 0, "0.50 s of game time"},
        Case{"LargestSeed", {"--headless", "--frames", "2", "--seed", "18446744073709551615", "--data-dir", "@dir"},
             0, "2 frames"},
        Case{"NamedScene", {"--headless", "--frames", "3", "--scene", "ServiceTest", "--data-dir", "@dir"}, 0,
             "scene \"ServiceTest\": 3 frames"},
        Case{"Help", {"--help"}, 0, "--no-services"},
        Case{"Version", {"--version"}, 0, "snakes3d " S3D_VERSION "\n"},
        // Numbers: decimal only, within bounds that read as numbers.
        Case{"FramesZero", {"--frames", "0"}, 2, "from 1 to 100,000,000"},
        Case{"FramesOctal", {"--frames", "010"}, 2, kDecimal},
        Case{"FramesHex", {"--frames", "0x10"}, 2, "\"0x10\" is not a number of frames"},
        Case{"FramesNegative", {"--frames", "-5"}, 2, "\"-5\" is not a number of frames"},
        Case{"FramesTwoTo64", {"--frames", "18446744073709551616"}, 2, "from 1 to 100,000,000"},
        Case{"FramesHuge", {"--frames", std::string(300, '9')}, 2, "...\" (300 characters) is not a number"},
        Case{"FramesFraction", {"--frames", "2.5"}, 2, "\"2.5\" is not a number of frames"},
        Case{"FramesSpace", {"--frames", " 7"}, 2, "is not a number of frames"},
        Case{"FramesMissing", {"--frames"}, 2, "--frames"},
        Case{"SecondsNan", {"--seconds", "nan"}, 2, "\"nan\" is not a number of seconds from 0 to 1,000,000"},
        Case{"SecondsInf", {"--seconds", "inf"}, 2, "\"inf\" is not a number of seconds"},
        Case{"SecondsExponent", {"--seconds", "1e3"}, 2, "\"1e3\" is not a number of seconds"},
        Case{"SecondsNegative", {"--seconds", "-1"}, 2, "\"-1\" is not a number of seconds"},
        Case{"SecondsTooMany", {"--seconds", "1000001"}, 2, "from 0 to 1,000,000"},
        Case{"SecondsHexFloat", {"--seconds", "0x1p3"}, 2, "\"0x1p3\" is not a number of seconds"},
        Case{"SeedNegative", {"--seed", "-1"}, 2, "\"-1\" is not a seed"},
        Case{"SeedTwoTo64", {"--seed", "18446744073709551616"}, 2, "from 0 to 18,446,744,073,709,551,615"},
        Case{"SeedTwoTo65", {"--seed", "36893488147419103232"}, 2, "\"36893488147419103232\" is not a seed"},
        Case{"SeedEmpty", {"--seed", ""}, 2, "\"\" is not a seed"},
        Case{"SeedOctal", {"--seed", "07"}, 2, kDecimal},
        Case{"GamesZero", {"--autoplay", "--games", "0"}, 2, "from 1 to 1,000,000"},
        Case{"GamesOverflow", {"--autoplay", "--games", "4294967297"}, 2, "from 1 to 1,000,000"},
        // Combinations in which an option would be ignored are refused.
        Case{"FramesAndSeconds", {"--frames", "10", "--seconds", "100"}, 2, "--frames and --seconds"},
        Case{"AutoplayScene", {"--autoplay", "--scene", "Demo"}, 2, "--scene cannot be used with --autoplay"},
        Case{"AutoplayFrames", {"--autoplay", "--frames", "5"}, 2, "--frames cannot be used with --autoplay"},
        Case{"AutoplaySeconds", {"--autoplay", "--seconds", "5"}, 2, "--seconds cannot be used with --autoplay"},
        Case{"NoServicesUrl", {"--no-services", "--database-url", "sqlite:x.db"}, 2, "--database-url has no use"},
        Case{"ServerUrl", {"--server", "127.0.0.1:9", "--database-url", "sqlite:x.db"}, 2, "--database-url has no use with --server"},
        Case{"GamesWithoutAutoplay", {"--games", "3"}, 2, "--games requires --autoplay"},
        Case{"ReportWithoutAutoplay", {"--report", "r.json"}, 2, "--report requires --autoplay"},
        Case{"OnlineWithoutAutoplay", {"--online"}, 2, "--online requires --autoplay"},
        Case{"RoomWithoutOnline", {"--autoplay", "--room", "pals"}, 2, "--room requires --online"},
        Case{"OnlineGames", {"--autoplay", "--online", "--games", "2"}, 2, "--games cannot be used with --online"},
        Case{"OnlineFlow", {"--autoplay", "--online", "--flow"}, 2, "--flow and --online are two different runs"},
        Case{"EveryFrameWithoutAutoplay", {"--no-fast-forward"}, 2, "--no-fast-forward requires --autoplay"},
        Case{"EveryFrameOnline", {"--autoplay", "--online", "--no-fast-forward"}, 2,
             "--no-fast-forward cannot be used with --online"},
        Case{"EveryFrameFlow", {"--autoplay", "--flow", "--no-fast-forward"}, 2,
             "--no-fast-forward cannot be used with --flow"},
        // House rules, seats and speed.
        Case{"RulesPlayAGame",
             {"--autoplay", "--no-services", "--rules", "six-again,bounce", "--players", "3", "--persons", "1,3",
              "--speed", "4", "--seed", "2", "--data-dir", "@dir"},
             0, "1 completed"},
        Case{"RulesUnknown", {"--rules", "six-again,fly"}, 2, "unknown house rule \"fly\""},
        Case{"RulesEmpty", {"--rules", ""}, 2, "unknown house rule \"\""},
        Case{"RulesTwice", {"--rules", "bounce,bounce"}, 2, "\"bounce\" is given twice"},
        Case{"RulesTwoStarts", {"--rules", "six-to-start,one-or-six-to-start"}, 2, "contradicts another option"},
        Case{"RulesClassicAndMore", {"--rules", "classic,bounce"}, 2, "cannot be given with others"},
        Case{"RulesOnline", {"--autoplay", "--online", "--rules", "bounce"}, 2, "cannot be used with --online"},
        Case{"PlayersFive", {"--autoplay", "--players", "5"}, 2, "from 2 to 4"},
        Case{"PlayersWithoutAutoplay", {"--players", "3"}, 2, "--players requires --autoplay"},
        Case{"PersonsPastTheSeats", {"--autoplay", "--persons", "1,3"}, 2, "names seat 3, but the board has 2 seats"},
        Case{"PersonsRepeated", {"--autoplay", "--players", "3", "--persons", "2,2"}, 2, "distinct seat numbers"},
        Case{"PersonsZero", {"--autoplay", "--persons", "0"}, 2, "distinct seat numbers"},
        Case{"SpeedThree", {"--autoplay", "--speed", "3"}, 2, "\"3\" is not a token speed: 1, 2 or 4"},
        Case{"SpeedFlow", {"--autoplay", "--flow", "--speed", "2"}, 2, "cannot be used with --flow"},
        Case{"ReplayHeadlessFrames", {"--replay", "r.json", "--headless", "--frames", "9"}, 2,
             "--frames cannot be used with --replay --headless"},
        Case{"ReplayWithInputReplay", {"--replay", "r.json", "--replay-input", "i.txt"}, 2,
             "--replay-input cannot be used with --replay"},
        Case{"ReplaySeed", {"--replay", "r.json", "--seed", "3"}, 2, "--seed cannot be used with --replay"},
        // Names: unknown ones are refused, and echoed without their control
        // characters.
        Case{"UnknownScene", {"--scene", "Nope", "--data-dir", "@dir"}, 2, "there is no scene named \"Nope\""},
        Case{"SceneWithControls", {"--scene", "a\nb\x1b[31m\xc2\x9b", "--data-dir", "@dir"}, 2,
             "no scene named \"a\\nb\\x1b[31m\\u009b\""},
        Case{"DataDirIsAFile", {"--headless", "--frames", "1", "--data-dir", "@file"}, 2,
             "--data-dir: cannot use"},
        Case{"AutoplayDataDirIsAFile", {"--autoplay", "--data-dir", "@file"}, 2, "--data-dir: cannot use"},
        Case{"UnknownLevel", {"--log-level", "loud"}, 2, "--log-level"},
        Case{"UnknownOption", {"--fast"}, 2, "--fast"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Printable, EscapesEveryControlCharacterAndKeepsTheRest) {
  EXPECT_EQ(log::printable("plain/path with spaces"), "plain/path with spaces");
  EXPECT_EQ(log::printable("Émile_ü"), "Émile_ü") << "UTF-8 letters stay";
  EXPECT_EQ(log::printable("a\nb\rc\td"), "a\\nb\\rc\\td");
  EXPECT_EQ(log::printable(std::string("\x01\x1b\x7f", 3)), "\\x01\\x1b\\x7f");
  // The length is given because a string made from the plain literal would stop at the zero byte
  // and hold only "x".
  EXPECT_EQ(log::printable(std::string("x\0y", 3)), "x\\x00y");
  // The literal is split because a hex escape takes every hex digit that follows, so "\x9b2" would
  // be read as one oversized escape. The bytes c2 9b encode U+009B; c2 a0 on the next line is the
  // first code point past the C1 controls, which end at U+009F.
  EXPECT_EQ(log::printable("\xc2\x9b" "2J"), "\\u009b2J") << "a C1 control, as UTF-8";
  EXPECT_EQ(log::printable("\xc2\xa0"), "\xc2\xa0") << "U+00A0 is not a control";
}

// What a run leaves in the data folder, read back as the next start would.
std::string storedValue(const std::filesystem::path& dir, const std::string& key) {
  // Opens the store after a run has finished and closes it again before returning, so that the
  // next run or call can open it. A failed open and a missing key come back as marker texts, which
  // a failing comparison then shows.
  if (!storage::openStoredSettings(dir)) return "<cannot open>";
  std::string value = StoredSettings::has(key) ? StoredSettings::getString(key) : "<none>";
  storage::closeStoredSettings();
  return value;
}

TEST(AutoplayDataFolder, AutoplayRunsWithTheServicesAndWritesTheDataFolder) {
  TempDir dir("s3d-autoplay");
  const std::filesystem::path report = dir.path() / "report.json";
  const Outcome o = runProgram({"--autoplay", "--seed", "11", "--games", "2", "--data-dir", dir.path().string(),
                                "--report", report.string(), "--log-level", "off"});
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_NE(o.out.find("2 of 2 ads ended"), std::string::npos) << "an interstitial after each game, closed: " << o.out;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "settings.db"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "game-services.db")) << "the player signed in";
  EXPECT_TRUE(std::filesystem::exists(report));
  EXPECT_NE(storedValue(dir.path(), "Brannock_Data").find("<GameData"), std::string::npos)
      << "the save was loaded, and written on the first start";
}

TEST(AutoplayDataFolder, APlainStartPlaysOneGameWithTheServices) {
  TempDir dir("s3d-plain");
  // Created before the run so that it sees the start-up lines; it must receive them even though
  // the command line turns the log level off.
  log::LogCapture logs;
  const Outcome o = runProgram({"--data-dir", dir.path().string(), "--database-url", "sqlite:mine.db", "--seed", "4",
                                "--log-level", "off"});
  // The relative name "mine.db" is expected to resolve inside the data folder, not in the
  // directory the test runs from.
  EXPECT_TRUE(logs.contains("cloud database: at sqlite:" + (dir.path() / "mine.db").string()))
      << "the cloud records follow --database-url";
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  // Neither --headless nor --autoplay is given, yet the program is expected to play a single game
  // by itself and say so.
  EXPECT_NE(o.out.find("playing one game headless"), std::string::npos);
  EXPECT_NE(o.out.find("autoplay: 1 games (seed 4)"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("1 of 1 ads ended"), std::string::npos) << o.out;
  EXPECT_NE(storedValue(dir.path(), "Brannock_Data"), "<none>");
}

TEST(AutoplayDataFolder, WithoutServicesNothingButTheStoredSettingsIsWritten) {
  TempDir dir("s3d-noservices");
  const Outcome o = runProgram(
      {"--autoplay", "--no-services", "--seed", "2", "--data-dir", dir.path().string(), "--log-level", "off"});
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  // With no services there is no ad to ask for, so both counts are 0 although a game was played.
  EXPECT_NE(o.out.find("0 of 0 ads ended"), std::string::npos) << o.out;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "game-services.db"));
  EXPECT_EQ(storedValue(dir.path(), "Brannock_Data"), "<none>") << "no save manager ran";
}

TEST(AutoplayDataFolder, TheReportPathIsEchoedWithoutControlCharacters) {
  TempDir dir("s3d-report");
  // The escape byte is part of the file's real name; only the echo of the path on the output may
  // differ from it.
  const std::string name = (dir.path() / "r\x1b[2J.json").string();
  const Outcome o = runProgram({"--autoplay", "--no-services", "--seed", "2", "--data-dir", dir.path().string(),
                                "--report", name, "--log-level", "off"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("r\\x1b[2J.json"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find('\x1b'), std::string::npos);
}

// A folder name with control characters is a legal name; its log lines
// stay one line each and change nothing on the terminal.
TEST(Printable, ALogLineEchoingTheDataFolderStaysOneLine) {
  TempDir dir("s3d-odd");
  // The test does not create this folder, so the run has to make it under its odd name.
  const std::string odd = (dir.path() / "odd\nname\x1b[31m").string();
  ::testing::internal::CaptureStderr();
  // No --log-level off this time, since the log lines are what is examined. They go to the
  // process's stderr, which is why that is captured around the run and o.err is not searched.
  const Outcome o = runProgram({"--headless", "--frames", "1", "--no-services", "--data-dir", odd});
  const std::string logged = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(logged.find("odd\\nname\\x1b[31m"), std::string::npos) << logged;
  // Finding the escaped form is not enough: another line might still echo the raw name and be
  // split in two, or send its escape byte to the terminal.
  EXPECT_EQ(logged.find("odd\nname"), std::string::npos) << logged;
  EXPECT_EQ(logged.find('\x1b'), std::string::npos) << logged;
}

// A start in any scene finds the long-lived services, as after the boot.
TEST(NamedScene, StartsAfterTheBootsWork) {
  TempDir dir("s3d-scene");
  log::LogCapture logs;
  const Outcome o =
      runProgram({"--headless", "--frames", "2", "--scene", "ServiceTest", "--data-dir", dir.path().string()});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(logs.count("Orvek--InitClass--done"), 1) << "the services object started once";
  EXPECT_NE(storedValue(dir.path(), "Brannock_Data"), "<none>") << "the save manager loaded the save";
}

TEST(NamedScene, WithoutServicesStartsBare) {
  TempDir dir("s3d-scene-bare");
  log::LogCapture logs;
  const Outcome o = runProgram(
      {"--headless", "--frames", "2", "--scene", "ServiceTest", "--no-services", "--data-dir", dir.path().string()});
  ASSERT_EQ(o.status, 0) << o.err;
  // The same scene as above must still start and end with status 0, but with no trace of the
  // services object in the log.
  EXPECT_EQ(logs.count("Orvek--InitClass"), 0);
}

// The README's table of options and --help list the same options.
TEST(Readme, ListsEveryOptionOfTheProgramAndNoOther) {
  // Read from the source tree, whose path is built in as a macro, so the test does not depend on
  // the current directory.
  std::ifstream readme(std::string(S3D_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(readme) << "README.md not found";
  std::set<std::string> documented;
  // Only a line that begins a table row with the option in its first cell counts: "| `--frames N`"
  // gives "--frames", while an option named in running text is passed over.
  const std::regex row(R"(^\| `(--[a-z-]+))");
  for (std::string line; std::getline(readme, line);) {
    std::smatch m;
    if (std::regex_search(line, m, row)) documented.insert(m[1]);
  }
  const Outcome help = runProgram({"--help"});
  std::set<std::string> offered;
  // Unlike the README pattern, this one matches anywhere in the help, so an option also counts
  // when another option's description names it; the set folds the repeats. A name ends at the
  // first character that is not a small letter or a hyphen: "--seed N" gives "--seed".
  const std::regex option(R"((--[a-z][a-z-]+))");
  // A default-made iterator marks the end. The iterators refer to help.out and option, so both
  // must outlive the loop.
  for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option); it != std::sregex_iterator(); ++it) {
    offered.insert((*it)[1]);
  }
  // Comparing whole sets catches both directions: an option missing from the README, and a README
  // row for an option that the help does not list.
  EXPECT_EQ(documented, offered) << help.out;
}

}  // namespace
}  // namespace s3d::testing
