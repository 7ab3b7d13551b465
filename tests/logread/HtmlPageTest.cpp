// The HTML page in headless Chromium: it loads with no console message, its script runs, its
// table holds the expected rows, and in a 1400 px wide window it reads (measured in the page with
// getBoundingClientRect): no sideways scrolling, no crop text or "->" broken over two lines, no
// text under 11 px, each title once. Chromium is found on PATH or through ZYRCAM_CHROMIUM; the
// test skips, saying why, only where it cannot start. The page's bounds are checked without it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "Croputil.h"
#include "EventHtml.h"
#include "LibraryLogText.h"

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
BrowserRun loadPage(const std::string& chromium, const std::string& page,
                    const std::string& flags = "") {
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
    command += " " + flags + " --dump-dom 'file://" + page + "' >'" + dom + "' 2>'" + log + "'";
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
    ASSERT_EQ(croputil::runCroputil({"log", "--html", page, "--recheck", capture}, out, err), 0)
            << err.str();
    const std::string html = readFile(page);
    // Nothing is loaded from elsewhere (the SVG namespace name is no address that is fetched).
    for (const char* reference : {"src=", "href=", "url(", "@import"}) {
        EXPECT_EQ(html.find(reference), std::string::npos) << reference;
    }

    const BrowserRun run = loadPage(chromium, page);
    if (run.status != 0 && run.dom.empty()) {
        GTEST_SKIP() << "chromium could not start (status " << run.status
                     << "): " << run.log.substr(0, 400);
    }
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(run.log.find(":CONSOLE"), std::string::npos) << run.log;

    const std::regex row("<tr data-operation=\"([a-z0-9-]+)\"");
    std::vector<std::string> operations;
    for (auto it = std::sregex_iterator(run.dom.begin(), run.dom.end(), row);
         it != std::sregex_iterator(); ++it) {
        operations.push_back((*it)[1]);
    }
    EXPECT_EQ(operations, (std::vector<std::string>{"out-of-bound", "out-of-bound", "fit-max",
                                                    "fit-max", "aspect", "aspect", "p1-min",
                                                    "p1-min", "p1-min", "p1-min", "transform"}));
    // The filter's script ran and counted them.
    EXPECT_NE(run.dom.find("11 of 11 rows shown"), std::string::npos);
    // One picture per kind of event, drawn as croputil --svg draws.
    std::size_t pictures = 0;
    for (std::size_t at = run.dom.find("<figure>"); at != std::string::npos;
         at = run.dom.find("<figure>", at + 1)) {
        ++pictures;
    }
    EXPECT_EQ(pictures, 4u);
    EXPECT_NE(run.dom.find("<svg"), std::string::npos);
}

// Runs in the page after it loaded: measures it as laid out and writes what it found.
const char* kMeasure = R"(<pre id="measured"></pre><script>
(function () {
  const problems = [];
  const root = document.documentElement;
  if (root.scrollWidth > window.innerWidth)
    problems.push('scrolls sideways: ' + root.scrollWidth + ' px in a ' + window.innerWidth + ' px window');
  let kept = 0;
  for (const span of document.querySelectorAll('td .nb')) {
    ++kept;
    if (span.getClientRects().length !== 1) problems.push('broken over lines: ' + span.textContent);
    const cell = span.closest('td').getBoundingClientRect(), b = span.getBoundingClientRect();
    if (b.right > cell.right + 0.5) problems.push('past its cell: ' + span.textContent);
  }
  let wrapped = 0;
  for (const cell of document.querySelectorAll('#events td'))
    if (cell.getBoundingClientRect().height > 40) ++wrapped;
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  let texts = 0;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const parent = node.parentElement;
    if (!node.textContent.trim() || parent.closest('script,style,#measured')) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    for (const r of range.getClientRects()) {
      ++texts;
      if (r.height < 11) problems.push(r.height.toFixed(1) + ' px high: ' + node.textContent.slice(0, 60));
    }
    const size = parseFloat(getComputedStyle(parent).fontSize);
    if (size < 11) problems.push(size + ' px font: ' + node.textContent.slice(0, 60));
  }
  // Each picture's title (its lines joined) is its own, and written nowhere else on the page.
  const rest = document.body.cloneNode(true);
  for (const svg of rest.querySelectorAll('svg')) svg.remove();
  const page = rest.textContent.replace(/\s+/g, ' ');
  const titles = [...document.querySelectorAll('figure svg')].map(
      s => [...s.querySelectorAll('text.title')].map(t => t.textContent).join(' '));
  for (const t of titles) {
    if (titles.filter(u => u === t).length !== 1) problems.push('two pictures titled ' + t);
    if (page.includes(t)) problems.push('title written outside its picture: ' + t);
  }
  document.getElementById('measured').textContent = JSON.stringify(
      {problems: problems, kept: kept, wrapped: wrapped, texts: texts, titles: titles.length});
})();
</script>)";

