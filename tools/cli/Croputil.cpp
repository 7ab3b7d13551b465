/*
 * Takes one croputil command line through two checks of the raw arguments, the CLI11 parse and the
 * run of the chosen table row. The checks come first so that a misplaced option or an unknown
 * subcommand gets a message of its own instead of the parser's general one. A table row supplies
 * both the options, bound to one shared CommandOptions, and the function that later runs on them.
 * Wrong usage found at any of these stages returns kExitUsage with its text on `err`.
 */
#include "Croputil.h"

#include <croputils/CropUtils.h>
#include <zyrcam/hwutils/SensorGeometry.h>

#include <CLI/CLI.hpp>
#include <optional>
#include <sstream>

#include "ArgumentParsing.h"
#include "NumberText.h"
#include "ScopedVerbosity.h"
#include "Subcommands.h"
#include "UsageError.h"

namespace zyrcam::croputil {

namespace {

// The tool's own options, which come before the subcommand and take no value.
bool isToolOption(const std::string& arg) {
    // Compares whole arguments, so a bundled form such as -vh does not match and is refused when
    // it stands before the subcommand.
    return arg == "-v" || arg == "--verbose" || arg == "-h" || arg == "--help" ||
           arg == "--version";
}

// An option before the subcommand that the tool itself does not take.
std::optional<std::string> unknownToolOption(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        // The first argument that is not an option, an empty one included, ends the check, as what
        // follows belongs to the subcommand: in `-v log --json` only -v is tested.
        if (arg.empty() || arg[0] != '-') return std::nullopt;
        if (!isToolOption(arg)) return arg;
    }
    return std::nullopt;
}

// The first argument that is not an option names the subcommand; the tool's own options (-v,
// --help) take no value.
std::optional<std::string> unknownSubcommand(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (!arg.empty() && arg[0] == '-') continue;
        if (findSubcommand(arg) != nullptr) return std::nullopt;
        return arg;
    }
    // With no subcommand named, nothing is reported here; the parser then handles --help,
    // --version or the missing subcommand.
    return std::nullopt;
}

// What --help lists after the options: the exit statuses and the environment variables read.
std::string helpFooter() {
    std::ostringstream text;
    text.exceptions(std::ios::badbit);  // out of memory is thrown on, not the text cut short
    text << "Exit statuses:\n";
    for (const ExitStatusMeaning& row : kExitStatusMeanings) {
        text << "  " << row.status << "  " << row.meaning << "\n";
    }
    text << "Environment:\n"
         << "  " << NSCamHW::kSensorGeometryEnvVar
         << "  sensor-geometry JSON file for --sensor/--mode and the transforms (default: "
            "built in)\n"
         << "  ZYRCAM_ULOG_MODE, ZYRCAM_ULOG_DETAILS_LEVEL, ZYRCAM_ULOG_DETAILS_MASK  the "
            "framework logger's outputs and verbosity (-v raises them for one run)\n";
    return text.str();
}

}  // namespace

int runCroputil(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (const auto option = unknownToolOption(args)) {
        err << "croputil: unknown option '" << *option << "': before the subcommand croputil "
            << "takes only -v/--verbose, -h/--help and --version; a subcommand's options follow "
               "its name\n"
            << "Run 'croputil --help' to see the subcommands.\n";
        return kExitUsage;
    }
    // Must follow the option check, because unknownSubcommand skips options unseen: `--json log`
    // would pass here.
    if (const auto unknown = unknownSubcommand(args)) {
        std::vector<std::string> known;
        for (const Subcommand& row : subcommands()) known.emplace_back(row.name);
        err << "croputil: unknown subcommand '" << *unknown << "': expected one of "
            << joinedText(known) << "\nRun 'croputil --help' to see what each does.\n";
        return kExitUsage;
    }

    // The options added below keep references into this object, so it has to live through the
    // parse and the run.
    CommandOptions o;
    CLI::App app{
            "Runs the crop utilities library (libzyrcam.croputils.so) on a crop, showing "
            "what each step does.",
            "croputil"};
    app.require_subcommand(1);
    // Lets an option that the subcommand does not know go up to the tool, so that `log -v` works
    // like `-v log`. CLI11 copies this setting into a subcommand when it is created, so it has to
    // be made before the loop below.
    app.fallthrough();
    app.set_version_flag("--version",
                         std::string("croputil (libzyrcam.croputils) ") + ZYRCAM_CROPUTILS_VERSION,
                         "Print the library's version and exit");
    app.footer(helpFooter());
    app.add_flag("-v,--verbose", o.verbose,
                 "Raise the framework logger's details level to its highest and open its whole "
                 "details mask for this run; otherwise ZYRCAM_ULOG_* decide");
    for (const Subcommand& row : subcommands()) {
        row.addOptions(*app.add_subcommand(row.name, row.help), o);
    }

    std::vector<const char*> argv{"croputil"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    // Requests for help and the version arrive as exceptions derived from CLI::ParseError. Their
    // handlers must stand before the general one, or --help would end as a usage error.
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp& help) {
        std::ostringstream helpText, ignored;
        app.exit(help, helpText, ignored);
        out << helpText.str();
        return kExitOk;
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << "\n";
        return kExitOk;
    } catch (const CLI::ParseError& error) {
        err << "croputil: " << error.what() << "\nRun 'croputil --help' or 'croputil "
            << "SUBCOMMAND --help' to see the options.\n";
        return kExitUsage;
    }

    // After a successful parse, require_subcommand(1) guarantees one entry, so front() is valid;
    // its name came from the table, so the lookup finds its row.
    const Subcommand& chosen = *findSubcommand(app.get_subcommands().front()->get_name());
    // Made after the parse, which fills o.verbose, and kept in scope until run() has returned.
    ScopedVerbosity verbosity(o.verbose);
    try {
        return chosen.run(o, out, err);
    } catch (const UsageError& error) {
        err << "croputil " << chosen.name << ": " << error.what() << "\n";
        return kExitUsage;
    }
}

}  // namespace zyrcam::croputil
