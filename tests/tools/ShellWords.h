// The tool's tests read back the command lines it writes (a request line, a log event's
// ready-to-run command) by splitting them as a POSIX shell would.
#ifndef ZYRCAM_TESTS_TOOLS_SHELL_WORDS_H
#define ZYRCAM_TESTS_TOOLS_SHELL_WORDS_H

#include <algorithm>
#include <string>
#include <vector>

namespace zyrcam::test {

// The words of a command line as a POSIX shell splits it, for the quoting the tool writes: plain
// words, single-quoted parts ('\'' included) and backslash escapes. A quote left open runs to the
// end of the line.
inline std::vector<std::string> shellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\'') {
            const std::size_t close = std::min(line.find('\'', i + 1), line.size());
            word += line.substr(i + 1, close - i - 1);
            i = close;
            inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (c == ' ') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

}  // namespace zyrcam::test

#endif  // ZYRCAM_TESTS_TOOLS_SHELL_WORDS_H
