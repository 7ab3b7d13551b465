// The operation catalogue that the suites over every operation share (OperationCatalogue.h): it
// holds a case of every operation the library exports, on each rectangle type, and each case does
// to its crop what the catalogue says, so that a suite picking "the corrections that change their
// crop" gets what it asks for.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "FatalCapture.h"
#include "LogRecorder.h"
#include "OperationCatalogue.h"
#include "RectMatch.h"

namespace {

using NSCam::MRect;
using NSCam::MRectF;
using zyrcam::test::captureFatal;
using zyrcam::test::CropEffect;
using zyrcam::test::everyOperation;
using zyrcam::test::LogRecorder;
using zyrcam::test::OperationCase;

// One line of the exported-symbol list ("W void NSCam::Feature::CropUtils::refineTgCrop<
// NSCam::MRect>(int, int, ...)"): the function's bare name, its parameter count and the rectangle
// type of its template argument ("" for a function that is not a template).
struct ExportedOperation {
    std::string name;
    int parameters = 0;
    std::string type;
};

std::optional<ExportedOperation> parseExported(const std::string& line) {
    const std::string scope = "CropUtils::";
    const std::size_t at = line.find(scope);
    const std::size_t open = line.rfind('(');
    if (at == std::string::npos || open == std::string::npos) return std::nullopt;
    ExportedOperation op;
    const std::size_t nameStart = at + scope.size();
    const std::size_t nameEnd = line.find_first_of("<(", nameStart);
    op.name = line.substr(nameStart, nameEnd - nameStart);
    if (line[nameEnd] == '<') {
        op.type = line.substr(nameEnd + 1, line.find('>', nameEnd) - nameEnd - 1);
    }
    const std::string params = line.substr(open + 1, line.rfind(')') - open - 1);
    op.parameters = params.empty() ? 0 : 1;
    for (const char c : params) op.parameters += c == ',' ? 1 : 0;
    return op;
}

template <typename T>
bool hasCase(const ExportedOperation& op) {
    for (const OperationCase<T>& c : everyOperation<T>()) {
        if (op.name == c.operation && op.parameters == c.parameters) return true;
    }
    return false;
}

TEST(OperationCatalogueTest, HoldsEveryExportedOperationOnEachType) {
#ifndef ZYRCAM_EXPORTED_SYMBOLS
    GTEST_SKIP() << "the exported-symbol list is not known to this build";
#else
    std::ifstream list(ZYRCAM_EXPORTED_SYMBOLS);
    ASSERT_TRUE(list) << ZYRCAM_EXPORTED_SYMBOLS;
    std::size_t operations = 0;
    for (std::string line; std::getline(list, line);) {
        const std::optional<ExportedOperation> op = parseExported(line);
        if (!op) continue;
        SCOPED_TRACE(line);
        ++operations;
        if (op->type == "NSCam::MRect") {
            EXPECT_TRUE(hasCase<MRect>(*op));
        } else if (op->type == "NSCam::MRectF") {
            EXPECT_TRUE(hasCase<MRectF>(*op));
        } else {
            EXPECT_TRUE(hasCase<MRect>(*op) || hasCase<MRectF>(*op));
        }
    }
    EXPECT_GE(operations, 20u);
#endif
}

// Each case alone, with the warnings open: only a case that says so keeps its crop with a warning.
template <typename T>
void expectEachCaseDoesWhatItSays() {
    for (const OperationCase<T>& c : everyOperation<T>()) {
        SCOPED_TRACE(c.name);
        const LogRecorder log(0x2, 2);
        T crop = c.crop;
        const bool ended = captureFatal([&] { c.call(crop); }).has_value();
        CropEffect effect = CropEffect::Changes;
        if (ended) {
            effect = CropEffect::EndsProcess;
        } else if (zyrcam::test::sameRect(crop, c.crop)) {
            effect = log.levels() == std::vector<std::int32_t>{2} ? CropEffect::KeepsWithAWarning
                                                                  : CropEffect::Keeps;
        }
        EXPECT_EQ(static_cast<int>(effect), static_cast<int>(c.effect))
                << "0 keeps, 1 keeps with a warning, 2 changes, 3 ends the process";
    }
}

TEST(OperationCatalogueTest, EachIntegerCaseDoesWhatItSays) {
    expectEachCaseDoesWhatItSays<MRect>();
}

TEST(OperationCatalogueTest, EachFloatCaseDoesWhatItSays) {
    expectEachCaseDoesWhatItSays<MRectF>();
}

}  // namespace
