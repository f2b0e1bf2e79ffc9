/*
 * Reads a CLI11 option table and writes a bash or zsh completion script from it, returned as text.
 * commandOf copies the program's or a subcommand's options into plain records, and valueOf sorts
 * each value into words, files, directories or nothing. The bash and zsh writers both start from
 * those records, so what counts as hidden, repeating or valued is decided in one place. The bash
 * script needs helper functions of its own to find the operand being completed, while the zsh
 * script leaves that to _arguments. The table is read as it stands at the call, so it must be
 * fully built by then, but it need not have parsed anything.
 */
#include "Completion.h"

#include <algorithm>
#include <vector>

namespace Completion {
namespace {

// What a value is, as the option table says it: its type name and its validators'
// descriptions, joined by colons ("FIELDS:{GPS,Prompt,C2PA}", "TEXT:DIR", "FILE", "UINT").
struct Value {
    enum class Kind { nothing, words, files, directories };
    Kind kind = Kind::nothing;
    std::vector<std::string> words;
    std::string label; // the type name, as the help shows it
};

// A dashed option or flag. For a flag takesValue and repeats stay false and value keeps its
// defaults, so value has meaning only when takesValue is true.
struct Option {
    std::vector<std::string> names; // long names first: "--jobs", "-j"
    std::string description;
    bool takesValue = false;
    bool repeats = false;
    Value value;
};

struct Positional {
    std::string name;
    std::string description;
    bool repeats = false;
    Value value;
};

struct Command {
    std::string name;
    std::string description;
    std::vector<Option> options;
    std::vector<Positional> positionals;
};

// Empty parts are kept, so "a,,b" gives three parts and an empty text gives one empty part. The
// result therefore holds at least one element, which valueOf relies on when it calls front().
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        // At the last part end is npos, and the oversized length is cut by substr to what remains
        // of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// The tests run from the most specific to the least: a word set, then a directory, then the type
// names taken as files. "FIELDS:{GPS,Prompt,C2PA}" gives the label FIELDS and three words; "UINT"
// passes every test and stays at nothing.
Value valueOf(const CLI::Option& option) {
    const auto parts = split(option.get_type_name(), ':');
    Value value;
    value.label = parts.front();
    // A validator that takes a fixed set of words describes it as "{a,b,c}" (CLI11's own
    // IsMember does, and so do the field lists).
    for (const auto& part : parts) {
        // A bare "{}" has size 2 and is no word set. For "{a,b}", of size 5, substr takes the 3
        // characters "a,b".
        if (part.size() > 2 && part.front() == '{' && part.back() == '}') {
            value.kind = Value::Kind::words;
            value.words = split(part.substr(1, part.size() - 2), ',');
            return value;
        }
    }
    // DIR comes from a validator and so can stand after the type name. This test has to precede
    // the one for files: "TEXT:DIR" begins with TEXT, which would otherwise make it a file.
    if (std::find(parts.begin(), parts.end(), "DIR") != parts.end()) {
        value.kind = Value::Kind::directories;
        return value;
    }
    // Numbers and K/N have no completion; a text is most often a file, as it is everywhere
    // in this table.
    static const std::vector<std::string> files{"FILE", "LIST", "TEXT", "PATH"};
    if (!parts.empty() && std::find(files.begin(), files.end(), parts.front()) != files.end()) {
        value.kind = Value::Kind::files;
    }
    return value;
}

// CLI11 uses expected_max_vector_size for a count without a limit, so an option with a fixed count
// above one does not count as repeating.
bool repeats(const CLI::Option& option) {
    return option.get_items_expected_max() >= CLI::detail::expected_max_vector_size;
}

Command commandOf(const CLI::App& app) {
    Command command{app.get_name(), app.get_description(), {}, {}};
    for (const CLI::Option* option : app.get_options()) {
        // An empty group is CLI11's mark of a hidden option.
        if (option->get_group().empty()) {
            continue;
        }
        // Positionals go to their own list because the shells complete them by place and not by
        // name. Their order in the table is kept, and it decides the numbers both scripts give
        // them.
        if (option->get_positional()) {
            command.positionals.push_back({option->get_name(), option->get_description(),
                                           repeats(*option), valueOf(*option)});
            continue;
        }
        Option entry;
        // CLI11 stores names without their dashes. Long names are added first, the order that
        // Option::names promises.
        for (const auto& name : option->get_lnames()) {
            entry.names.push_back("--" + name);
        }
        for (const auto& name : option->get_snames()) {
            entry.names.push_back("-" + name);
        }
        entry.description = option->get_description();
        // A flag expects no value, so its maximum is 0.
        entry.takesValue = option->get_expected_max() > 0;
        entry.repeats = entry.takesValue && repeats(*option);
        if (entry.takesValue) {
            entry.value = valueOf(*option);
        }
        command.options.push_back(std::move(entry));
    }
    return command;
}

std::vector<Command> commandsOf(const CLI::App& app) {
    std::vector<Command> commands;
    // With a filter, get_subcommands goes through every declared subcommand; without one it would
    // give only those already parsed, and nothing has been parsed when the script is made. The
    // filter drops hidden subcommands and CLI11's option groups, which are nameless subcommands.
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App* sub) {
             return !sub->get_group().empty() && !sub->get_name().empty();
         })) {
        commands.push_back(commandOf(*sub));
    }
    return commands;
}

