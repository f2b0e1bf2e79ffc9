#include "Commands.h"

#include "KeyStore.h"
#include "KeystoreModule.h"
#include "PhotoAudit.h"
#include "Terminal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Cli {
namespace {

// Every message can carry a path or text read from a file, so none goes out raw.
void say(const std::string& line) {
    Terminal::clearProgress();
    std::cerr << Terminal::printable(line) << '\n';
}

// Report bytes go out exactly as the format has them: no added line break, no conversion. A
// pipe that nobody reads holds the command only until a stop request.
void writeStdout(std::string_view bytes) {
    if (const int error = Terminal::writeAll(STDOUT_FILENO, bytes); error != 0) {
        throw std::system_error(error, std::generic_category(), "Cannot write to standard output");
    }
}

// A key file that others may read is said once per run, however often the key is asked for.
void warnOnce(const IdentifierKey::Source& store) {
    static bool warned = false;
    if (store.warning() && !warned) {
        say(*store.warning());
        warned = true;
    }
}

// The key for this run. A --key-file is strict: a file that can be neither read nor created is
// an error, since the caller asked for reproducible IDs. The installation's store loads the
// keystore module only if it has to ask the desktop's secret store.
PhotoAudit::Bytes obtainKey(const KeyChoice& choice) {
    if (choice.keyFile) {
        IdentifierKey::FileStore store(*choice.keyFile);
        auto key = IdentifierKey::toBytes(store.key());
        warnOnce(store);
        return key;
    }
    const auto store = IdentifierKey::forInstallation(KeystoreModule::door);
    try {
        auto key = IdentifierKey::toBytes(store->key());
        warnOnce(*store);
        return key;
    } catch (const IdentifierKey::WeakKey&) {
        throw; // it says what to do already
    } catch (const IdentifierKey::Unavailable& error) {
        throw IdentifierKey::Unavailable(std::string(error.what()) +
                                         " Use --key-file to give a key file instead.");
    }
}

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

// The evidence of one audited file, read again for the person asking: the audit itself keeps
// none, so that its reports cannot carry any.
std::string explained(const fs::path& root, const PhotoAudit::Item& item) {
    constexpr const char* indent = "    ";
    std::string text;
    try {
        const PhotoAudit::Input input = PhotoAudit::read(root / item.path);
        for (const auto& finding : input.evidence) {
            text += indent + Terminal::printable(PhotoAudit::findingLine(finding)) + "\n";
        }
        for (const auto& note : input.notes) {
            text += indent + Terminal::printable(note) + "\n";
        }
    } catch (const std::exception&) {
        text += std::string(indent) + "The file could not be read again.\n";
    }
    return text;
}

// The items in the order of their paths: a person looks for a file by its name, and an item ID
// is only a digest. Reports keep the order of the IDs.
std::vector<const PhotoAudit::Item*> byPath(const std::vector<PhotoAudit::Item>& items) {
    std::vector<const PhotoAudit::Item*> sorted;
    sorted.reserve(items.size());
    for (const auto& item : items) {
        sorted.push_back(&item);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->path < b->path; });
    return sorted;
}

// The human listing: one line per image with its path below the audited folder, then the
// files that could not be read and why. Paths and evidence are the user's own and shown only
// here, never in a report. It goes to standard output a piece at a time: the listing of millions
// of files is never held whole.
void writeTable(const PhotoAudit::AuditResult& result, const fs::path& root, bool explain) {
    constexpr std::size_t idWidth = 24;
    constexpr std::size_t piece = std::size_t{1} << 16;
    const std::size_t fieldsWidth = std::string_view("C2PA, GPS, Prompt").size();
    std::string text =
        padded("Item ID", idWidth) + "  " + padded("Fields", fieldsWidth) + "  File\n";
    const auto flush = [&text](bool always) {
        if (always || text.size() >= piece) {
            writeStdout(text);
            text.clear();
        }
    };
    for (const PhotoAudit::Item* item : byPath(result.items)) {
        const auto& row = item->row;
        text += Terminal::printable(
                    padded(row.id(), idWidth) + "  " +
                    padded(row.before().empty() ? "none" : joinedRawValues(row.before(), ", "),
                           fieldsWidth) +
                    "  " + item->path +
                    (item->auditOnly() ? "  (" + std::string(PhotoAudit::formatName(item->type)) +
                                             ", audit only: no copy)"
                                       : std::string{})) +
                "\n";
        if (explain && !row.before().empty()) {
            text += explained(root, *item);
        }
        flush(false);
    }
    for (const auto& file : result.unreadableFiles) {
        text += Terminal::printable("unreadable  " + file.path + ": " + file.reason()) + "\n";
        flush(false);
    }
    for (const auto& file : result.notAudited) {
        text += Terminal::printable("not audited  " + file.path + ": " + file.reason()) + "\n";
        flush(false);
    }
    for (const auto& file : result.notReadWhole) {
        text += Terminal::printable("read in part  " + file.path + ": " + file.reason()) + "\n";
        flush(false);
    }
    flush(true);
}

