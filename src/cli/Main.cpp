// corvale-cli: the audit, the verified copies, the comparison and a look inside single files,
// for batches, scripts and publishing pipelines.

#include "Commands.h"
#include "Completion.h"
#include "KeystoreModule.h"
#include "PhotoAudit.h"
#include "Terminal.h"
#include "Version.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What a gate can fail on beyond the fields: a picture below the folder that was not audited.
constexpr int unaudited = -1;

// A comma-separated list of field names, split and converted here, so that a typo is a usage
// error (status 2) with CLI11's own pointer to the option. `withUnaudited` also takes the word
// "unaudited", which becomes the value `unaudited`. Help and errors name the words only: the
// numbers they become are ours, and are not accepted in their place.
CLI::Option* addFields(CLI::App& command, const char* name, std::vector<int>& fields,
                       const char* help, bool withUnaudited = false) {
    // Pairs each word a user may type with the decimal number it turns into; the order of
    // allFields is also the order shown in help and in errors.
    std::vector<std::pair<std::string, int>> names;
    for (const Field field : allFields) {
        names.emplace_back(rawValue(field), static_cast<int>(field));
    }
    if (withUnaudited) {
        // Only audit asks for this word; without the flag it matches nothing below and is refused
        // like a typo.
        names.emplace_back("unaudited", unaudited);
    }
    std::string words;
    for (const auto& [word, value] : names) {
        // The first word brings the opening brace and later ones a comma, so words A and B end up
        // as "{A,B}".
        words += (words.empty() ? "{" : ",") + word;
    }
    words += "}";
    // The validator runs during app.parse, long after this function has returned, so it holds its
    // own copies of both the table and the text.
    CLI::Validator toValue(
        [names, words](std::string& input) -> std::string {
            for (const auto& [word, value] : names) {
                if (input == word) {
                    // CLI11 converts the rewritten text to int after this, so the word must be
                    // replaced in place; an empty result tells it that the item was accepted.
                    input = std::to_string(value);
                    return {};
                }
            }
            return "Check " + input + " value in " + words + " FAILED";
        },
        words);
    // The delimiter splits the list before the validator runs, so "GPS,Prompt" is checked as two
    // items. CLI11 keeps a reference to `fields`, which must outlive the parse; values given on
    // the command line replace what it held, and without the option it stays as it was.
    return command.add_option(name, fields, help)
        ->delimiter(',')
        ->transform(toValue)
        ->type_name("FIELDS");
}

// Turns the parsed numbers back into fields. The cast relies on the lists holding nothing but
// numbers made from a Field or the value `unaudited`, which is no field and is left out here; an
// empty list gives an empty set.
FieldSet setOf(const std::vector<int>& fields) {
    FieldSet set;
    for (const int field : fields) {
        if (field != unaudited) {
            set.insert(static_cast<Field>(field));
        }
    }
    return set;
}

// Records the path and nothing more; without the option keyFile stays unset, which selects the
// installation's store. `choice` is written during the parse, so it must live until then.
void addKeyFile(CLI::App& command, Cli::KeyChoice& choice) {
    command.add_option_function<std::string>(
        "--key-file", [&choice](const std::string& file) { choice.keyFile = file; },
        "Use the identifier key in FILE (raw bytes; created with 32 random bytes and mode 0600 "
        "when missing) instead of this installation's key store");
}

// "K/N" with 0 <= K < N: what a scheduler's task index and task count give directly.
std::optional<PhotoAudit::Shard> parseShard(const std::string& text) {
    // Splits at the first slash; in "1/2/3" the count would be "2/3", which is refused because its
    // digits stop before the end.
    const auto slash = text.find('/');
    if (slash == std::string::npos) {
        return std::nullopt;
    }
    // Takes plain decimal digits only: from_chars skips no spaces and accepts no sign for an
    // unsigned type, and a value above 32 bits, such as 4294967296, comes back as an error.
    const auto number = [](std::string_view digits) -> std::optional<std::uint32_t> {
        std::uint32_t value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // Comparing `end` with the end of the text refuses trailing characters: "4x" parses as 4
        // but stops one character early.
        if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) {
            return std::nullopt;
        }
        return value;
    };
    const auto index = number(std::string_view(text).substr(0, slash));
    const auto count = number(std::string_view(text).substr(slash + 1));
    // Requiring index < count also rules out a count of zero: "3/4" passes, while "4/4" and "0/0"
    // do not.
    if (!index || !count || *index >= *count) {
        return std::nullopt;
    }
    return PhotoAudit::Shard{*index, *count};
}

// The two ways to work on part of a folder, for batch schedulers.
void addSelection(CLI::App& command, Cli::FolderOptions& options) {
    command
        .add_option_function<std::string>(
            "--shard",
            [&options](const std::string& text) {
                options.shard = parseShard(text);
                if (!options.shard) {
                    // Thrown while app.parse runs, so it reaches main's handler for parse errors
                    // and ends as a usage error, as a mistyped field does.
                    throw CLI::ValidationError("--shard",
                                               "expects K/N with K from 0 to N-1, such as 0/4");
                }
            },
            "Only the images whose item ID falls in part K of N (K from 0 to N-1); every part "
            "walks the whole folder and gives the rows a whole run gives for its images")
        ->type_name("K/N");
    auto* list = command.add_option("--files-from", options.filesFrom,
                                    "Only the images named in LIST (- for stdin), one path "
                                    "relative to DIR per line");
    list->type_name("LIST");
    // Without --files-from there is no list for the flag to describe, so CLI11 refuses it alone.
    command.add_flag("-0,--null", options.nulSeparated, "The names in LIST end in NUL bytes")
        ->needs(list);
}

