#include "Croputil.h"

#include <croputils/CropUtils.h>
#include <zyrcam/hwutils/SensorGeometry.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "ArgumentParsing.h"
#include "ChildProcess.h"
#include "NumberText.h"
#include "PastedCrop.h"
#include "Request.h"
#include "RequestRun.h"
#include "RunReport.h"
#include "ScopedVerbosity.h"
#include "Subcommands.h"
#include "UsageError.h"

namespace zyrcam::croputil {

namespace {

// The tool's own options, which come before the subcommand and take no value.
bool isToolOption(const std::string& arg) {
    return arg == "-v" || arg == "--verbose" || arg == "-h" || arg == "--help" ||
           arg == "--version";
}

// An option before the subcommand that the tool itself does not take.
std::optional<std::string> unknownToolOption(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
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
    return std::nullopt;
}

// What --help lists after the options: the exit statuses and the environment variables read.
std::string helpFooter() {
    std::ostringstream text;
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

// `note` receives what standard error should say about the request, if anything.
Request buildRequest(const Subcommand& subcommand, const CommandOptions& o, std::string& note) {
    if (o.json && o.trace) {
        throw UsageError(
                "--json and --trace cannot be combined: the JSON object holds everything the "
                "trace shows; give one");
    }
    Request r;
    r.operation = *subcommand.operation;
    r.useFloat = o.useFloat;
    const PastedCrop pasted = findPastedCrop(o.crop, o.cropIndex);
    r.cropText = pasted.text;
    if (o.useFloat) {
        r.floatCrop = parseFloatCrop("--crop", pasted.text);
    } else {
        r.intCrop = parseIntCrop("--crop", pasted.text);
    }
    r.output = o.json ? OutputForm::Json : o.trace ? OutputForm::Trace : OutputForm::Plain;
    r.picture = !o.svg.empty();
    subcommand.buildRequest(o, r);
    note = pasted.note;
    return r;
}

// The reason of the last failed file operation, as errno says it.
std::string reason(int error) { return error != 0 ? std::strerror(error) : "the write failed"; }

// A rendered run as the child hands it over: standard output, a NUL, the picture. Neither holds a
// NUL: their texts come from C strings, and the JSON and SVG writers escape control characters.
std::string packRendered(const RenderedRun& rendered) {
    return rendered.standardOutput + '\0' + rendered.picture;
}

RenderedRun unpackRendered(const std::string& payload) {
    const std::size_t end = payload.find('\0');
    if (end == std::string::npos) return RenderedRun{payload, ""};
    return RenderedRun{payload.substr(0, end), payload.substr(end + 1)};
}

// Runs the request and writes what it renders. A request that the library may end through its
// assertion runs in a child process, which renders its outputs itself, also when the assertion
// ends it; the parent forwards them and adds the assertion report.
int runRequest(const Request& request, const std::string& svgPath, std::ostream& out,
               std::ostream& err) {
    // The picture's file is opened before the library runs, so that a path that cannot be written
    // is refused with nothing run, and a run that asserts always has its report.
    std::ofstream picture;
    if (request.picture) {
        errno = 0;
        picture.open(svgPath, std::ios::binary | std::ios::trunc);
        if (!picture) {
            err << "croputil: --svg '" << svgPath << "': cannot write the file: " << reason(errno)
                << "\n";
            return kExitUsage;
        }
    }
    RenderedRun rendered;
    std::optional<std::string> fatalMessage;
    int status = kExitOk;
    if (request.mayEndProcess()) {
        std::unique_ptr<RequestRun> run;
        const ChildOutcome child = runInChild(
                [&] {
                    run = std::make_unique<RequestRun>(request);
                    return packRendered(renderRun(request, run->run()));
                },
                [&](const std::string& message) {
                    return packRendered(renderRun(request, run->recordAtAssertion(message)));
                });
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
        const RunRecord& record = run.run();
        rendered = renderRun(request, record);
        if (record.libraryError) status = kExitLibraryError;
    }

    bool pictureWritten = true;
    int pictureError = 0;
    if (request.picture) {
        errno = 0;
        picture << rendered.picture;
        picture.close();
        pictureWritten = static_cast<bool>(picture);
        pictureError = errno;
    }
    out << rendered.standardOutput;
    if (fatalMessage) err << assertionReport(request, *fatalMessage);
    if (!pictureWritten) {
        err << "croputil: --svg '" << svgPath << "': cannot write the file: "
            << reason(pictureError) << "\n";
        return kExitToolFailed;
    }
    return fatalMessage ? kExitAsserted : status;
}

}  // namespace

int runCroputil(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (const auto option = unknownToolOption(args)) {
        err << "croputil: unknown option '" << *option << "': before the subcommand croputil "
            << "takes only -v/--verbose, -h/--help and --version; a subcommand's options follow its name\n"
            << "Run 'croputil --help' to see the subcommands.\n";
        return kExitUsage;
    }
    if (const auto unknown = unknownSubcommand(args)) {
        std::vector<std::string> known;
        for (const Subcommand& row : subcommands()) known.emplace_back(row.name);
        err << "croputil: unknown subcommand '" << *unknown << "': expected one of "
            << joinedText(known) << "\nRun 'croputil --help' to see what each does.\n";
        return kExitUsage;
    }

    CommandOptions o;
    CLI::App app{
            "Runs the crop utilities library (libzyrcam.croputils.so) on a crop, showing "
            "what each step does.",
            "croputil"};
    app.require_subcommand(1);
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

    const Subcommand& chosen = *findSubcommand(app.get_subcommands().front()->get_name());
    ScopedVerbosity verbosity(o.verbose);
    try {
        if (!chosen.operation) return chosen.run(o, out, err);
        std::string note;
        const Request request = buildRequest(chosen, o, note);
        if (!note.empty()) err << note << "\n";
        return runRequest(request, o.svg, out, err);
    } catch (const UsageError& error) {
        err << "croputil " << chosen.name << ": " << error.what() << "\n";
        return kExitUsage;
    }
}

}  // namespace zyrcam::croputil
