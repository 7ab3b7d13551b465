// The steps layer's text module: the crop text rule that --crop and the log reader share, the
// markup escaper, the JSON numbers, the priorities; and the log texts as the terminal and the
// suggested commands show them.
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CropText.h"
#include "Croputil.h"
#include "ExitStatus.h"
#include "ForkAvailability.h"
#include "JsonText.h"
#include "LibraryMessage.h"
#include "LogPriority.h"
#include "MarkupText.h"
#include "ShellWords.h"

namespace zyrcam::croputil {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(CropText, OneRuleForTheCommandLineAndTheLog) {
    enum Expect { NotACrop, Mixed, MRect, MRectF, OutOfRange };
    struct Row {
        const char* text;
        Expect expect;
    };
    // clang-format off
    const Row rows[] = {
        {"{-10,20-100x50}",                           MRect},
        {"{0,0--5x3}",                                MRect},   // a negative width after '-'
        {"{+1,2-3x4}",                                MRect},   // '+' is a sign
        {"{-2147483648,0-2147483647x1}",              MRect},
        {"{2147483648,0-1x1}",                        OutOfRange},
        {"{0.500000,-0.000000-1920.250000x1080.000000}", MRectF},
        {"{-nan,-inf-INFx1e3}",                       MRectF},  // words in any case, exponents
        {"{1e39,0.0-1.0x1.0}",                        OutOfRange},  // beyond the float range
        {"{-1,0-1.5x2}",                              Mixed},   // integers and decimals: no type
        {"{nan,-3-100x20}",                           Mixed},
        {"{1, 2-3x4}",                                NotACrop},  // blanks are the caller's
        {"{1,2-3x4",                                  NotACrop},
        {"{1,2,3,4}",                                 NotACrop},
        {"{.,0-1x1}",                                 NotACrop},
        {"{nanx,0-1x1}",                              NotACrop},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const CropReading reading = readCropText(row.text);
        EXPECT_EQ(reading.status == CropReading::Status::Crop, row.expect != NotACrop);
        std::size_t length = 0;
        const std::optional<TextCrop> logged = readLoggedCrop(row.text, length);
        const bool typed = row.expect == MRect || row.expect == MRectF;
        ASSERT_EQ(logged.has_value(), typed);
        if (!typed) continue;
        EXPECT_EQ(logged->isFloat(), row.expect == MRectF);
        EXPECT_EQ(logged->text, std::string(row.text).substr(0, length));
        EXPECT_EQ(row.expect == MRect, reading.asMRect.has_value());
    }
    std::size_t length = 0;
    const auto crop = readLoggedCrop("{1,-2-3x-4} after", length);
    ASSERT_TRUE(crop);
    EXPECT_EQ(length, 11u);
    EXPECT_EQ(crop->y, -2);
    EXPECT_EQ(crop->h, -4);
    const auto odd = readLoggedCrop("{-nan,-inf-0.000001x-0.000000}", length);
    ASSERT_TRUE(odd);
    EXPECT_TRUE(std::isnan(odd->x) && std::signbit(odd->x));
    EXPECT_EQ(odd->y, -kInf);
    EXPECT_EQ(odd->w, 0.000001);  // the double of the text, as the log's JSON writes it
    EXPECT_TRUE(std::signbit(odd->h));
    EXPECT_FALSE(readLoggedCrop("1,2,3,4", length));  // a log prints the text form only
}

TEST(MarkupText, EscapesBothQuotesAndReplacesWhatXmlCannotHold) {
    EXPECT_EQ(markupText("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
    // Encoded surrogate, overlong NUL, a stray continuation byte, a cut sequence: one U+FFFD each
    // byte. ESC and NUL are no XML characters; tab and line feed are.
    EXPECT_EQ(markupText("\xED\xA0\x80|\xC0\x80|\x80|\xE2\x82"),
              "\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD|\uFFFD|\uFFFD\uFFFD");
    EXPECT_EQ(markupText(std::string("\x1b[2J\0\t\n", 7)), "\uFFFD[2J\uFFFD\t\n");
    EXPECT_EQ(markupText("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7"),
              "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7");
}

TEST(MarkupText, ShownInFullEscapesControlsAndNeverCuts) {
    const std::string longName(200, 'a');
    EXPECT_EQ(shownInFull(longName), longName);
    EXPECT_EQ(shownInFull("x\x1b]0;t\x07\r\b\xC2\x9B"), "x\\x1b]0;t\\x07\\r\\x08\\xc2\\x9b");
    EXPECT_EQ(shownInFull(""), "");
}

TEST(JsonText, NonFiniteNumbersAreTheDocumentedWords) {
    EXPECT_EQ(jsonNumber(std::nan("")).dump(), "\"nan\"");
    EXPECT_EQ(jsonNumber(-std::nan("")).dump(), "\"nan\"");
    EXPECT_EQ(jsonNumber(kInf).dump(), "\"inf\"");
    EXPECT_EQ(jsonNumber(-kInf).dump(), "\"-inf\"");
    EXPECT_EQ(jsonNumber(-0.5).dump(), "-0.5");
    EXPECT_EQ(sizeJson(NSCam::MSize{1920, -1}).dump(), "{\"h\":-1,\"w\":1920}");
}

TEST(LogPriority, TheLibrarysLevelsAndTheirNames) {
    struct Row {
        std::int32_t level, priority;
        const char* name;
        const char* letter;
    };
    const Row rows[] = {{1, 6, "error", "E"},
                        {2, 5, "warn", "W"},
                        {5, 3, "debug", "D"},
                        {3, 0, "unknown", "?"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        EXPECT_EQ(priorityOfLoggerLevel(row.level), row.priority);
        EXPECT_STREQ(priorityName(priorityOfLoggerLevel(row.level)), row.name);
        EXPECT_STREQ(priorityLetter(priorityOfLoggerLevel(row.level)), row.letter);
    }
    EXPECT_STREQ(priorityName(7), "fatal");
    EXPECT_STREQ(priorityLetter(2), "V");
}

// The smallest float, 2^-149, has 149 fraction digits, the most any float has: past 149 a
// precision adds only zeros, which is why the tool's and the binding's range ends there.
TEST(PrecisionRange, NoFloatHasAFractionDigitPast149) {
    const float tiny = std::numeric_limits<float>::denorm_min();
    const NSCam::MRectF rect{tiny, -tiny, 1.0f, 0.0f};
    const std::string at149 = NSCam::Feature::CropUtils::toStringWPrecision(rect, 149);
    const std::string at150 = NSCam::Feature::CropUtils::toStringWPrecision(rect, 150);
    const std::string x149 = at149.substr(1, at149.find(',') - 1);
    EXPECT_NE(x149.back(), '0');  // digit 149 is still a digit of the value
    EXPECT_EQ(at150.substr(1, at150.find(',') - 1), x149 + "0");
}

}  // namespace
}  // namespace zyrcam::croputil

namespace zyrcam::logread {
namespace {

TEST(LibraryMessageText, ValuesTheMutationsOfTheReaderMissed) {
    const auto aspect = matchLibraryMessage(
            "[refineCropFromAspectRatio] sensorId:0 tolerance:0.100000 : aspect ratio mismatch-> "
            "-inf != 1.333333");
    ASSERT_TRUE(aspect && aspect->cropRatio);
    EXPECT_EQ(*aspect->cropRatio, -std::numeric_limits<double>::infinity());

    // The Android form of an error carries the site suffix: the message is whole.
    const auto error = matchLibraryMessage(
            "[transformTgDomain] get matrix failed "
            "(transformTgDomain){#812:feature/x/CropUtils.cpp}");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, MessageKind::MatrixFailed);
    EXPECT_FALSE(error->cut);
    ASSERT_TRUE(error->site);
    EXPECT_EQ(error->site->line, 812);

    // The caller name may hold the fixed text itself: the last one ends it.
    const auto fatal = matchLibraryMessage(
            "[refineCropFromP1MinSize] [a]binNum >= 1 is needed: b]binNum >= 1 is needed: 3");
    ASSERT_TRUE(fatal);
    EXPECT_EQ(fatal->callerName, "a]binNum >= 1 is needed: b");
    EXPECT_EQ(fatal->binNum, 3);

    // Integer and "%f" fields in one text: no crop the library prints.
    const auto mixed = matchLibraryMessage(
            "[refineOutOfBound] out of Bound, please check crop region {-1,0-1.5x2}");
    ASSERT_TRUE(mixed);
    EXPECT_FALSE(mixed->crop);
    EXPECT_EQ(mixed->kind, MessageKind::Unrecognised);
}

}  // namespace
}  // namespace zyrcam::logread

namespace zyrcam::croputil {
namespace {

struct ToolRun {
    int status;
    std::string out, err;
};

ToolRun croputil(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = runCroputil(args, out, err);
    return ToolRun{status, out.str(), err.str()};
}

// Bytes a terminal acts on: C0 controls but the line feed, DEL, and the C1 controls as UTF-8.
bool holdsTerminalControls(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            return true;
        }
    }
    return false;
}

TEST(LogTextOnATerminal, EveryLogTextIsShownAndTheSuggestedCommandRuns) {
    static const char kHostile[] =
            "cam\x1b]0;owned\x07\x1b[2J\r\b\0x\xC2\x9B"
            "31m";
    const std::string hostile(kHostile, sizeof kHostile - 1);
    const std::string path = ::testing::TempDir() + "hostile-" + std::to_string(getpid()) + ".txt";
    {
        std::ofstream file(path, std::ios::binary);
        file << "zyrcam-croputils E 12-23 22:50:12  7030  7030 [refineCropFromP1MinSize] ["
             << hostile << "]binNum >= 1 is needed: 0\n"
             << "zyrcam-croputils W 12-23 22:50:13  7031  7031 [refineOutOfBound] out of Bound, "
                "please check crop region {1916,1050-66x50}\x1b[2J\n";
    }
    const ToolRun table = croputil({"log", path});
    const ToolRun json = croputil({"log", "--json", path});
    const ToolRun html = croputil({"log", path, "--html", path + ".html"});
    std::remove(path.c_str());
    EXPECT_EQ(table.status, kExitOk) << table.err;
    EXPECT_FALSE(holdsTerminalControls(table.out)) << table.out;
    EXPECT_FALSE(holdsTerminalControls(table.err)) << table.err;
    EXPECT_NE(table.out.find("[cam\\x1b]0;owned\\x07\\x1b[2J\\r\\x08\\x00x\\xc2\\x9b31m]"),
              std::string::npos)
            << table.out;
    std::ifstream page(path + ".html", std::ios::binary);
    const std::string pageText((std::istreambuf_iterator<char>(page)), {});
    std::remove((path + ".html").c_str());
    EXPECT_EQ(html.status, kExitOk) << html.err;
    EXPECT_FALSE(holdsTerminalControls(pageText));

    // The command as the table prints it and as the JSON holds it: each runs as given.
    const std::string prompt = "$ croputil ";
    const std::size_t at = table.out.find(prompt);
    ASSERT_NE(at, std::string::npos) << table.out;
    const nlohmann::json events = nlohmann::json::parse(json.out).at("events");
    ASSERT_FALSE(events.empty()) << json.out;
    const std::string commands[] = {table.out.substr(at + 2, table.out.find('\n', at) - at - 2),
                                    events.at(0).at("command").get<std::string>()};
    if (!test::forkAvailable()) GTEST_SKIP() << "the command ends its request in a child process";
    for (const std::string& line : commands) {
        std::vector<std::string> args = test::shellWords(line);
        ASSERT_FALSE(args.empty());
        args.erase(args.begin());
        const ToolRun again = croputil(args);
        EXPECT_EQ(again.status, kExitAsserted) << line << "\n" << again.err;
    }
}

TEST(EmptyOptionValues, AreRefusedNamingTheOption) {
    for (const char* option : {"--svg", "--crop-index"}) {
        SCOPED_TRACE(option);
        const ToolRun run =
                croputil({"out-of-bound", "--crop", "1,1,1,1", "--max", "10x10", option, ""});
        EXPECT_EQ(run.status, kExitUsage);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(std::string(option) + ": expected "), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace zyrcam::croputil
