#include "Croputil.h"

#include <android/log.h>
#include <croputils/CropUtils.h>
#include <zyrcam/hwutils/SensorGeometry.h>
#include <zyrcam/ulog/ULogger.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ArgumentParsing.h"
#include "ChildProcess.h"
#include "NumberText.h"
#include "RecordJson.h"
#include "Request.h"
#include "RequestRun.h"
#include "RunReport.h"
#include "SensorReport.h"
#include "UsageError.h"

namespace zyrcam::croputil {

namespace {

using NSCam::Utils::ULog::ULogger;

constexpr std::array<const char*, 9> kSubcommands{"refine",          "out-of-bound", "fit-max",
                                                  "aspect",          "p1-min",       "transform",
                                                  "transform-other", "key-name",     "sensors"};

// Both bits the library's debug messages need in the logger's details mask.
constexpr std::uint32_t kDebugDetailsBits = 0x01001000;
constexpr std::uint32_t kDebugDetailsLevel = 5;

// The raw text of every option; the subcommand that ran decides which ones mean something.
struct RawOptions {
    std::string crop, max, min, bin = "1", caller = "croputil", sensor, mode, ref,
                                tolerance = "0.1", from, to, svg;
    bool useFloat = false, shortForm = false, trace = false, json = false;
    bool check = false;
    std::string file;
    std::vector<std::string> keys;
    bool verbose = false;
};

// -v for one run: the logger's details level raised to the debug level, the library's debug
// bits added to its mask, and liblog's floor lowered so that debug lines get through.
class ScopedVerbosity {
public:
    explicit ScopedVerbosity(bool verbose)
        : mActive(verbose), mLevel(ULogger::sDetailsLevel), mMask(ULogger::sNormalDetailsMask) {
        if (!mActive) return;
        ULogger::sDetailsLevel = std::max(ULogger::sDetailsLevel, kDebugDetailsLevel);
        ULogger::sNormalDetailsMask |= kDebugDetailsBits;
        mPriority = __android_log_set_minimum_priority(ANDROID_LOG_DEBUG);
    }
    ~ScopedVerbosity() {
        if (!mActive) return;
        ULogger::sDetailsLevel = mLevel;
        ULogger::sNormalDetailsMask = mMask;
        __android_log_set_minimum_priority(mPriority);
    }
    ScopedVerbosity(const ScopedVerbosity&) = delete;
    ScopedVerbosity& operator=(const ScopedVerbosity&) = delete;

private:
    bool mActive;
    std::uint32_t mLevel, mMask;
    int mPriority = ANDROID_LOG_DEFAULT;
};

struct Outputs {
    CLI::Option* svg = nullptr;
};

void addCropOptions(CLI::App& sub, RawOptions& o, const char* domain) {
    sub.add_option("--crop", o.crop,
                   std::string("The crop ") + domain +
                           ": X,Y,W,H or the library's text form {x,y-wxh} as a log line prints "
                           "it (quote it for the shell)")
            ->required();
    sub.add_flag("--float", o.useFloat, "Use the MRectF instantiation (fractions allowed)");
    sub.add_flag("--trace", o.trace,
                 "Print the crop after each step, what the step did and its log");
    sub.add_flag("--json", o.json, "Print the same as one JSON object");
    sub.add_option("--svg", o.svg, "Draw the frame and every step's crop into this SVG file");
}

void addFrameOptions(CLI::App& sub, RawOptions& o, const char* frameHelp) {
    sub.add_option("--max", o.max, frameHelp);
    sub.add_option("--sensor", o.sensor,
                   "Sensor id (default 0); without --max, --sensor and --mode take maxSize "
                   "from the sensor geometry");
    sub.add_option("--mode", o.mode, "Sensor mode (default 0)");
}

// maxSize from --max, or from the sensor geometry's TG size of --sensor/--mode.
void resolveFrame(const RawOptions& o, Request& r, const char* maxOption = "--max") {
    r.sensorId = o.sensor.empty() ? 0 : parseInt32("--sensor", o.sensor);
    r.sensorMode = o.mode.empty() ? 0 : parseInt32("--mode", o.mode);
    if (!o.max.empty()) {
        r.maxSize = parseSize(maxOption, o.max, true);
        return;
    }
    if (o.sensor.empty() || o.mode.empty()) {
        throw UsageError(std::string(maxOption) +
                         " WxH is needed, or --sensor ID and --mode M to take maxSize from the "
                         "sensor geometry");
    }
    const NSCamHW::SensorGeometryTable& table = NSCamHW::activeSensorGeometry();
    const NSCamHW::SensorGeometry* sensor = table.findSensor(r.sensorId);
    if (sensor == nullptr) {
        std::string known;
        for (const auto& s : table.sensors)
            known += (known.empty() ? "" : ", ") + std::to_string(s.id);
        throw UsageError::badValue(
                "--sensor", o.sensor,
                "a sensor of " + table.source + " (" + (known.empty() ? "none" : known) + ")");
    }
    const NSCamHW::SensorModeGeometry* mode =
            sensor->findMode(static_cast<std::uint32_t>(r.sensorMode));
    if (mode == nullptr || r.sensorMode < 0) {
        std::string known;
        for (const auto& m : sensor->modes)
            known += (known.empty() ? "" : ", ") + std::to_string(m.mode);
        throw UsageError::badValue("--mode", o.mode,
                                   "a mode of sensor " + std::to_string(r.sensorId) + " in " +
                                           table.source + " (" + known + ")");
    }
    r.maxSize = mode->tgSize;
    r.maxSizeFromSensor = true;
}

void parseCrop(const RawOptions& o, Request& r) {
    r.useFloat = o.useFloat;
    r.cropText = o.crop;
    if (o.useFloat) {
        r.floatCrop = parseFloatCrop("--crop", o.crop);
    } else {
        r.intCrop = parseIntCrop("--crop", o.crop);
    }
    r.stepwise = o.trace || o.json || !o.svg.empty();
    r.captureLog = o.trace || o.json;
}

Request buildRequest(const std::string& subcommand, const RawOptions& o) {
    Request r;
    parseCrop(o, r);
    if (subcommand == "refine") {
        r.operation = o.shortForm ? Operation::RefineShort : Operation::Refine;
        resolveFrame(o, r);
        if (!o.shortForm) {
            if (o.min.empty()) throw UsageError("--min WxH is needed (the P1 minimum size)");
            r.minSize = parseSize("--min", o.min, false);
            r.binNum = parseInt32("--bin", o.bin);
            r.callerName = o.caller;
        }
    } else if (subcommand == "out-of-bound" || subcommand == "fit-max") {
        r.operation = subcommand == "fit-max" ? Operation::FitMax : Operation::OutOfBound;
        resolveFrame(o, r);
    } else if (subcommand == "aspect") {
        r.operation = Operation::Aspect;
        r.sensorId = o.sensor.empty() ? 0 : parseInt32("--sensor", o.sensor);
        r.minSize = parseSize("--ref", o.ref, false);
        r.tolerance = parseFloat("--tolerance", o.tolerance);
    } else if (subcommand == "p1-min") {
        r.operation = Operation::P1Min;
        if (!o.ref.empty() && !o.max.empty()) {
            throw UsageError("--ref and --max both give the frame to centre in: give one");
        }
        if (!o.ref.empty()) {
            // The library does not validate refSize, so neither does the tool.
            r.sensorId = o.sensor.empty() ? 0 : parseInt32("--sensor", o.sensor);
            r.sensorMode = o.mode.empty() ? 0 : parseInt32("--mode", o.mode);
            r.maxSize = parseSize("--ref", o.ref, false);
        } else {
            resolveFrame(o, r, "--ref/--max");
        }
        r.minSize = parseSize("--min", o.min, false);
        r.binNum = parseInt32("--bin", o.bin);
        r.callerName = o.caller;
    } else if (subcommand == "transform") {
        r.operation = Operation::Transform;
        r.sensorId = parseInt32("--sensor", o.sensor);
        r.sensorMode = parseInt32("--mode", o.mode);
    } else if (subcommand == "transform-other") {
        r.operation = Operation::TransformOther;
        r.sensorId = parseInt32("--sensor", o.sensor);
        r.sensorMode = parseInt32("--from", o.from);
        r.targetMode = parseInt32("--to", o.to);
    }
    return r;
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    return static_cast<bool>(file);
}

int runRequest(const Request& request, const RawOptions& o, std::ostream& out, std::ostream& err) {
    RunRecord record;
    if (mayEndProcess(request.operation)) {
        std::unique_ptr<RequestRun> run;
        const ChildOutcome child = runInChild(
                [&] {
                    run = std::make_unique<RequestRun>(request);
                    return nlohmann::json(run->run()).dump();
                },
                [&](const std::string& message) {
                    return nlohmann::json(run->recordAtAssertion(message)).dump();
                });
        err << child.childStderr;
        if (child.end == ChildOutcome::End::Failed) {
            err << "croputil: " << child.failure
                << "\ncroputil: request: " << describeRequest(request) << "\n";
            return kExitToolFailed;
        }
        try {
            record = nlohmann::json::parse(child.payload).get<RunRecord>();
        } catch (const std::exception& error) {
            err << "croputil: the child process handed back no readable record: " << error.what()
                << "\n";
            return kExitToolFailed;
        }
        if (child.end == ChildOutcome::End::Asserted) record.fatalMessage = child.assertionMessage;
    } else {
        RequestRun run(request);
        record = run.run();
    }

    std::string text;
    if (o.json) {
        text = jsonText(request, record);
    } else if (o.trace) {
        text = traceText(request, record);
    } else {
        text = plainText(record);
    }
    if (!o.svg.empty() && !writeFile(o.svg, pictureSvg(request, record))) {
        err << "croputil: --svg '" << o.svg << "': cannot write the file\n";
        return kExitUsage;
    }
    out << text;
    if (record.fatalMessage) {
        err << assertionReport(request, *record.fatalMessage);
        return kExitAsserted;
    }
    return kExitOk;
}

int runSensors(const RawOptions& o, std::ostream& out) {
    const NSCamHW::SensorGeometryTable table = o.file.empty()
                                                       ? NSCamHW::activeSensorGeometry()
                                                       : NSCamHW::loadSensorGeometryFile(o.file);
    if (!o.check) {
        out << listSensorGeometry(table);
        return kExitOk;
    }
    const SensorCheck check = checkSensorGeometry(table);
    std::ostringstream text;
    text << "checked " << table.source << ": " << table.sensors.size() << " sensor(s)\n";
    for (const std::string& problem : check.problems) text << "problem: " << problem << "\n";
    for (const std::string& warning : check.warnings) text << "warning: " << warning << "\n";
    text << check.problems.size() << " problem(s), " << check.warnings.size() << " warning(s)\n";
    out << text.str();
    return check.problems.empty() ? kExitOk : kExitCheckFailed;
}

int runKeyNames(const RawOptions& o, std::ostream& out) {
    std::string text;
    for (const std::string& key : o.keys) {
        const auto value =
                static_cast<NSCam::Feature::CropUtils::CropFeatureKey>(parseInt32("KEY", key));
        text += std::string(NSCam::Feature::CropUtils::getCropFeatureKeyName(value)) + "\n";
    }
    out << text;
    return kExitOk;
}

}  // namespace

int runCroputil(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty() && !args[0].empty() && args[0][0] != '-' &&
        std::find(kSubcommands.begin(), kSubcommands.end(), args[0]) == kSubcommands.end()) {
        std::string known;
        for (const char* name : kSubcommands)
            known += std::string(known.empty() ? "" : ", ") + name;
        err << "croputil: unknown subcommand '" << args[0] << "': expected one of " << known
            << "\nRun 'croputil --help' to see what each does.\n";
        return kExitUsage;
    }