// The files named in `list` (a file, or "-" for stdin), in the walk's form of a relative path.
// A name that does not lead below the folder is refused with the list, before anything is
// audited: such a list was made for another folder, and auditing the rest would hide that. The
// list is read as it comes, through waits that a stop request ends: it may be a FIFO that
// nobody opens or a terminal that nobody types into.
std::vector<std::string> listedFiles(const std::string& list, bool nulSeparated,
                                     const fs::path& directory,
                                     std::function<bool(const std::string&)> keep) {
    PhotoAudit::Files::Descriptor opened;
    if (list != "-") {
        opened = PhotoAudit::Files::Descriptor(Terminal::openToRead(list));
        if (!opened) {
            throw std::runtime_error(PhotoAudit::ListText::cannotRead(
                list, std::system_error(errno, std::generic_category())));
        }
    }
    const int in = list == "-" ? STDIN_FILENO : opened.get();
    PhotoAudit::NameList names(list, nulSeparated, directory);
    names.keepOnly(std::move(keep));
    std::vector<char> buffer(std::size_t{1} << 16);
    for (;;) {
        Terminal::checkInterrupted();
        std::size_t got = 0;
        try {
            got = Terminal::readSome(in, buffer.data(), buffer.size());
        } catch (const std::system_error& error) {
            throw std::runtime_error(PhotoAudit::ListText::cannotRead(list, error));
        }
        if (got == 0) {
            break;
        }
        names.take({buffer.data(), got});
    }
    const bool droppedCr = names.droppedCarriageReturns();
    auto files = std::move(names).finish();
    if (droppedCr || names.droppedCarriageReturns()) {
        say(PhotoAudit::ListText::droppedCarriageReturns(list));
    }
    return files;
}

// Runs the directory audit with the terminal's progress line; the status goes to stderr.
PhotoAudit::AuditResult runAudit(const FolderOptions& options) {
    PhotoAudit::Selection selection;
    selection.shard = options.shard;
    // The key first: with a shard, a name's part is known as it is read.
    const auto bytes = obtainKey(options.key);
    if (options.filesFrom) {
        std::function<bool(const std::string&)> ownPart;
        if (const auto shard = options.shard) {
            ownPart = [&bytes, shard](const std::string& relative) {
                return PhotoAudit::inShard(PhotoAudit::identifier(relative, bytes), *shard);
            };
        }
        selection.listed = listedFiles(*options.filesFrom, options.nulSeparated, options.directory,
                                       std::move(ownPart));
    }
    auto control = Terminal::control("Auditing", options.jobs, PhotoAudit::RunKind::audit);
    if (options.remember || options.forget) {
        control.remember = PhotoAudit::Remembering{
            PhotoAudit::rememberedFolder().value_or(fs::path()), options.forget};
    }
    auto result =
        PhotoAudit::auditDirectory(options.directory, bytes, control, std::move(selection));
    Terminal::clearProgress();
    if (result.notRemembered) {
        say(*result.notRemembered);
    }
    return result;
}

// Whether `target` is a terminal, /dev/null or a pipe (a FIFO, a shell's process substitution
// under /dev/fd), directly or through links such as /dev/stdout: a stream that is written as it
// is, with nothing there to replace. A link to anything else is not.
bool isStream(const std::string& target) {
    struct stat info {};
    return ::stat(target.c_str(), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode));
}

