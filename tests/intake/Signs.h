#pragma once

// What the intake's tables of signs share: a made file and the fields it must read as.

#include "PhotoAudit.h"
#include "imagemaker/ImageMaker.h"
#include "support/Corpus.h"

#include <ostream>
#include <string>

namespace intake_test {

struct SignCase {
    const char* name;
    PhotoAudit::Bytes bytes;
    std::string fields; // as the corpus writes them: raw values, sorted, joined by ","
    friend void PrintTo(const SignCase& c, std::ostream* os) { *os << c.name; }
};

inline std::string fieldsOf(const PhotoAudit::Input& input) {
    return TestCorpus::joined(input.fields);
}

// EXIF with the default GPS position and nothing else.
inline PhotoAudit::Bytes gpsExif() {
    ImageMaker::ExifOptions options;
    options.gps = ImageMaker::Gps{};
    return ImageMaker::exifTiff(options);
}

} // namespace intake_test