std::string joined(const std::vector<std::string>& words, const std::string& separator = " ") {
    std::string text;
    for (const auto& word : words) {
        text += (text.empty() ? "" : separator) + word;
    }
    return text;
}

// Inside single quotes of either shell.
std::string singleQuoted(const std::string& text) {
    std::string result;
    for (const char c : text) {
        // A single quote cannot be escaped inside single quotes, so each one closes the string,
        // adds an escaped quote and opens it again: it's becomes it'\''s. The caller supplies the
        // outer quotes.
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result;
}

std::vector<std::string> namesOf(const std::vector<Option>& options, bool withValue) {
    std::vector<std::string> names;
    for (const auto& option : options) {
        if (option.takesValue == withValue) {
            names.insert(names.end(), option.names.begin(), option.names.end());
        }
    }
    return names;
}

// ---- bash, through bash-completion's helpers, as every script in its folder is

std::string bashValue(const Value& value) {
    // Each result is one shell command that fills COMPREPLY from $cur. For a value without
    // completion it is ":", which does nothing but keeps the case branch valid.
    switch (value.kind) {
    case Value::Kind::words:
        return "_corvale_cli_words '" + singleQuoted(joined(value.words)) + "'";
    case Value::Kind::files:
        return "_filedir";
    case Value::Kind::directories:
        return "_filedir -d";
    case Value::Kind::nothing:
        break;
    }
    return ":";
}

// Writes one branch of the script's case on the command. The steps run in a fixed order: the value
// of the option before the cursor, then option names, then operands. In the script, i is the index
// of the command's own word, so its arguments start at i + 1.
std::string bashCommand(const Command& command) {
    std::string text = "    " + command.name + ")\n";
    text += "        case $prev in\n";
    for (const auto& option : command.options) {
        if (option.takesValue) {
            text += "        " + joined(option.names, "|") + ")\n";
            text += "            " + bashValue(option.value) + "\n";
            text += "            return\n";
            text += "            ;;\n";
        }
    }
    text += "        esac\n";
    // _init_completion -s splits "--json=x" into prev and cur, so the case above serves both ways
    // of giving a value. A split word that matched no branch there has no value to offer.
    text += "        $split && return\n";
    // After a bare -- a word that starts with a dash is an operand, so option names are no longer
    // offered.
    text += "        if [[ $cur == -* ]] && ! _corvale_cli_ended $((i + 1)); then\n";
    auto names = namesOf(command.options, false);
    const auto valued = namesOf(command.options, true);
    names.insert(names.end(), valued.begin(), valued.end());
    text +=
        "            COMPREPLY=($(compgen -W '" + singleQuoted(joined(names)) + "' -- \"$cur\"))\n";
    text += "            return\n";
    text += "        fi\n";
    if (command.positionals.empty()) {
        text += "        ;;\n";
        return text;
    }
    // The valued names let the helper skip option values. In "compare --jobs 4 old.json" followed
    // by the cursor, 4 is skipped and old.json counted, so it prints 1 and the second positional's
    // branch runs.
    text += "        case $(_corvale_cli_position $((i + 1)) '" + singleQuoted(joined(valued)) +
            "') in\n";
    for (std::size_t n = 0; n < command.positionals.size(); ++n) {
        const auto& positional = command.positionals[n];
        // Only the last positional can take "*", which matches every further operand. It must come
        // last, since case takes the first pattern that fits. Without it, operands beyond the last
        // number match no branch and get no completion.
        const bool last = n + 1 == command.positionals.size();
        text += "        " + std::string(last && positional.repeats ? "*" : std::to_string(n)) +
                ") " + bashValue(positional.value) + " ;;\n";
    }
    text += "        esac\n";
    text += "        ;;\n";
    return text;
}

std::string bash(const CLI::App& app) {
    const auto commands = commandsOf(app);
    const auto top = commandOf(app);
    std::vector<std::string> commandNames;
    for (const auto& command : commands) {
        commandNames.push_back(command.name);
    }
    // _corvale_cli_words completes only what follows the last comma: for "GPS,Pr" the prefix is
    // "GPS," and "Pr" is matched, giving "GPS,Prompt". The search for the command takes the first
    // word without a dash, so a program-level option whose value is the next word would have that
    // value mistaken for the command.
    std::string text =
        "# bash completion for " + app.get_name() + ", made by `" + app.get_name() +
        " --completion bash` from the program's own option table.\n"
        "\n"
        "# One or more of the words in $1, separated by commas, as the field lists take them.\n"
        "_corvale_cli_words()\n"
        "{\n"
        "    local prefix=\n"
        "    [[ $cur == *,* ]] && prefix=${cur%,*},\n"
        "    COMPREPLY=($(compgen -P \"$prefix\" -W \"$1\" -- \"${cur##*,}\"))\n"
        "}\n"
        "\n"
        "# How many operands come before the word being completed, counted from word $1 on;\n"
        "# $2 names the options whose value is the next word.\n"
        "_corvale_cli_position()\n"
        "{\n"
        "    local j count=0 operands=false\n"
        "    for ((j = $1; j < cword; j++)); do\n"
        "        if ! $operands && [[ ${words[j]} == -- ]]; then\n"
        "            operands=true\n"
        "        elif ! $operands && [[ ${words[j]} == -* ]]; then\n"
        "            [[ ${words[j]} != *=* && \" $2 \" == *\" ${words[j]} \"* ]] && j=$((j + 1))\n"
        "        else\n"
        "            count=$((count + 1))\n"
        "        fi\n"
        "    done\n"
        "    echo $count\n"
        "}\n"
        "\n"
        "# Whether a -- between word $1 and the word being completed ended the options.\n"
        "_corvale_cli_ended()\n"
        "{\n"
        "    local j\n"
        "    for ((j = $1; j < cword; j++)); do\n"
        "        [[ ${words[j]} == -- ]] && return 0\n"
        "    done\n"
        "    return 1\n"
        "}\n"
        "\n"
        "_corvale_cli()\n"
        "{\n"
        "    local cur prev words cword split\n"
        "    _init_completion -s || return\n"
        "\n"
        "    # The command is the first word that is not an option: no option before it takes a\n"
        "    # value.\n"
        "    local command= i\n"
        "    for ((i = 1; i < cword; i++)); do\n"
        "        if [[ ${words[i]} != -* ]]; then\n"
        "            command=${words[i]}\n"
        "            break\n"
        "        fi\n"
        "    done\n"
        "\n"
        "    case $command in\n"
        "    '')\n"
        "        if [[ $cur == -* ]]; then\n"
        "            COMPREPLY=($(compgen -W '" +
        singleQuoted(joined(namesOf(top.options, false))) +
        "' -- \"$cur\"))\n"
        "        else\n"
        "            COMPREPLY=($(compgen -W '" +
        singleQuoted(joined(commandNames)) +
        "' -- \"$cur\"))\n"
        "        fi\n"
        "        ;;\n";
    for (const auto& command : commands) {
        text += bashCommand(command);
    }
    text += "    esac\n"
            "} &&\n"
            "    complete -F _corvale_cli " +
            app.get_name() + "\n";
    return text;
}

// ---- zsh, through _arguments

// A description inside the brackets of an _arguments option.
std::string zshDescription(const std::string& text) {
    // Brackets and backslashes are escaped before the quoting, because singleQuoted adds
    // backslashes of its own that must not be doubled.
    std::string result;
    for (const char c : text) {
        if (c == '[' || c == ']' || c == '\\') {
            result += '\\';
        }
        result += c;
    }
    return singleQuoted(result);
}

// _sequence makes the words a comma-separated list, as the field options take them. The single
// space is the _arguments form for a value that is expected but has no matches.
std::string zshAction(const Value& value) {
    switch (value.kind) {
    case Value::Kind::words:
        return "_sequence compadd - " + joined(value.words);
    case Value::Kind::files:
        return "_files";
    case Value::Kind::directories:
        return "_files -/";
    case Value::Kind::nothing:
        break;
    }
    return " ";
}

// `exclusion` replaces the list of what the option excludes.
std::string zshOption(const Option& option, const std::string& exclusion = {}) {
    // Each name of an option excludes its others; a value goes after "=" or in the next word.
    std::string names;
    // The ending tells _arguments where a value may stand: "=" allows --jobs=4 and "+" allows -j4,
    // both beside the next word. For --jobs and -j this gives "--jobs=,-j+".
    for (const auto& name : option.names) {
        const bool isLong = name.rfind("--", 0) == 0;
        names += (names.empty() ? "" : ",") + name +
                 (option.takesValue ? (isLong ? "=" : "+") : std::string());
    }
    std::string line;
    // A repeating option gets "*" in place of the list of its own names, since that list would
    // stop it from being offered a second time.
    if (!exclusion.empty()) {
        line += "'(" + exclusion + ")'";
    } else if (option.repeats) {
        line += "'*'";
    } else if (option.names.size() > 1) {
        line += "'(" + joined(option.names) + ")'";
    }
    // The braces stay outside the quotes so that zsh expands them into one specification for each
    // name. A single name is written bare, as braces around one word would not expand.
    line += option.names.size() > 1 ? "{" + names + "}" : names;
    // The quote opened here stays open through the label and action and is closed by the return.
    // The label cannot hold a colon that would upset the fields, because valueOf cuts the type
    // name at colons.
    line += "'[" + zshDescription(option.description) + "]";
    if (option.takesValue) {
        line += ":" + singleQuoted(option.value.label) + ":" + zshAction(option.value);
    }
    return line + "'";
}

std::string zsh(const CLI::App& app) {
    const auto commands = commandsOf(app);
    const auto top = commandOf(app);
    std::string text = "#compdef " + app.get_name() +
                       "\n"
                       "# zsh completion for " +
                       app.get_name() + ", made by `" + app.get_name() +
                       " --completion zsh` from the program's own option table.\n"
                       "\n"
                       "_corvale-cli() {\n"
                       "    local curcontext=$curcontext state line ret=1\n"
                       "    typeset -A opt_args\n"
                       "    _arguments -C \\\n";
    for (const auto& option : top.options) {
        // Help and the version end the command line.
        text += "        " + zshOption(option, "- : *") + " \\\n";
    }
    // The double colon in '*:: :->argument' narrows words to the remaining arguments, so $words[1]
    // is the command's name in the case below and the nested _arguments counts operands from
    // there.
    text += "        ': :->command' \\\n"
            "        '*:: :->argument' && ret=0\n"
            "    case $state in\n"
            "    command)\n"
            "        local -a commands=(\n";
    for (const auto& command : commands) {
        // _describe separates name and description at the first colon, so a command's name must
        // not contain one.
        text += "            '" + singleQuoted(command.name + ":" + command.description) + "'\n";
    }
    text += "        )\n"
            "        _describe -t commands command commands && ret=0\n"
            "        ;;\n"
            "    argument)\n"
            "        curcontext=${curcontext%:*:*}:" +
            app.get_name() +
            "-$words[1]:\n"
            "        case $words[1] in\n";
    for (const auto& command : commands) {
        text += "        " + command.name + ")\n";
        text += "            _arguments \\\n";
        for (const auto& option : command.options) {
            text += "                " + zshOption(option) + " \\\n";
        }
        for (std::size_t n = 0; n < command.positionals.size(); ++n) {
            const auto& positional = command.positionals[n];
            const bool last = n + 1 == command.positionals.size();
            // _arguments counts operands from 1, whereas the bash script counts from 0: the DIR of
            // compare is 2 here and 1 there.
            text += "                '" +
                    (last && positional.repeats ? std::string("*") : std::to_string(n + 1)) + ":" +
                    singleQuoted(positional.name) + ":" + zshAction(positional.value) + "' \\\n";
        }
        // Every specification above ends in a line continuation, so this line closes the same
        // _arguments command.
        text += "                && ret=0\n";
        text += "            ;;\n";
    }
    // The last line calls the function because zsh autoloads a #compdef file by running its body
    // on first use; without the call the first completion would only define the function.
    text += "        esac\n"
            "        ;;\n"
            "    esac\n"
            "    return ret\n"
            "}\n"
            "\n"
            "_corvale-cli \"$@\"\n";
    return text;
}

} // namespace

// Shell names are matched exactly. The empty result for any other name is what main turns into its
// usage status.
std::optional<std::string> script(const CLI::App& app, std::string_view shell) {
    if (shell == "bash") {
        return bash(app);
    }
    if (shell == "zsh") {
        return zsh(app);
    }
    return std::nullopt;
}

} // namespace Completion