// Writes to the stream at `target`. What was opened is looked at again, so a regular file put
// there since the check above is refused rather than written over in place.
void writeStream(const std::string& target, const PhotoAudit::ReportProducer& produce) {
    const PhotoAudit::Files::Descriptor stream(Terminal::openStreamToWrite(target));
    if (!stream) {
        throw std::system_error(errno, std::generic_category(), "Cannot open " + target);
    }
    struct stat info {};
    if (::fstat(stream.get(), &info) != 0 || !(S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) {
        throw PhotoFault(PhotoFault::Kind::notRegular,
                         PhotoAudit::sentence("Did not save", target, Fault::leftAsItIs),
                         Fault::leftAsItIs);
    }
    produce([&stream, &target](std::string_view piece) {
        if (const int error = Terminal::writeAll(stream.get(), piece); error != 0) {
            throw std::system_error(error, std::generic_category(), "Cannot write " + target);
        }
    });
}

// A report to the file a person named, or to stdout for "-", as it is made piece by piece.
void deliver(const std::string& target, const PhotoAudit::ReportProducer& produce) {
    if (target == "-") {
        produce(writeStdout);
        return;
    }
    // The window's guard: a link or a special file at the target is left as it is.
    try {
        if (isStream(target)) {
            writeStream(target, produce);
        } else {
            // A stop request aborts the store like a failed write: what was there stays.
            PhotoAudit::ReportFiles::store(target,
                                           [&produce](const PhotoAudit::ReportWriter& write) {
                                               produce([&write](std::string_view piece) {
                                                   Terminal::checkInterrupted();
                                                   write(piece);
                                               });
                                           });
        }
    } catch (const Terminal::Interrupted&) {
        throw;
    } catch (const std::exception& error) {
        throw std::runtime_error(
            PhotoAudit::saveFailure(target, error, "use - for standard output"));
    }
}

// deliver() for a producer that can fail on its own (a merge that finds a conflict): its failure
// goes out as it is, not as a failure to save, and the target is left as it was either way.
void deliverMade(const std::string& target, const PhotoAudit::ReportProducer& produce) {
    std::exception_ptr made;
    try {
        deliver(target, [&](const PhotoAudit::ReportWriter& write) {
            bool writing = false;
            try {
                produce([&](std::string_view piece) {
                    writing = true;
                    write(piece);
                    writing = false;
                });
            } catch (...) {
                if (!writing) {
                    made = std::current_exception();
                }
                throw;
            }
        });
    } catch (...) {
        if (made) {
            std::rethrow_exception(made);
        }
        throw;
    }
}

void deliver(const std::string& target, const std::string& bytes) {
    deliver(target, [&bytes](const PhotoAudit::ReportWriter& write) { write(bytes); });
}

// A PNG text chunk's keyword: the data up to its first zero byte. Keywords are Latin-1 by the
// PNG rules, so each byte becomes one code point in the UTF-8 that JSON needs.
std::string keywordOf(const PhotoAudit::Bytes& chunk) {
    constexpr std::size_t dataStart = 8; // length and type
    std::size_t end = dataStart;
    while (end + 4 < chunk.size() && chunk[end] != 0) {
        ++end;
    }
    return PhotoAudit::Text::latin1ToUtf8(
        {reinterpret_cast<const char*>(chunk.data()) + dataStart, end - dataStart});
}

// One line of `inspect`, and whether the file could not be read.
struct Description {
    std::string line;
    bool failed = false;
};

Description describe(const std::string& path, bool pixels) {
    using Json = nlohmann::ordered_json;
    Json line;
    bool failed = false;
    line["path"] = path;
    try {
        const auto input = PhotoAudit::read(path);
        line["type"] = std::string(input.source.type);
        line["width"] = input.width;
        line["height"] = input.height;
        line["orientation"] = input.orientation;
        auto fields = Json::array();
        for (const auto field : input.fields) {
            fields.push_back(std::string(rawValue(field)));
        }
        line["fields"] = fields;
        auto keywords = Json::array();
        for (const auto& chunk : input.promptChunks) {
            keywords.push_back(keywordOf(chunk));
        }
        line["promptKeywords"] = keywords;
        auto evidence = Json::array();
        for (const auto& finding : input.evidence) {
            evidence.push_back(Json{{"field", std::string(rawValue(finding.field))},
                                    {"where", finding.where},
                                    {"detail", finding.detail}});
        }
        line["evidence"] = evidence;
        line["notes"] = input.notes;
        if (input.notReadWhole) {
            line["notReadWhole"] = Fault::notReadWhole(input.source.type, *input.notReadWhole);
        }
        line["sha256"] =
            input.wholeDigest.empty() ? PhotoAudit::digest(input.bytes) : input.wholeDigest;
        if (PhotoAudit::auditOnly(input.source.type)) {
            // What the file holds is known; only its picture is not, which --pixels asks about.
            line["auditOnly"] = true;
            if (pixels) {
                line["pixelError"] = Fault::notDecoded(PhotoAudit::formatName(input.source.type));
            }
        } else if (pixels) {
            const auto [rendition, pixelHash] =
                PhotoAudit::raster(input, PhotoAudit::machineCores().get());
            line["pixelHash"] = pixelHash;
            line["renditionWidth"] = rendition.width;
            line["renditionHeight"] = rendition.height;
        }
    } catch (const std::exception& error) {
        line = Json{{"path", path}, {"error", PhotoAudit::imageReason(path, error)}};
        failed = true;
    }
    // A path that is not UTF-8 still gets a line; its odd bytes show as U+FFFD. The library
    // escapes C0 controls but writes DEL and C1 controls as they are; printable() turns those
    // into JSON escapes too, so the line is still the same JSON.
    return {Terminal::printable(line.dump(-1, ' ', false, Json::error_handler_t::replace)) + "\n",
            failed};
}

// Runs one command; whatever escapes it is said on stderr and the command fails. A stop request
// that ended a wait says `stopped` and gives the shell's status for it.
template <class Command>
int guarded(const char* stopped, Command command) {
    try {
        return command();
    } catch (const Terminal::Interrupted&) {
        say(stopped);
        return Exit::interrupted;
    } catch (const std::exception& error) {
        say(error.what());
        return Exit::failure;
    }
}

} // namespace