    RawOptions o;
    CLI::App app{
            "Runs the crop utilities library (libzyrcam.croputils.so) on a crop, showing "
            "what each step does.",
            "croputil"};
    app.require_subcommand(1);
    app.fallthrough();
    app.add_flag("-v,--verbose", o.verbose,
                 "Raise the framework logger's details level to 5 and add the library's debug "
                 "bits for this run; otherwise ZYRCAM_ULOG_* decide");

    CLI::App* refine = app.add_subcommand(
            "refine",
            "Run the TG crop pipeline (refineTgCrop): aspect ratio, fit to maxSize, "
            "out of bound, P1 minimum size");
    addCropOptions(*refine, o, "on the TG output");
    addFrameOptions(*refine, o, "maxSize WxH, the sensor mode's largest output");
    refine->add_option("--min", o.min, "minSize WxH, the P1 minimum size before binning");
    refine->add_option("--bin", o.bin, "binNum, the bin number (default 1)");
    refine->add_option("--caller", o.caller,
                       "callerName for the fatal messages (default croputil)");
    refine->add_flag("--short", o.shortForm,
                     "The short form: fit to maxSize and out of bound only");

    CLI::App* outOfBound = app.add_subcommand(
            "out-of-bound", "Move the crop back inside maxSize (refineOutOfBound)");
    addCropOptions(*outOfBound, o, "on the TG output");
    addFrameOptions(*outOfBound, o, "maxSize WxH, the frame");

