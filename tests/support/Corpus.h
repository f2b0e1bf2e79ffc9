#pragma once

// The real-world image corpus in tests/data and its expected.tsv, read one way for every test
// that walks it. tests/data/README.md says where each file came from and what the columns mean.

#include "records/FieldSet.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace TestCorpus {

inline const std::filesystem::path folder{CORVALE_CORPUS_DIR};
// Real files in the formats beyond JPEG, PNG and HEIC (WebP, AVIF, TIFF, DNG and a phone's
// HEIC), with an expected.tsv of the same columns.
inline const std::filesystem::path formatsFolder{CORVALE_FORMATS_DIR};
inline constexpr std::array<std::string_view, 4> formatsRead{"webp/", "avif/", "tiff/", "heic/"};

// One line of expected.tsv; texts as written, empty where the file leaves a cell empty.
struct Entry {
    std::string path; // relative to `folder`
    bool accepted = false;
    std::string refusal; // type, frames, size, truncated, depth
    std::string stage;   // read or copy, for refused files
    std::string fields;  // sorted raw values joined by ","
    std::string orientation;
    std::string width; // stored, before orientation
    std::string height;

    // The audit keeps a row for every file the intake accepts, copyable or not.
    bool audited() const { return accepted || stage == "copy"; }
};

// Where the detection knowingly departs from expected.tsv, which judges PNG text chunks by the
// prompt words in their keywords alone, never looks at pixels or inside provenance manifests,
// and takes edit history and an editor's settings for a prompt: the fields these files show
// instead, each with why.
struct Override {
    std::string_view path;
    std::string_view fields;
};
inline constexpr std::array<Override, 9> overrides{{
    // InvokeAI 1 keeps the prompt in tEXt "Dream", a keyword that a generator uses.
    {"prompts/invokeai_dream1.png", "Prompt"},
    // InvokeAI 3 keeps its settings in tEXt "invokeai_metadata", whose JSON holds "prompt".
    {"prompts/invokeai_imeta1.png", "Prompt"},
    // InvokeAI 2 writes tEXt "Dream" and "sd-metadata", whose JSON holds "prompt".
    {"prompts/invokeai_sdmeta1.png", "Prompt"},
    // NovelAI keeps the prompt in tEXt "Description" and its settings in "Comment", beside a
    // "Software" chunk that names NovelAI.
    {"prompts/novelai1_cropped.png", "Prompt"},
    // The prompt is written into the alpha channel's low bits ("stealth_pnginfo").
    {"prompts/automatic1111_stealth.png", "Prompt"},
    // The only prompt word in its XMP is Photoshop's edit history (stEvt:parameters "saved to
    // new location"), which is no generative text.
    {"prompts/IMG_0003.jpg", ""},
    // The camera's position stands in its provenance manifest's EXIF assertion (stds.exif),
    // which the table did not read.
    {"c2pa/truepic-20230212-camera.jpg", "C2PA,GPS"},
    // The only prompt word in their XMP is the name of Camera Raw's look settings
    // (crs:Parameters), beside Photoshop's edit history: an editor's settings, no prompt.
    {"misc/xmp_test.jpg", ""},
    {"heif/L_exif_xmp_iptc.heic", ""},
}};

// Files that the table refuses and that are audited for their metadata now, never copied: the
// animations, whose metadata is the container's and needs no frame decoded, and a GIF, which is
// read for its comments and XMP whatever its name.
struct AuditedNow {
    std::string_view path;
    std::string_view width;
    std::string_view height;
};
inline constexpr std::array<AuditedNow, 3> auditedNow{{
    // Animated PNGs: an acTL chunk before the image data announces their frames.
    {"limits/apng_delay.png", "128", "64"},
    {"limits/apng_mode_16bit.png", "128", "64"},
    // A GIF named as a PNG: its bytes say what it is.
    {"misc/hopper_gif_named.png", "128", "128"},
}};

// Where the program reads a file better than the table says, file by file.
inline void amend(Entry& e) {
    for (const AuditedNow& a : auditedNow) {
        if (e.path == a.path) {
            e.accepted = false;
            e.refusal = "audit-only";
            e.stage = "copy";
            e.fields.clear();
            e.orientation = "1";
            e.width = a.width;
            e.height = a.height;
        }
    }
    for (const Override& o : overrides) {
        if (e.path == o.path) {
            e.fields = o.fields;
        }
    }
    if (e.path == "misc/test.webp") {
        // Refused as a type the program did not read when the table was written; a lossy WebP
        // without metadata.
        e.accepted = true;
        e.refusal.clear();
        e.stage.clear();
        e.orientation = "1";
        e.width = "128";
        e.height = "128";
    }
    if (e.path == "limits/truncated_end_chunk.png") {
        // Its first IDAT holds the whole zlib stream; the download was cut in the header of a
        // second chunk after it, so every row is there and the picture can be copied.
        e.accepted = true;
        e.refusal.clear();
        e.stage.clear();
    }
}

// Every line after the header of `corpus`'s table, in file order, amended as above. For the
// formats corpus, only the rows of the formats read above. A table that cannot be read is a
// broken checkout, never a reason to test less.
inline std::vector<Entry> entries(const std::filesystem::path& corpus = folder) {
    std::vector<Entry> rows;
    std::ifstream in(corpus / "expected.tsv");
    if (!in) {
        throw std::runtime_error("cannot read " + (corpus / "expected.tsv").string());
    }
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream split(line);
        for (std::string cell; std::getline(split, cell, '\t');) {
            cells.push_back(cell);
        }
        cells.resize(8);
        if (corpus == formatsFolder &&
            std::none_of(formatsRead.begin(), formatsRead.end(),
                         [&](std::string_view prefix) { return cells[0].starts_with(prefix); })) {
            continue;
        }
        rows.push_back(Entry{cells[0], cells[1] == "yes", cells[2], cells[3], cells[4], cells[5],
                             cells[6], cells[7]});
        amend(rows.back());
    }
    return rows;
}

// Fields as the fields column writes them: raw values, sorted, joined by ",".
inline std::string joined(const FieldSet& fields) {
    std::string text;
    for (Field f : sortedList(fields)) {
        text += (text.empty() ? "" : ",") + std::string(rawValue(f));
    }
    return text;
}

// The files below `roots`, each of which must exist, whose extension, in any letter case, is one of
// `extensions`, in path order.
inline std::vector<std::filesystem::path>
filesUnder(std::initializer_list<std::filesystem::path> roots,
           std::initializer_list<std::string_view> extensions) {
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path& root : roots) {
        if (!std::filesystem::is_directory(root)) {
            throw std::runtime_error("no folder " + root.string());
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            std::string extension = entry.path().extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (entry.is_regular_file() &&
                std::find(extensions.begin(), extensions.end(), extension) != extensions.end()) {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace TestCorpus
