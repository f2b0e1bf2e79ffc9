#pragma once

// Shell completion for corvale-cli, made from its own option table so that a new command,
// option or field name is completed as soon as the table has it. The build runs
// `corvale-cli --completion bash|zsh` and installs what it prints.

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace Completion {

// The completion script for `shell` ("bash" or "zsh") of every command and option of `app`;
// nothing for another shell.
std::optional<std::string> script(const CLI::App& app, std::string_view shell);

} // namespace Completion
