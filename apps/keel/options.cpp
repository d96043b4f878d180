/*
 * Matches the words of a command line against a command's option table, and prints the same table
 * as help. parse goes from left to right and calls apply as soon as an option matches, so later
 * options act on what earlier ones left behind.
 */
#include "options.hpp"

#include <algorithm>

namespace keel::cli {

void parse(const Command& command, std::span<const std::string> args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const Option* found = nullptr;
        std::string value;
        for (const Option& o : command.options) {
            if (a == o.name) {
                found = &o;
                if (!o.value.empty()) {
                    if (i + 1 >= args.size())
                        throw UsageError(std::string(o.name) + " needs a value (" + std::string(o.value) + ")");
                    // Takes the next word whatever it looks like, even one starting with '-', and
                    // steps over it.
                    value = args[++i];
                }
                break;
            }
            // The '=' must follow the name directly: "--print=stdout" matches --print,
            // "--printer=FILE" does not. Flags have no such form.
            if (!o.value.empty() && a.size() > o.name.size() && a.compare(0, o.name.size(), o.name) == 0 &&
                a[o.name.size()] == '=') {
                found = &o;
                value = a.substr(o.name.size() + 1);
                break;
            }
        }
        if (found) {
            found->apply(value);
        } else if (command.operand && !a.empty() && a[0] != '-') {
            command.operand(a);
        } else {
            throw UsageError("unknown option " + a);
        }
    }
}

void print_help(const Command& command, std::ostream& out) {
    out << "usage: keel " << command.name << " " << command.synopsis << "\n\n" << command.summary << "\n";
    if (command.options.empty()) return;
    out << "\noptions:\n";
    std::size_t width = 0;
    auto label = [](const Option& o) {
        return std::string(o.name) + (o.value.empty() ? "" : " " + std::string(o.value));
    };
    // The widest label sets the column, so all help texts line up.
    for (const Option& o : command.options) width = std::max(width, label(o).size());
    for (const Option& o : command.options) {
        std::string l = label(o);
        l.resize(width, ' ');
        out << "  " << l << "  " << o.help << "\n";
    }
}

}  // namespace keel::cli