int audit(const AuditOptions& options) {
    return guarded("Interrupted; no report was written.", [&] {
        const auto result = runAudit(options);
        if (result.cancelled) {
            say("Interrupted; no report was written.");
            return Exit::interrupted;
        }
        say(PhotoAudit::auditStatus(result));
        if (options.json) {
            deliver(*options.json, PhotoAudit::writeManifest(result.items));
        }
        if (options.csv) {
            deliver(*options.csv, PhotoAudit::csv(result.items));
        }
        if (options.json != "-" && options.csv != "-") {
            writeTable(result, options.directory, options.explain);
        }
        bool found = false;
        if (options.failOnUnaudited) {
            for (const auto& file : result.unreadableFiles) {
                say("Could not audit " + file.path + ": " + file.reason());
                found = true;
            }
            for (const auto& file : result.notAudited) {
                say("Did not audit " + file.path + ": " + file.reason());
                found = true;
            }
            for (const auto& file : result.notReadWhole) {
                say("Did not audit all of " + file.path + ": " + file.reason());
                found = true;
            }
        }
        for (const PhotoAudit::Item* item : byPath(result.items)) {
            std::vector<Field> matched;
            for (const auto field : item->row.before()) {
                if (options.failOn.contains(field)) {
                    matched.push_back(field);
                }
            }
            if (!matched.empty()) {
                say("Found " + joinedRawValues(matched, ", ") + " in " + item->path);
                found = true;
            }
        }
        return found ? Exit::fieldsFound : Exit::ok;
    });
}

int copy(const CopyOptions& options) {
    return guarded("Interrupted; nothing was copied.", [&] {
        // Before anything else, so that a refused destination leaves no trace at all.
        if (PhotoAudit::insideScanned(options.directory, options.destination)) {
            say(PhotoAudit::RunText::insideScanned);
            return Exit::failure;
        }
        const auto audited = runAudit(options);
        if (audited.cancelled) {
            say("Interrupted; nothing was copied.");
            return Exit::interrupted;
        }
        say(PhotoAudit::auditStatus(audited));
        writeTable(audited, options.directory, false);
        const auto folder =
            options.shard ? PhotoAudit::shardCopyFolderName(options.destination, *options.shard)
                          : PhotoAudit::newCopyFolderName(options.destination);
        const auto result = PhotoAudit::copyAll(
            audited.items, options.directory, options.remove, folder,
            Terminal::control("Copying", options.jobs, PhotoAudit::RunKind::copy),
            options.keepFormat ? PhotoAudit::CopyFormat::keepFormat
            : options.keepJpeg ? PhotoAudit::CopyFormat::keepJpeg
                               : PhotoAudit::CopyFormat::png);
        Terminal::clearProgress();
        for (const PhotoAudit::Item* item : byPath(result.items)) {
            if (item->copy.state == PhotoAudit::CopyOutcome::State::skipped) {
                say("skipped " + item->row.id() + "  " + item->path + ": " + item->copy.detail);
            }
        }
        writeStdout(PhotoAudit::copySummary(result) + "\n");
        if (result.cancelled) {
            say("Interrupted; the images not reached were not copied.");
            return Exit::interrupted;
        }
        // Skips for the fields chosen or the sources are the run doing its job; a copy that
        // could not be written is a failure a pipeline must see.
        if (result.notWritten > 0) {
            say(PhotoAudit::RunText::notWritten(result.notWritten));
            return Exit::notWritten;
        }
        return Exit::ok;
    });
}

