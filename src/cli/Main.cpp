// corvale-cli: the audit, the verified copies, the comparison and a look inside single files,
// for batches, scripts and publishing pipelines.

#include "Commands.h"
#include "KeyStore.h"
#include "Terminal.h"
#include "Version.h"

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A comma-separated list of field names, split and converted by CLI11, so that a typo is a
// usage error (status 2) with CLI11's own pointer to the option.
CLI::Option* addFields(CLI::App& command, const char* name, std::vector<Field>& fields,
                       const char* help) {
    static const std::map<std::string, Field> names{
        {"GPS", Field::gps}, {"Prompt", Field::prompt}, {"C2PA", Field::c2pa}};
    return command.add_option(name, fields, help)
        ->delimiter(',')
        ->transform(CLI::CheckedTransformer(names))
        ->type_name("FIELDS");
}

FieldSet setOf(const std::vector<Field>& fields) {
    return FieldSet(fields.begin(), fields.end());
}

void addKeyFile(CLI::App& command, Cli::KeyChoice& choice) {
    command.add_option_function<std::string>(
        "--key-file", [&choice](const std::string& file) { choice.keyFile = file; },
        "Use the identifier key in FILE (raw bytes; created with 32 random bytes and mode 0600 "
        "when missing) instead of this installation's key store");
}

void addJobs(CLI::App& command, unsigned& jobs) {
    command.add_option("--jobs,-j", jobs, "Images worked on at once; results do not depend on it")
        ->check(CLI::Range(1u, 256u))
        ->capture_default_str();
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Audits photos for location, generative prompts and provenance claims, and "
                 "writes verified copies without them."};
    app.name("corvale-cli");
    app.set_version_flag("--version", std::string("corvale-cli ") + corvaleVersion,
                         "Print the version and exit");
    app.require_subcommand(1);

    Cli::AuditOptions auditOptions;
    std::vector<Field> failOn;
    auto* audit = app.add_subcommand("audit", "Audit every image below DIR");
    audit->add_option("DIR", auditOptions.directory, "Directory to audit")
        ->required()
        ->check(CLI::ExistingDirectory);
    audit->add_option("--json", auditOptions.json, "Store the manifest in FILE (- for stdout)")
        ->type_name("FILE");
    audit->add_option("--csv", auditOptions.csv, "Store the CSV in FILE (- for stdout)")
        ->type_name("FILE");
    addFields(*audit, "--fail-on", failOn,
              "Exit with status 3 when an image carries one of FIELDS (GPS,Prompt,C2PA)");
    audit->add_flag("--explain", auditOptions.explain,
                    "Under each image that carries a field, say where in the file it was found");
    addKeyFile(*audit, auditOptions.key);
    addJobs(*audit, auditOptions.jobs);

    Cli::CopyOptions copyOptions;
    std::vector<Field> remove{allFields.begin(), allFields.end()};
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
    addKeyFile(*copy, copyOptions.key);
    addJobs(*copy, copyOptions.jobs);

    Cli::CompareOptions compareOptions;
    auto* compare = app.add_subcommand("compare", "Compare a prior manifest with an audit of DIR");
    compare->add_option("PRIOR", compareOptions.prior, "Prior manifest (JSON)")->required();
    compare->add_option("DIR", compareOptions.directory, "Directory to audit")
        ->required()
        ->check(CLI::ExistingDirectory);
    addKeyFile(*compare, compareOptions.key);
    addJobs(*compare, compareOptions.jobs);

    Cli::InspectOptions inspectOptions;
    auto* inspect =
        app.add_subcommand("inspect", "Print one JSON line of what the intake sees in each FILE");
    inspect->add_option("FILE", inspectOptions.files, "Image files")->required();
    inspect->add_flag("--pixels", inspectOptions.pixels,
                      "Also decode each image and give its pixel digest and rendition size");

    try {
        app.parse(argc, argv);
        if (audit->parsed() && auditOptions.json == "-" && auditOptions.csv == "-") {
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

    // The installation's key store talks to the desktop's secret store over the session bus,
    // which needs an application object for the whole run.
    std::optional<QCoreApplication> application;
    const bool installationKey = (audit->parsed() && !auditOptions.key.keyFile) ||
                                 (copy->parsed() && !copyOptions.key.keyFile) ||
                                 (compare->parsed() && !compareOptions.key.keyFile);
    if (installationKey) {
        application.emplace(argc, argv);
    }

    Terminal::catchInterrupt();
    int status = Cli::Exit::ok;
    if (audit->parsed()) {
        auditOptions.failOn = setOf(failOn);
        status = Cli::audit(auditOptions);
    } else if (copy->parsed()) {
        copyOptions.remove = setOf(remove);
        status = Cli::copy(copyOptions);
    } else if (compare->parsed()) {
        status = Cli::compare(compareOptions);
    } else {
        status = Cli::inspect(inspectOptions);
    }
    if (IdentifierKey::lookupUnanswered()) {
        // A session bus that never answered holds threads inside QtDBus that Qt's shutdown
        // would wait for; every file is written and closed by now, so end without it.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
