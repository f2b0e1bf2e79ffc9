#pragma once

// The walk that finds a directory audit's candidates, apart from the audit itself so that its
// rules (hidden items, packages, links, unreadable folders) can be checked on their own.

#include "files/Stamp.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PhotoAudit {

// Only the relative path is kept: a folder of millions of names holds one copy of each, and the
// location is root / relative whenever a file is opened or shown.
struct Candidate {
    std::string relative; // components joined by "/", no leading "/"
};

// An item that the walk names without offering it to the audit, for the person at the screen.
struct Passed {
    std::string relative;
    std::string reason; // a sentence, without the path
};

struct Enumeration {
    std::vector<Candidate> candidates; // in walk order: depth first, names in byte order
    // Beside each candidate when the walk was asked for stamps (else empty): the entry's stamp
    // as the walk met it, none when it was not a regular file.
    std::vector<std::optional<Files::Stamp>> stamps;
    std::size_t errors = 0;                // folders or entries the walk could not read
    std::vector<Passed> unreadableFolders; // each of `errors`, in walk order
    // Files that look like pictures in formats Corvale does not read, in walk order.
    std::vector<Passed> notAudited;
    int rootError = 0;    // errno when the root itself could not be opened or listed
    bool stopped = false; // the walk was asked to stop before it was done
};

// "permission denied": the system's description of `error`, to follow a colon in a sentence.
std::string systemReason(int error);

// True for a directory that the walk treats as a single document and does not enter.
bool isPackage(std::string_view name);

// Whether the name promises a file that only libheif reads (HEIC, HEIF, AVIF). The name only
// decides when the library is loaded; what a file is still comes from its bytes.
bool heifNamed(std::string_view name);

// Every item below `root` whose lower-cased extension is one of `formats` or
// `auditOnlyFormats`, links and folders included (the audit refuses them), and the files
// named as pictures in formats that are not read. Hidden items and everything below them are
// left out, packages are not entered and links are never followed. A root that cannot be
// opened or listed gives nothing but its `rootError`. The walk goes by folder descriptors, so depth
// is no limit and a folder swapped for a link while it runs is not followed.
Enumeration enumerateImages(const std::filesystem::path& root);

// The same below `rootFolder`, an open folder. With `stamps`, each candidate's entry is examined
// where the walk finds it, by name in the folder it is listing: one call, where reaching it from
// the root again would take three. A walk of a large tree takes a while, so it stops early,
// `stopped`, once `cancel` is set.
Enumeration enumerateImages(int rootFolder, bool stamps = false,
                            const std::atomic<bool>* cancel = nullptr);

// A path from a list of files in the form the walk gives its candidates' (names joined by one
// "/", no "." components), or nothing when it does not name something below the root: an
// absolute path, one with a ".." component (which could climb out through a link), a NUL byte
// or nothing but separators. The item ID is made from this form, so "./a.jpg" and "a.jpg" are
// one item, as they are one file.
std::optional<std::string> listedPath(std::string_view path);

// Whether the walk reaches the path `relative` (in listedPath's form): no hidden name on the way
// and no package above it. What it then does with the file depends on its name and its bytes.
bool reachedByWalk(std::string_view relative);

// The names of a list of files (--files-from), read a piece at a time as the list arrives, so
// that neither an endless line nor an endless list costs more than its bounds (Limits.h). Each
// name is checked with listedPath as it ends; only the names the walk would reach are kept,
// each once, in list order, so memory grows with the distinct files named and not with the
// length of the list. In line mode a CR before the line break (a list saved on Windows) is
// dropped. Every refusal throws PhotoFault of kind overLimit or report whose what() is the
// whole sentence and names the list as `shown`.
class NameList {
public:
    NameList(std::string shown, bool nulSeparated, std::filesystem::path root);

    // Keeps, of the names the walk would reach, only those `keep` takes (one shard's), so that a
    // shard of a long list holds only its own part.
    void keepOnly(std::function<bool(const std::string& relative)> keep) {
        keep_ = std::move(keep);
    }

    void take(std::string_view bytes);
    // The end of the list; a last name without its separator counts.
    std::vector<std::string> finish() &&;

    // True once a line ended in CR LF.
    bool droppedCarriageReturns() const noexcept { return droppedCr_; }

private:
    void endName();
    // Where `relative` would go in `places_`, or none when it is kept already.
    std::optional<std::size_t> freePlace(const std::string& relative) const;
    void spread();

    std::string shown_;
    bool nulSeparated_;
    std::filesystem::path root_;
    std::string pending_;
    std::size_t entries_ = 0;
    std::size_t emptyRun_ = 0;
    bool droppedCr_ = false;
    std::function<bool(const std::string&)> keep_;
    // The kept names, in a deque so that growing never copies them all, and an open-addressed
    // look-up of them by position (1 up; 0 is free), kept at most half full: a few bytes a name,
    // where a node-based set costs more than the names.
    std::deque<std::string> names_;
    std::vector<std::uint32_t> places_;
};

// The candidates among `relatives` (each in listedPath's form, below the open folder
// `rootFolder`) that the walk would offer too, judged as the walk judges a file: by an audited
// extension, or else by the first bytes of a regular file, and the files named as not audited.
// Each path is taken once, in list order. A file named as a picture is not opened here, so a
// missing one or a link is left for the audit to refuse, as it refuses them when the walk finds
// them.
Enumeration listedImages(int rootFolder, std::vector<std::string> relatives);

} // namespace PhotoAudit