// What an audit may take from the last audit of the same folder, in the user's cache folder.
void addRemembering(CLI::App& command, Cli::FolderOptions& options) {
    command.add_flag("--remember", options.remember,
                     "Take the rows of files unchanged since the last audit with --remember from "
                     "what it read (same file, size and change times); read every other file");
    command.add_flag("--forget", options.forget,
                     "Read every file, and remember what it gave for the next --remember");
}

void addJobs(CLI::App& command, unsigned& jobs) {
    command
        .add_option("--jobs,-j", jobs,
                    "Images worked on at once; results do not depend on it (default: one per "
                    "core this process may use, as many as its memory holds)")
        ->check(CLI::Range(1u, 256u));
}

// The names an audit offers to the intake, as the help shows them: ".jpg .jpeg …".
std::string extensions() {
    std::string list;
    for (std::string_view extension : PhotoAudit::formats) {
        list += (list.empty() ? "." : " .") + std::string(extension);
    }
    return list;
}

// lcms's encoding of a version (2140) as people write it (2.14).
std::string lcmsVersion(int encoded) {
    return std::to_string(encoded / 1000) + "." + std::to_string(encoded % 1000 / 10);
}

// `--version --verbose`: the version, and which way the engine's steps that have a path of their
// own beside a library's go, in this build on this machine.
std::string verboseVersion() {
    const PhotoAudit::ColourTables colour = PhotoAudit::colourTables();
    std::string text = std::string("corvale-cli ") + corvaleVersion + "\n";
    const std::string versions =
        "built with lcms " + lcmsVersion(colour.built) + ", running " + lcmsVersion(colour.running);
    if (colour.used) {
        text += "colour: matrix-shaper tables of lcms " + lcmsVersion(colour.follows) + " (" +
                versions + ")\n";
    } else {
        text += "colour: lcms's own transforms; the matrix-shaper tables are off (" +
                (colour.follows != 0 ? "they follow lcms " + lcmsVersion(colour.follows)
                                     : std::string("left out of this build")) +
                "; " + versions + ")\n";
    }
    text += "png: plain 8-bit truecolour pictures unfiltered on libdeflate, every other one by "
            "libspng\n";
    text += "copies: compressed by libdeflate in pieces, joined by walking their blocks\n";
    text += "cores: " + std::to_string(PhotoAudit::machineCores()->budget()) +
            " usable; jobs by default: audit " +
            std::to_string(PhotoAudit::defaultJobs(PhotoAudit::RunKind::audit)) + ", copy " +
            std::to_string(PhotoAudit::defaultJobs(PhotoAudit::RunKind::copy)) + "\n";
    return text;
}

} // namespace