    CLI::App* fitMax = app.add_subcommand(
            "fit-max",
            "Scale the crop down to maxSize and centre it (refineCropFromSensorMaxSize)");
    addCropOptions(*fitMax, o, "on the TG output");
    addFrameOptions(*fitMax, o, "maxSize WxH");

    CLI::App* aspect = app.add_subcommand(
            "aspect", "Reshape the crop to the aspect ratio of --ref (refineCropFromAspectRatio)");
    addCropOptions(*aspect, o, "");
    aspect->add_option("--ref", o.ref, "referSize WxH")->required();
    aspect->add_option("--tolerance", o.tolerance,
                       "Largest ratio deviation let pass (default 0.1)");
    aspect->add_option("--sensor", o.sensor, "Sensor id printed in the message (default 0)");

    CLI::App* p1Min = app.add_subcommand(
            "p1-min", "Enlarge the crop to minSize times binNum (refineCropFromP1MinSize)");
    addCropOptions(*p1Min, o, "on the TG output");
    p1Min->add_option("--ref", o.ref, "refSize WxH, the frame an enlarged crop is centred in");
    addFrameOptions(*p1Min, o, "The same as --ref, from a sensor mode's maxSize");
    p1Min->add_option("--min", o.min, "minSize WxH before binning")->required();
    p1Min->add_option("--bin", o.bin, "binNum (default 1)");
    p1Min->add_option("--caller", o.caller, "callerName (default croputil)");

