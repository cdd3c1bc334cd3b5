/*
 * Turns the line a client sent into the argument list for exec. BuildCommandLine first limits its
 * length and, without full rights, adds the silent switch; SplitCommandLine then breaks the result
 * into words, with one rule for the program name and another for the rest.
 */
#include "updatesvc/launch/CommandLine.h"

namespace updsvc {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string BuildCommandLine(std::string_view clientLine, bool serviceHasFullRights) {
    if (serviceHasFullRights) return std::string(clientLine.substr(0, kCommandLineLimit));
    // Cutting the client's part first keeps the suffix whole: at most 992 + 12 = 1004 bytes.
    std::string line(clientLine.substr(0, kSilentCommandLineLimit));
    line += kSilentSuffix;
    return line;
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    const std::size_t n = line.size();

    while (i < n && IsBlank(line[i])) ++i;
    if (i == n) return words;

    // The program name.
    std::string word;
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(line[i]))) {
        if (line[i] == '"')
            quoted = !quoted;
        else
            word += line[i];
        ++i;
    }
    words.push_back(std::move(word));

    for (;;) {
        while (i < n && IsBlank(line[i])) ++i;
        if (i == n) break;
        // The string was moved from, so its content is unspecified until cleared.
        word.clear();
        quoted = false;
        while (i < n) {
            if (!quoted && IsBlank(line[i])) break;
            std::size_t slashes = 0;
            while (i < n && line[i] == '\\') {
                ++slashes;
                ++i;
            }
            if (i < n && line[i] == '"') {
                // Three backslashes and a quote give one backslash and a literal quote; two and a
                // quote give one backslash and toggle quoting.
                word.append(slashes / 2, '\\');
                if (slashes % 2 == 1) {
                    word += '"';
                } else if (quoted && i + 1 < n && line[i + 1] == '"') {
                    word += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                // The character after the run is taken here too, unless it is an unquoted blank,
                // which is left for the loop's first check to end the word.
                word.append(slashes, '\\');
                if (i < n && (quoted || !IsBlank(line[i]))) {
                    word += line[i];
                    ++i;
                }
            }
        }
        // Pushed even when empty, so a bare "" still counts as an argument.
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace updsvc