int compare(const CompareOptions& options) {
    return guarded("Interrupted; nothing was compared.", [&] {
        std::vector<AuditRow> prior;
        try {
            prior = PhotoAudit::readManifestFile(options.prior);
            // A repeated ID in the prior manifest is known before the audit; say so without
            // making the user wait for it.
            PhotoAudit::differences(prior, {});
        } catch (const std::exception& error) {
            throw std::runtime_error(
                PhotoAudit::manifestFailure("Could not compare with", options.prior, error));
        }
        const auto result = runAudit(options);
        if (result.cancelled) {
            say("Interrupted; nothing was compared.");
            return Exit::interrupted;
        }
        say(PhotoAudit::auditStatus(result));
        const auto found = PhotoAudit::differences(prior, result.items);
        std::string text;
        // An ID in a prior manifest is any text the file held.
        for (const auto& difference : found) {
            text += Terminal::printable(PhotoAudit::differenceLine(difference)) + "\n";
        }
        text += std::to_string(found.size()) + PhotoAudit::RunText::compared + "\n";
        writeStdout(text);
        return Exit::ok;
    });
}

int merge(const MergeOptions& options) {
    return guarded("Interrupted; no manifest was written.", [&] {
        std::vector<PhotoAudit::ManifestMerge::Input> inputs;
        for (const auto& input : options.inputs) {
            // A copy shard's folder stands for its manifest, so a shell pattern over the shard
            // folders names every input; messages name the folder as it was given.
            std::error_code ec;
            inputs.push_back(
                {options.copies && fs::is_directory(input, ec) ? input / "audit.json" : input,
                 input.string()});
        }
        // Every input is open at once, one descriptor each: as many as the system allows this
        // process, not the lower default, so a run of thousands of shards merges too.
        rlimit files{};
        if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
            files.rlim_cur = files.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
        const PhotoAudit::ManifestMerge merged(std::move(inputs));
        // Both outputs are made in one pass over the inputs. A fault is only known at the end of
        // a pass, so output that cannot be taken back (stdout, a pipe) waits for a pass that
        // checks; a file is only put in place once its pass ended well.
        const auto atOnce = [](const std::string& target) {
            return target == "-" || isStream(target);
        };
        std::size_t rows = 0;
        if (atOnce(options.json) || (options.csv && atOnce(*options.csv))) {
            std::size_t seen = 0;
            merged.pass([&seen](const AuditRow&) {
                if (++seen % 4096 == 0) {
                    Terminal::checkInterrupted();
                }
            });
        }
        deliverMade(options.json, [&](const PhotoAudit::ReportWriter& json) {
            if (!options.csv) {
                rows = merged.write(&json, nullptr);
                return;
            }
            deliverMade(*options.csv, [&](const PhotoAudit::ReportWriter& csv) {
                rows = merged.write(&json, &csv);
            });
        });
        say(std::to_string(rows) + " images merged from " + std::to_string(options.inputs.size()) +
            " manifests");
        return Exit::ok;
    });
}

int inspect(const InspectOptions& options) {
    return guarded("Interrupted; the files not reached were not inspected.", [&] {
        // Every file gets its line; a file that could not be read fails the command at the end,
        // so a script learns of it without parsing the lines.
        bool failed = false;
        for (const auto& file : options.files) {
            Terminal::checkInterrupted();
            const auto description = describe(file, options.pixels);
            writeStdout(description.line);
            failed = failed || description.failed;
        }
        return failed ? Exit::failure : Exit::ok;
    });
}

} // namespace Cli