    CLI::App* transform =
            app.add_subcommand("transform",
                               "Map a crop from the active array into a mode's TG domain "
                               "(transformTgDomain)");
    addCropOptions(*transform, o, "in active-array coordinates");
    transform->add_option("--sensor", o.sensor, "Sensor id")->required();
    transform->add_option("--mode", o.mode, "Target sensor mode")->required();

    CLI::App* transformOther =
            app.add_subcommand("transform-other",
                               "Map a crop from one mode's TG domain into another's "
                               "(transformOtherTgDomainIfNeed)");
    addCropOptions(*transformOther, o, "in the TG domain of --from");
    transformOther->add_option("--sensor", o.sensor, "Sensor id")->required();
    transformOther->add_option("--from", o.from, "Source sensor mode")->required();
    transformOther->add_option("--to", o.to, "Target sensor mode")->required();

    CLI::App* keyName = app.add_subcommand(
            "key-name", "Print the display name of crop feature keys (getCropFeatureKeyName)");
    keyName->add_option("KEY", o.keys, "Key values, e.g. 2")->required();

    CLI::App* sensors = app.add_subcommand(
            "sensors",
            "List the sensor geometry in use (ZYRCAM_SENSOR_GEOMETRY or the built-in "
            "default), or check a sensor-geometry file");
    sensors->add_flag("--check", o.check,
                      "Check the geometry beyond parsing; exit status 1 when problems are found");
    sensors->add_option("FILE", o.file, "A sensor-geometry JSON file instead of the one in use");

    std::vector<const char*> argv{"croputil"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    try {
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

    const std::string subcommand = app.get_subcommands().front()->get_name();
    ScopedVerbosity verbosity(o.verbose);
    try {
        if (subcommand == "sensors") return runSensors(o, out);
        if (subcommand == "key-name") return runKeyNames(o, out);
        return runRequest(buildRequest(subcommand, o), o, out, err);
    } catch (const UsageError& error) {
        err << "croputil " << subcommand << ": " << error.what() << "\n";
        return kExitUsage;
    }
}

}  // namespace zyrcam::croputil
