// The HTML page in headless Chromium: it loads with no console message, its script runs, and its
// table holds the expected rows. Chromium is found on PATH or through ZYRCAM_CHROMIUM; the test
// skips, saying why, only where it cannot start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "LibraryLogText.h"
#include "Croputil.h"

namespace zyrcam::test {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string findChromium() {
    if (const char* setting = std::getenv("ZYRCAM_CHROMIUM"); setting != nullptr && *setting) {
        return setting;
    }
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        for (const char* name : {"chromium", "chromium-browser"}) {
            const std::string candidate = folder + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
    }
    return {};
}

struct BrowserRun {
    int status = -1;
    std::string dom, log;
};

// Loads `page` headless and prints its document after the scripts ran.
BrowserRun loadPage(const std::string& chromium, const std::string& page) {
    static int counter = 0;
    const std::string profile = temporaryPath("chromium-profile-" + std::to_string(counter));
    const std::string dom = temporaryPath("dom-" + std::to_string(counter) + ".html");
    const std::string log = temporaryPath("chromium-" + std::to_string(counter++) + ".log");
    std::string command = "timeout 90 '" + chromium +
                          "' --headless --disable-gpu --disable-quic --no-first-run "
                          "--disable-background-networking --disable-component-update "
                          "--disable-sync --enable-logging=stderr --v=0 --user-data-dir='" +
                          profile + "'";
    // Chromium's sandbox refuses to run as root.
    if (geteuid() == 0) command += " --no-sandbox";
    command += " --dump-dom 'file://" + page + "' >'" + dom + "' 2>'" + log + "'";
    BrowserRun run;
    run.status = std::system(command.c_str());
    run.dom = readFile(dom);
    run.log = readFile(log);
    return run;
}

TEST(HtmlPage, LoadsWithoutConsoleMessagesAndHoldsTheRows) {
    const std::string chromium = findChromium();
    if (chromium.empty()) GTEST_SKIP() << "no chromium on PATH and no ZYRCAM_CHROMIUM setting";

    const std::string capture = temporaryPath("html-capture.txt");
    writeFile(capture, formatEntries(everyMessageKind(1, 2), {"threadtime"}));
    const std::string page = temporaryPath("report.html");
    std::ostringstream out, err;
    ASSERT_EQ(croputil::runCroputil({"log", "--html", page, "--recheck", capture}, out, err), 0) << err.str();
    const std::string html = readFile(page);
    // Nothing is loaded from elsewhere (the SVG namespace name is no address that is fetched).
    for (const char* reference : {"src=", "href=", "url(", "@import"}) {
        EXPECT_EQ(html.find(reference), std::string::npos) << reference;
    }

    const BrowserRun run = loadPage(chromium, page);
    if (run.status != 0 && run.dom.empty()) {
        GTEST_SKIP() << "chromium could not start (status " << run.status << "): "
                     << run.log.substr(0, 400);
    }
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(run.log.find(":CONSOLE"), std::string::npos) << run.log;

    const std::regex row("<tr data-operation=\"([a-z0-9-]+)\"");
    std::vector<std::string> operations;
    for (auto it = std::sregex_iterator(run.dom.begin(), run.dom.end(), row); it != std::sregex_iterator(); ++it) {
        operations.push_back((*it)[1]);
    }
    EXPECT_EQ(operations, (std::vector<std::string>{"out-of-bound", "out-of-bound", "fit-max", "fit-max",
                                                    "aspect", "aspect", "p1-min", "p1-min", "p1-min",
                                                    "p1-min", "transform"}));
    // The filter's script ran and counted them.
    EXPECT_NE(run.dom.find("11 of 11 rows shown"), std::string::npos);
    // One picture per kind of event, drawn as croputil --svg draws.
    std::size_t pictures = 0;
    for (std::size_t at = run.dom.find("<figure>"); at != std::string::npos; at = run.dom.find("<figure>", at + 1)) {
        ++pictures;
    }
    EXPECT_EQ(pictures, 4u);
    EXPECT_NE(run.dom.find("<svg"), std::string::npos);
}

}  // namespace
}  // namespace zyrcam::test