TEST(HtmlPage, ReadsInA1400PixelWindow) {
    const std::string chromium = findChromium();
    if (chromium.empty()) GTEST_SKIP() << "no chromium on PATH and no ZYRCAM_CHROMIUM setting";
    const std::string capture = temporaryPath("html-wide-capture.txt");
    writeFile(capture, formatEntries(everyMessageKind(4194304, 4194303), {"threadtime"}));
    const std::string page = temporaryPath("wide-report.html");
    std::ostringstream out, err;
    ASSERT_EQ(croputil::runCroputil({"log", "--html", page, "--recheck", capture}, out, err), 0)
            << err.str();
    std::string html = readFile(page);
    html.insert(html.rfind("</body>"), kMeasure);
    const std::string measured = temporaryPath("wide-report-measured.html");
    writeFile(measured, html);

    const BrowserRun run = loadPage(chromium, measured, "--window-size=1400,900");
    if (run.status != 0 && run.dom.empty()) {
        GTEST_SKIP() << "chromium could not start (status " << run.status
                     << "): " << run.log.substr(0, 400);
    }
    const std::size_t start = run.dom.find("<pre id=\"measured\">");
    ASSERT_NE(start, std::string::npos) << run.dom.substr(0, 400);
    const std::string result = run.dom.substr(start, run.dom.find("</pre>", start) - start);
    EXPECT_NE(result.find(R"({"problems":[])"), std::string::npos) << result;
    // The measures measured something: kept texts, cells that wrap, every picture's title.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
            result, m,
            std::regex(
                    "kept\":([0-9]+),\"wrapped\":([0-9]+),\"texts\":([0-9]+),\"titles\":([0-9]+)")))
            << result;
    EXPECT_GT(std::stoi(m[1]), 10);
    EXPECT_GT(std::stoi(m[2]), 0);
    EXPECT_GT(std::stoi(m[3]), 100);
    EXPECT_EQ(std::stoi(m[4]), 4);
}

// The page holds at most kMaxRows rows and kMaxPictures pictures whatever the inputs, cuts long
// texts, and says what it left out.
TEST(HtmlPage, HoldsABoundedNumberOfRowsAndSaysHowManyMore) {
    using logread::EventHtmlCollector;
    logread::CorrectionEvent event;
    event.input = "capture.txt";
    event.lineNumbers = {7};
    event.before = croputil::TextCrop{};
    event.after = croputil::TextCrop{};
    event.changeKind = "unchanged";
    event.fatalMessage = std::string(1 << 20, 'x');
    event.fatal = true;
    // A megabyte of message is drawn as its first 2 KiB and a line that says what is left out.
    const std::string picture = logread::eventSvg(event);
    EXPECT_LT(picture.size(), 64u << 10);
    EXPECT_NE(picture.find("... and 1046528 more bytes"), std::string::npos);
    EventHtmlCollector first, second;
    first.add(event);
    event.fatalMessage = "short";
    for (std::size_t i = 1; i < EventHtmlCollector::kMaxRows + 3; ++i) first.add(event);
    for (std::size_t i = 0; i < 10; ++i) second.add(event);
    EXPECT_EQ(first.rows.size(), EventHtmlCollector::kMaxRows);
    EXPECT_EQ(first.rowsLeftOut, 3u);
    EXPECT_LT(first.rows.front().size(), 4 * EventHtmlCollector::kMaxCellBytes);
    EXPECT_NE(first.rows.front().find("more bytes"), std::string::npos);

    const std::string page = logread::htmlPage({&first, &second}, logread::LogSummary{}, {}, false);
    std::size_t rows = 0;
    for (std::size_t at = page.find("<tr data-"); at != std::string::npos;
         at = page.find("<tr data-", at + 1)) {
        ++rows;
    }
    EXPECT_EQ(rows, EventHtmlCollector::kMaxRows);
    EXPECT_NE(page.find("and 13 more rows left out of this page (it holds at most 5000)"),
              std::string::npos);
    EXPECT_LT(page.size(), EventHtmlCollector::kMaxRows * 4 * EventHtmlCollector::kMaxCellBytes);
}

}  // namespace
}  // namespace zyrcam::test
