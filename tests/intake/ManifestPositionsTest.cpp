// The positions read from the corpora's provenance manifests, checked against an independent
// reader: exiftool decodes the stores' JSON and CBOR assertions itself, and where it can look
// inside a store, the positions it lists must be the ones the evidence names.

#include "PhotoAudit.h"
#include "support/Corpus.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool haveExiftool() {
    static const bool have = std::system("command -v exiftool >/dev/null 2>&1") == 0;
    return have;
}

std::string run(const std::string& command) {
    std::string out;
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
        out.append(buffer, n);
    }
    return out;
}

// exiftool's value of a coordinate: a decimal with -n, or XMP's "40,44.1861N" as it stands in
// the assertion.
double degrees(const std::string& value) {
    double d = 0, m = 0;
    char hemisphere = 0;
    if (std::sscanf(value.c_str(), "%lf,%lf%c", &d, &m, &hemisphere) == 3) {
        const double v = d + m / 60;
        return hemisphere == 'S' || hemisphere == 'W' ? -v : v;
    }
    return std::stod(value);
}

std::string shown(double latitude, double longitude) {
    char line[96];
    std::snprintf(line, sizeof line, "%.6f %c, %.6f %c", std::fabs(latitude),
                  latitude < 0 ? 'S' : 'N', std::fabs(longitude), longitude < 0 ? 'W' : 'E');
    return line;
}

struct Reading {
    bool looksInside = false; // exiftool decodes this file's store
    std::vector<double> latitudes, longitudes;
    std::multiset<std::string> positions() const {
        std::multiset<std::string> out;
        for (std::size_t i = 0; i < latitudes.size() && i < longitudes.size(); ++i) {
            out.insert(shown(latitudes[i], longitudes[i]));
        }
        return out;
    }
};

// Every file below `folder` in one exiftool run: the latitude and longitude tags of its JSON
// and CBOR groups, paired in the order listed.
std::map<fs::path, Reading> exiftool(const fs::path& folder) {
    std::map<fs::path, Reading> files;
    std::istringstream lines(
        run("exiftool -r -a -G1 -s -n -ext '*' '" + folder.string() + "' 2>/dev/null"));
    Reading* r = nullptr;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("======== ")) {
            r = &files[fs::path(line.substr(9))];
            continue;
        }
        if (r == nullptr) {
            continue;
        }
        r->looksInside = r->looksInside || line.starts_with("[JUMBF]");
        if (!line.starts_with("[JSON]") && !line.starts_with("[CBOR]")) {
            continue;
        }
        std::istringstream words(line);
        std::string group, tag, colon, value;
        words >> group >> tag >> colon >> value;
        if (tag.ends_with("GPSLatitude")) {
            r->latitudes.push_back(degrees(value));
        } else if (tag.ends_with("GPSLongitude")) {
            r->longitudes.push_back(degrees(value));
        }
    }
    return files;
}

std::multiset<std::string> ours(const fs::path& file) {
    std::multiset<std::string> positions;
    for (const PhotoAudit::Finding& f : PhotoAudit::read(file).evidence) {
        if (f.field == Field::gps && f.where.starts_with("C2PA manifest")) {
            positions.insert(f.detail);
        }
    }
    return positions;
}

TEST(ManifestPositions, AgreeWithExiftoolsReadingOfTheAssertions) {
    if (!haveExiftool()) {
        GTEST_SKIP() << "exiftool is not installed (tools/install-deps installs it)";
    }
    std::size_t withPosition = 0;
    for (const fs::path& top : {TestCorpus::folder, TestCorpus::formatsFolder}) {
        for (const auto& [file, theirs] : exiftool(top)) {
            if (!theirs.looksInside) {
                continue;
            }
            withPosition += theirs.latitudes.empty() ? 0u : 1u;
            EXPECT_EQ(ours(file), theirs.positions()) << file;
        }
    }
    // The two signed camera photos at least, so that the check cannot pass by finding nothing.
    EXPECT_GE(withPosition, 2u);
}

} // namespace
