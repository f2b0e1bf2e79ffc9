// The pre-commit hook chooses its files by the pattern in .pre-commit-hooks.yaml; a format the
// engine reads but the pattern leaves out would be committed unaudited, whatever it carries.

#include "records/ContentType.h"

#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace {

// Takes the hook's pattern from the YAML as plain text; the test below tries it on names built
// from the engine's own format lists, so an extension added there but not to the hook fails.
std::regex hookFiles() {
    std::ifstream hooks(CORVALE_SOURCE_DIR "/.pre-commit-hooks.yaml");
    const std::string key = "  files: ";
    for (std::string line; std::getline(hooks, line);) {
        if (line.rfind(key, 0) == 0) {
            std::string pattern = line.substr(key.size());
            // The ECMAScript grammar of std::regex has no inline (?i), so the prefix is cut off
            // and the icase flag stands in for it.
            const std::string anyCase = "(?i)";
            EXPECT_EQ(pattern.rfind(anyCase, 0), 0U) << "the pattern must ignore letter case";
            pattern.erase(0, anyCase.size());
            return std::regex(pattern, std::regex::ECMAScript | std::regex::icase);
        }
    }
    ADD_FAILURE() << "no files: pattern in .pre-commit-hooks.yaml";
    // Wants the end before the start, so no non-empty name matches.
    return std::regex("$^");
}

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        // A negative char passed to toupper would be undefined behaviour.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

TEST(HookPattern, TakesEveryExtensionTheEngineReadsInAnyCase) {
    const std::regex files = hookFiles();
    const auto takes = [&files](const std::string& name) {
        // A search may match anywhere in the name, so the pattern must bring its own end anchor.
        return std::regex_search(name, files);
    };
    for (const auto& list :
         {std::vector<std::string_view>(PhotoAudit::formats.begin(), PhotoAudit::formats.end()),
          std::vector<std::string_view>(PhotoAudit::auditOnlyFormats.begin(),
                                        PhotoAudit::auditOnlyFormats.end())}) {
        for (const auto extension : list) {
            EXPECT_TRUE(takes("photos/a." + std::string(extension))) << extension;
            EXPECT_TRUE(takes("photos/A." + upper(extension))) << extension;
        }
    }
    // "a.jpg.txt" catches a pattern with no end anchor, "jpg" one that does not ask for the dot.
    for (const char* other : {"notes.txt", "a.jpg.txt", "clip.avi", "a.bmp", "jpg"}) {
        EXPECT_FALSE(takes(other)) << other;
    }
}

} // namespace
