/*
 * Turns an argument list into an exit status: it checks the subcommand name, parses the options,
 * builds a request and runs it. The table from subcommands() drives both the name check and the
 * parser, and one CommandOptions object carries the parsed text to the chosen row. Rows with an
 * operation go through buildRequest and runRequest; the others run by themselves. A request that
 * may end the process is run and rendered in a child, whose two output texts come back as one
 * string. Messages go to err and results to out, both supplied by the caller.
 */
#include "Croputil.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "ArgumentParsing.h"
#include "ChildProcess.h"
#include "NumberText.h"
#include "Request.h"
#include "RequestRun.h"
#include "RunReport.h"
#include "ScopedVerbosity.h"
#include "Subcommands.h"
#include "UsageError.h"

namespace zyrcam::croputil {

namespace {

// The first argument that is not an option names the subcommand; the tool's own options (-v,
// --help) take no value.
std::optional<std::string> unknownSubcommand(const std::vector<std::string>& args) {
    // For {"-v", "refin"} the flag is skipped and "refin" is returned. Arguments after the first
    // name are not looked at, and a list of options alone gives nullopt, which leaves the verdict
    // to the parser.
    for (const std::string& arg : args) {
        if (!arg.empty() && arg[0] == '-') continue;
        if (findSubcommand(arg) != nullptr) return std::nullopt;
        return arg;
    }
    return std::nullopt;
}

// Needs a row that has an operation, which runCroputil tests first. The crop parsers report bad
// text by UsageError, caught in runCroputil.
Request buildRequest(const Subcommand& subcommand, const CommandOptions& o) {
    Request r;
    r.operation = *subcommand.operation;
    r.useFloat = o.useFloat;
    r.cropText = o.crop;
    if (o.useFloat) {
        r.floatCrop = parseFloatCrop("--crop", o.crop);
    } else {
        r.intCrop = parseIntCrop("--crop", o.crop);
    }
    // JSON wins when both --json and --trace are given; the picture is independent of this choice.
    r.output = o.json ? OutputForm::Json : o.trace ? OutputForm::Trace : OutputForm::Plain;
    r.picture = !o.svg.empty();
    // The row's own step comes last, so it sees the common fields already filled in and may change
    // them.
    subcommand.buildRequest(o, r);
    return r;
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing flushes the buffer, so a write that fails only then, as on a full disk, still shows
    // in the stream state tested below.
    file.close();
    return static_cast<bool>(file);
}

// A rendered run as the child hands it over: standard output, a NUL, the picture. Neither holds a
// NUL: their texts come from C strings, and the JSON and SVG writers escape control characters.
std::string packRendered(const RenderedRun& rendered) {
    // The separator has to be a char: the literal "\0" would be appended as an empty string.
    return rendered.standardOutput + '\0' + rendered.picture;
}

RenderedRun unpackRendered(const std::string& payload) {
    // The first NUL is the border: "abc", NUL, "<svg" gives "abc" and "<svg". Without one, the
    // whole payload is standard output and the picture is empty.
    const std::size_t end = payload.find('\0');
    if (end == std::string::npos) return RenderedRun{payload, ""};
    return RenderedRun{payload.substr(0, end), payload.substr(end + 1)};
}

// Runs the request and writes what it renders. A request that the library may end through its
// assertion runs in a child process, which renders its outputs itself, also when the assertion
// ends it; the parent forwards them and adds the assertion report.
int runRequest(const Request& request, const std::string& svgPath, std::ostream& out,
               std::ostream& err) {
    RenderedRun rendered;
    std::optional<std::string> fatalMessage;
    if (request.mayEndProcess()) {
        // Declared outside both callbacks so that the assertion callback reaches the same
        // RequestRun that was under way and can render its record.
        std::unique_ptr<RequestRun> run;
        const ChildOutcome child = runInChild(
                [&] {
                    run = std::make_unique<RequestRun>(request);
                    return packRendered(renderRun(request, run->run()));
                },
                [&](const std::string& message) {
                    return packRendered(renderRun(request, run->recordAtAssertion(message)));
                });
        // Forwarded before the outcome is examined, so the child's own messages appear even when
        // it failed.
        err << child.childStderr;
        if (child.end == ChildOutcome::End::Failed) {
            err << "croputil: " << child.failure
                << "\ncroputil: request: " << describeRequest(request) << "\n";
            return kExitToolFailed;
        }
        rendered = unpackRendered(child.payload);
        if (child.end == ChildOutcome::End::Asserted) fatalMessage = child.assertionMessage;
    } else {
        RequestRun run(request);
        rendered = renderRun(request, run.run());
    }

    // The picture is written before anything goes to out, because the usage status promises an
    // empty standard output.
    if (request.picture && !writeFile(svgPath, rendered.picture)) {
        err << "croputil: --svg '" << svgPath << "': cannot write the file\n";
        return kExitUsage;
    }
    out << rendered.standardOutput;
    if (fatalMessage) {
        err << assertionReport(request, *fatalMessage);
        return kExitAsserted;
    }
    return kExitOk;
}

}  // namespace

int runCroputil(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Done before the parser is set up, so that a mistyped name gets the list of known ones.
    if (const auto unknown = unknownSubcommand(args)) {
        std::vector<std::string> known;
        for (const Subcommand& row : subcommands()) known.emplace_back(row.name);
        err << "croputil: unknown subcommand '" << *unknown << "': expected one of "
            << joinedText(known) << "\nRun 'croputil --help' to see what each does.\n";
        return kExitUsage;
    }

    // Every row binds its options to this one object, so it must outlive the parse.
    CommandOptions o;
    CLI::App app{
            "Runs the crop utilities library (libzyrcam.croputils.so) on a crop, showing "
            "what each step does.",
            "croputil"};
    app.require_subcommand(1);
    // Lets a subcommand pass options it does not know up to the tool, so -v also works after the
    // name. Subcommands inherit the setting when they are created, so it must come before the loop
    // that adds them.
    app.fallthrough();
    app.add_flag("-v,--verbose", o.verbose,
                 "Raise the framework logger's details level to its highest and open its whole "
                 "details mask for this run; otherwise ZYRCAM_ULOG_* decide");
    for (const Subcommand& row : subcommands()) {
        row.addOptions(*app.add_subcommand(row.name, row.help), o);
    }

    // The parser takes the first entry as the program name. The other pointers borrow from args,
    // which outlives the parse.
    std::vector<const char*> argv{"croputil"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    try {
        // The help request is itself a kind of ParseError, so its handler must stand first or help
        // would be reported as bad input.
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp& help) {
        std::ostringstream helpText, ignored;
        app.exit(help, helpText, ignored);
        out << helpText.str();
        return kExitOk;
    } catch (const CLI::ParseError& error) {
        err << "croputil: " << error.what() << "\nRun 'croputil --help' or 'croputil "
            << "SUBCOMMAND --help' to see the options.\n";
        return kExitUsage;
    }

    // Not null: the parser demands exactly one subcommand, and its subcommands were all made from
    // the same rows.
    const Subcommand& chosen = *findSubcommand(app.get_subcommands().front()->get_name());
    ScopedVerbosity verbosity(o.verbose);
    try {
        if (!chosen.operation) return chosen.run(o, out);
        return runRequest(buildRequest(chosen, o), o.svg, out, err);
    } catch (const UsageError& error) {
        err << "croputil " << chosen.name << ": " << error.what() << "\n";
        return kExitUsage;
    }
}

}  // namespace zyrcam::croputil
