#pragma once
// The command line of each keel command: a table of options, each with the
// word for its value and the line of help the README gives it, from which
// both the parsing and `--help` come.

#include <functional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace keel::cli {

// Exit statuses of the command line itself.
constexpr int kOk = 0;
constexpr int kBadUsage = 2;  // a bad option, configuration or file: the same as a syntax error

// A bad option or value; its text says what is wrong.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Option {
    std::string_view name;   // "--keys"; a flag when value is empty
    std::string_view value;  // what follows it ("TEXT"), after a blank or "="
    std::string_view help;
    std::function<void(const std::string& value)> apply;
};

struct Command {
    std::string_view name;
    std::string_view synopsis;  // after "keel NAME "
    std::string_view summary;
    std::vector<Option> options;
    // A word that is not an option (the program's file), or null when the
    // command takes none.
    std::function<void(const std::string& word)> operand;
};

// Applies the options of a command line; throws UsageError.
void parse(const Command& command, std::span<const std::string> args);

// `keel NAME --help`: the synopsis, the summary and each option with its help.
void print_help(const Command& command, std::ostream& out);

}  // namespace keel::cli