int main(int argc, char** argv) {
    // Before the parser, which would stop at --version: the verbose form asks for more.
    if (argc == 3 &&
        ((std::string_view(argv[1]) == "--version" && std::string_view(argv[2]) == "--verbose") ||
         (std::string_view(argv[1]) == "--verbose" && std::string_view(argv[2]) == "--version"))) {
        std::fputs(verboseVersion().c_str(), stdout);
        return 0;
    }
    CLI::App app{"Audits photos (JPEG, PNG, HEIC, HEIF, WebP, AVIF) for location, generative "
                 "prompts and provenance claims, and writes verified copies without them."};
    app.name("corvale-cli");
    app.set_version_flag("--version", std::string("corvale-cli ") + corvaleVersion,
                         "Print the version and exit (with --verbose, also the path each "
                         "step of the engine takes here)");
    app.require_subcommand(1);

    Cli::AuditOptions auditOptions;
    std::vector<int> failOn;
    auto* audit =
        app.add_subcommand("audit", "Audit every picture below DIR, judged by its bytes (" +
                                        extensions() + " and more)");
    audit->add_option("DIR", auditOptions.directory, "Directory to audit")
        ->required()
        ->check(CLI::ExistingDirectory);
    audit->add_option("--json", auditOptions.json, "Store the manifest in FILE (- for stdout)")
        ->type_name("FILE");
    audit->add_option("--csv", auditOptions.csv, "Store the CSV in FILE (- for stdout)")
        ->type_name("FILE");
    addFields(*audit, "--fail-on", failOn,
              "Exit with status 3 when an image carries one of FIELDS (GPS,Prompt,C2PA), or with "
              "unaudited, when a picture below DIR could not be audited",
              true);
    audit->add_flag("--explain", auditOptions.explain,
                    "Under each image that carries a field, say where in the file it was found");
    addKeyFile(*audit, auditOptions.key);
    addJobs(*audit, auditOptions.jobs);
    addSelection(*audit, auditOptions);
    addRemembering(*audit, auditOptions);

    Cli::CopyOptions copyOptions;
    std::vector<int> remove;
    for (const Field field : allFields) {
        remove.push_back(static_cast<int>(field));
    }
    auto* copy = app.add_subcommand("copy", "Audit DIR, then write a verified copy of each image");
    copy->add_option("DIR", copyOptions.directory, "Directory to audit")
        ->required()
        ->check(CLI::ExistingDirectory);
    copy->add_option("--to", copyOptions.destination,
                     "Directory outside DIR that receives the new folder of copies")
        ->required()
        ->check(CLI::ExistingDirectory);
    addFields(*copy, "--remove", remove, "Fields to remove from the copies")
        ->default_str("GPS,Prompt,C2PA");
    copy->add_flag("--keep-jpeg", copyOptions.keepJpeg,
                   "Copy JPEG photos as JPEG with their compressed picture unchanged; other "
                   "photos are still copied as PNG");
    copy->add_flag("--keep-format", copyOptions.keepFormat,
                   "Copy each JPEG, PNG, WebP, HEIC, HEIF and AVIF photo in its own format, with "
                   "its coded picture unchanged and only the kept fields beside it");
    addKeyFile(*copy, copyOptions.key);
    addJobs(*copy, copyOptions.jobs);
    addSelection(*copy, copyOptions);

    Cli::CompareOptions compareOptions;
    auto* compare = app.add_subcommand("compare", "Compare a prior manifest with an audit of DIR");
    compare->add_option("PRIOR", compareOptions.prior, "Prior manifest (JSON)")->required();
    compare->add_option("DIR", compareOptions.directory, "Directory to audit")
        ->required()
        ->check(CLI::ExistingDirectory);
    addKeyFile(*compare, compareOptions.key);
    addJobs(*compare, compareOptions.jobs);
    addRemembering(*compare, compareOptions);

    Cli::MergeOptions mergeOptions;
    auto* merge = app.add_subcommand(
        "merge", "Join the manifests of a run's shards into the manifest of the whole run");
    merge->add_option("MANIFEST", mergeOptions.inputs, "Shard manifests (JSON)")->required();
    merge->add_flag("--copies", mergeOptions.copies,
                    "The inputs are copy shards: a folder stands for its audit.json");
    merge
        ->add_option("--json", mergeOptions.json,
                     "Store the merged manifest in FILE (- for stdout)")
        ->type_name("FILE")
        ->required();
    merge->add_option("--csv", mergeOptions.csv, "Also store it as CSV in FILE (- for stdout)")
        ->type_name("FILE");

    Cli::InspectOptions inspectOptions;
    auto* inspect =
        app.add_subcommand("inspect", "Print one JSON line of what the intake sees in each FILE; "
                                      "exit with status 1 when a FILE could not be read");
    inspect->add_option("FILE", inspectOptions.files, "Image files")->required();
    inspect->add_flag("--pixels", inspectOptions.pixels,
                      "Also decode each image and give its pixel digest and rendition size");

    // The build makes the shell completions from this table; a person never needs to ask, so
    // the help does not show it.
    if (argc == 3 && std::string_view(argv[1]) == "--completion") {
        const auto script = Completion::script(app, argv[2]);
        if (!script) {
            std::cerr << "--completion takes bash or zsh.\n";
            return Cli::Exit::usage;
        }
        std::cout << *script;
        return std::cout.flush() ? Cli::Exit::ok : Cli::Exit::failure;
    }

    try {
        app.parse(argc, argv);
        if ((audit->parsed() && auditOptions.json == "-" && auditOptions.csv == "-") ||
            (merge->parsed() && mergeOptions.json == "-" && mergeOptions.csv == "-")) {
            throw CLI::ValidationError("--json and --csv cannot both go to stdout");
        }
    } catch (const CLI::ParseError& error) {
        // CLI11's messages quote the arguments they refuse, which can be any file name; they go
        // out line by line through the same escaping as every other message.
        std::ostringstream problem;
        const int shown = app.exit(error, std::cout, problem);
        std::istringstream lines(problem.str());
        for (std::string line; std::getline(lines, line);) {
            std::cerr << Terminal::printable(line) << '\n';
        }
        // Help is a success; every other parse error is a usage error, whatever CLI11's own code.
        return shown == 0 ? Cli::Exit::ok : Cli::Exit::usage;
    }

    Terminal::catchInterrupt();
    int status = Cli::Exit::ok;
    if (audit->parsed()) {
        auditOptions.failOn = setOf(failOn);
        auditOptions.failOnUnaudited =
            std::find(failOn.begin(), failOn.end(), unaudited) != failOn.end();
        status = Cli::audit(auditOptions);
    } else if (copy->parsed()) {
        copyOptions.remove = setOf(remove);
        status = Cli::copy(copyOptions);
    } else if (compare->parsed()) {
        status = Cli::compare(compareOptions);
    } else if (merge->parsed()) {
        status = Cli::merge(mergeOptions);
    } else {
        status = Cli::inspect(inspectOptions);
    }
    KeystoreModule::finish(status);
    return status;
}
