#include "RequestCommand.h"

#include <memory>
#include <optional>

#include "ArgumentParsing.h"
#include "ChildProcess.h"
#include "ExitStatus.h"
#include "OutputFile.h"
#include "PastedCrop.h"
#include "RequestRun.h"
#include "RunReport.h"
#include "UsageError.h"

namespace zyrcam::croputil {

namespace {

// `note` receives what standard error should say about the request, if anything.
Request buildRequest(Operation operation, void (*buildInputs)(const CommandOptions&, Request&),
                     const CommandOptions& o, std::string& note) {
    if (o.json && o.trace) {
        throw UsageError(
                "--json and --trace cannot be combined: the JSON object holds everything the "
                "trace shows; give one");
    }
    Request r;
    r.operation = operation;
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
    buildInputs(o, r);
    note = pasted.note;
    return r;
}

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
    OutputFile picture;
    if (request.picture) {
        std::string why;
        if (!picture.open(svgPath, why)) {
            err << "croputil: --svg '" << svgPath << "': cannot write the file: " << why << "\n";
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
    std::string pictureError;
    if (request.picture) {
        picture.write(rendered.picture);
        pictureWritten = picture.close(pictureError);
    }
    out << rendered.standardOutput;
    if (fatalMessage) err << assertionReport(request, *fatalMessage);
    if (!pictureWritten) {
        err << "croputil: --svg '" << svgPath << "': cannot write the file: " << pictureError
            << "\n";
        return kExitToolFailed;
    }
    return fatalMessage ? kExitAsserted : status;
}

}  // namespace

int runRequestCommand(Operation operation,
                      void (*buildInputs)(const CommandOptions& options, Request& request),
                      const CommandOptions& options, std::ostream& out, std::ostream& err) {
    std::string note;
    const Request request = buildRequest(operation, buildInputs, options, note);
    if (!note.empty()) err << note << "\n";
    return runRequest(request, options.svg, out, err);
}

}  // namespace zyrcam::croputil
