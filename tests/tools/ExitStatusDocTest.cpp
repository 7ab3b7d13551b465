// docs/exit-statuses.md lists croputil's statuses with the words --help prints for each
// (kExitStatusMeanings): the table there and the one in ExitStatus.h are the same rows.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ExitStatus.h"

namespace zyrcam::croputil {
namespace {

struct DocRow {
    std::string status;
    std::string meaning;
};

// The first two cells of each numbered row of the table under "## croputil".
std::vector<DocRow> croputilTableOf(const std::string& path) {
    std::ifstream file(path);
    EXPECT_TRUE(file) << path;
    std::vector<DocRow> rows;
    bool inSection = false;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("## ", 0) == 0) inSection = line == "## croputil";
        if (!inSection || line.rfind("| ", 0) != 0) continue;
        std::vector<std::string> cells;
        std::istringstream cellText(line.substr(1));
        for (std::string cell; std::getline(cellText, cell, '|');) {
            const std::size_t first = cell.find_first_not_of(' ');
            const std::size_t last = cell.find_last_not_of(' ');
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
        }
        if (cells.size() >= 2 && !cells[0].empty() &&
            cells[0].find_first_not_of("0123456789") == std::string::npos) {
            rows.push_back(DocRow{cells[0], cells[1]});
        }
    }
    return rows;
}

TEST(ExitStatusDoc, CroputilTableIsTheOneHelpPrints) {
#ifndef ZYRCAM_EXIT_STATUSES_DOC
    GTEST_SKIP() << "this build names no docs/exit-statuses.md (the CMake build does)";
#else
    const std::vector<DocRow> doc = croputilTableOf(ZYRCAM_EXIT_STATUSES_DOC);
    ASSERT_EQ(doc.size(), std::size(kExitStatusMeanings));
    for (std::size_t i = 0; i < doc.size(); ++i) {
        EXPECT_EQ(doc[i].status, std::to_string(kExitStatusMeanings[i].status));
        EXPECT_EQ(doc[i].meaning, kExitStatusMeanings[i].meaning);
    }
#endif
}

}  // namespace
}  // namespace zyrcam::croputil
