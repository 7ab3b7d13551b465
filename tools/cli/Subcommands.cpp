/*
 * Holds the table of subcommands: for each its name, its help, the function that registers its
 * options and the function that runs it. Options land in CommandOptions, mostly as text, and the
 * build functions later parse that text into a Request, throwing UsageError for what they refuse.
 * The rows for library operations share one run path, runRequestCommand, and differ in their
 * operation and build function. The key-name, sensors and log rows have run functions of their
 * own, which need no Request from this table.
 */
#include "Subcommands.h"

#include <croputils/CropUtils.h>
#include <zyrcam/hwutils/SensorGeometry.h>
#include <zyrcam/platform/ShownText.h>

#include <CLI/CLI.hpp>
#include <sstream>

#include "ArgumentParsing.h"
#include "ExitStatus.h"
#include "LogSubcommand.h"
#include "NumberText.h"
#include "RecordJson.h"
#include "RequestCommand.h"
#include "SensorReport.h"
#include "UsageError.h"

namespace zyrcam::croputil {

namespace {

// ---- Options shared by several subcommands --------------------------------------------------

// An option whose empty value would read as "not given": refused with what it takes.
CLI::Validator nonEmpty(std::string expected) {
    // A CLI11 validator accepts a value by returning an empty string; other text is the error
    // shown to the user. The lambda keeps its own copy of `expected`, because it runs during
    // parsing, after this function has returned.
    return CLI::Validator(
            [expected](std::string& value) {
                return value.empty() ? "expected " + expected + ", not an empty value"
                                     : std::string();
            },
            "");
}

// Used by every library operation, so an option added here appears in all seven of them. CLI11
// keeps references to the fields of `o`, so `o` must outlive the parsing.
void addCropOptions(CLI::App& sub, CommandOptions& o, const char* domain) {
    sub.add_option("--crop", o.crop,
                   std::string("The crop ") + domain +
                           ": X,Y,W,H, the library's text form {x,y-wxh} as a log line prints "
                           "it, or the whole log line (quote it for the shell)")
            ->required();
    sub.add_option("--crop-index", o.cropIndex,
                   "Which crop of a pasted line holding several to take (default 1, the first)")
            ->check(nonEmpty("1 for the first crop of the line, 2 for the second..."));
    sub.add_flag("--float", o.useFloat, "Use the MRectF instantiation (fractions allowed)");
    sub.add_flag("--trace", o.trace,
                 "Print the crop after each step, what the step did and its log");
    sub.add_flag("--json", o.json, "Print the same as one JSON object");
    sub.add_option("--svg", o.svg, "Draw the frame and every step's crop into this SVG file")
            ->check(nonEmpty("the name of the SVG file to write"));
}

// None of these is marked required, because which are needed depends on the others; resolveFrame
// decides that once everything is parsed.
void addFrameOptions(CLI::App& sub, CommandOptions& o, const char* frameHelp) {
    sub.add_option("--max", o.max, frameHelp);
    sub.add_option("--sensor", o.sensor,
                   "Sensor id (default 0); without --max, --sensor and --mode take maxSize "
                   "from the sensor geometry");
    sub.add_option("--mode", o.mode, "Sensor mode (default 0)");
}

// --sensor and --mode, each 0 when not given.
void takeSensorAndMode(const CommandOptions& o, Request& r) {
    r.sensorId = parseInt32Or("--sensor", o.sensor, 0);
    r.sensorMode = parseInt32Or("--mode", o.mode, 0);
}

// The frame (maxSize) from --max, or from the sensor geometry's TG size of --sensor/--mode.
void resolveFrame(const CommandOptions& o, Request& r, const char* maxOption = "--max") {
    // Done before --max is looked at, so a malformed --sensor or --mode is refused even when --max
    // makes the geometry unnecessary.
    takeSensorAndMode(o, r);
    // An explicit --max wins over the geometry, and the sensor and mode then do not affect the
    // frame.
    if (!o.max.empty()) {
        r.frame = parseSize(maxOption, o.max, true);
        return;
    }
    // The default of 0 does not count here: taking the frame from the geometry needs both options
    // written out, so "--sensor 0" alone is refused.
    if (o.sensor.empty() || o.mode.empty()) {
        throw UsageError(std::string(maxOption) +
                         " WxH is needed, or --sensor ID and --mode M to take maxSize from the "
                         "sensor geometry");
    }
    const NSCamHW::SensorGeometryTable& table = NSCamHW::activeSensorGeometry();
    const NSCamHW::SensorGeometry* sensor = table.findSensor(r.sensorId);
    // The message lists the ids the table does have, or "none" for a table without sensors, so
    // that the user can correct the option.
    if (sensor == nullptr) {
        std::vector<std::string> known;
        for (const auto& s : table.sensors) known.push_back(std::to_string(s.id));
        throw UsageError::badValue("--sensor", o.sensor,
                                   "a sensor of " + table.source + " (" +
                                           (known.empty() ? "none" : joinedText(known)) + ")");
    }
    // The mode is unsigned in the geometry, so -1 would be looked up as 4294967295. The test for a
    // negative number below keeps such a value from matching a mode with that number.
    const NSCamHW::SensorModeGeometry* mode =
            sensor->findMode(static_cast<std::uint32_t>(r.sensorMode));
    if (mode == nullptr || r.sensorMode < 0) {
        std::vector<std::string> known;
        for (const auto& m : sensor->modes) known.push_back(std::to_string(m.mode));
        throw UsageError::badValue("--mode", o.mode,
                                   "a mode of sensor " + std::to_string(r.sensorId) + " in " +
                                           table.source + " (" + joinedText(known) + ")");
    }
    // The flag lets the JSON output say that the frame came from the geometry and not from the
    // command line.
    r.frame = mode->tgSize;
    r.frameFromSensor = true;
}

// The assertion's message prints the caller name, and the tool's reports carry it as UTF-8 text:
// a name whose shown form differs from it (bytes that are not UTF-8, control characters, each
// shown escaped) is refused.
std::string checkedCallerName(const std::string& caller) {
    // Comparing the shown form with the original finds every character that would need escaping,
    // without a second set of rules here. The error prints the shown form, so the refused bytes do
    // not reach the terminal as they are.
    const std::string shown = zyrcam::platform::shownText(caller, caller.size());
    if (shown != caller) {
        throw UsageError("--caller '" + shown +
                         "': expected UTF-8 text without control characters");
    }
    return caller;
}

// The P1 minimum size step's inputs, which the full pipeline and p1-min share: --min, --bin and
// --caller.
void takeP1Inputs(const CommandOptions& o, Request& r) {
    // --bin is parsed without a fallback at this call, unlike --sensor and --mode, so o.bin must
    // hold a number even when the user left the option out.
    r.minimum = parseSize("--min", o.min, false);
    r.binNum = parseInt32("--bin", o.bin);
    r.callerName = checkedCallerName(o.caller);
}

// ---- refine -------------------------------------------------------------------------------------

void addRefineOptions(CLI::App& sub, CommandOptions& o) {
    addCropOptions(sub, o, "on the TG output");
    addFrameOptions(sub, o, "maxSize WxH, the sensor mode's largest output");
    // The options are kept so that they can be tied to --short below, which does not exist yet at
    // this point.
    CLI::Option* min =
            sub.add_option("--min", o.min, "minSize WxH, the P1 minimum size before binning");
    CLI::Option* bin = sub.add_option("--bin", o.bin, "binNum, the bin number (default 1)");
    sub.add_option("--caller", o.caller, "callerName for the fatal messages (default croputil)");
    CLI::Option* shortForm = sub.add_flag("--short", o.shortForm,
                                          "The short form: fit to maxSize and out of bound only");
    // The short form takes neither: a value it would ignore is refused rather than left unchecked.
    min->excludes(shortForm);
    bin->excludes(shortForm);
}

// Sets the form first, then the frame that both forms need. The short form stops there and leaves
// the P1 inputs of the request as they were.
void buildRefine(const CommandOptions& o, Request& r) {
    r.shortForm = o.shortForm;
    resolveFrame(o, r);
    if (o.shortForm) return;
    // --min cannot be marked required in CLI11, because the short form forbids it, so its absence
    // is caught here.
    if (o.min.empty()) throw UsageError("--min WxH is needed (the P1 minimum size)");
    takeP1Inputs(o, r);
}

// ---- out-of-bound, fit-max --------------------------------------------------------------------

void addOutOfBoundOptions(CLI::App& sub, CommandOptions& o) {
    addCropOptions(sub, o, "on the TG output");
    addFrameOptions(sub, o, "maxSize WxH, the frame");
}

// Registers the same options as out-of-bound with a different help text. The two operations also
// share buildFrameOnly, since the frame is their one input besides the crop.
void addFitMaxOptions(CLI::App& sub, CommandOptions& o) {
    addCropOptions(sub, o, "on the TG output");
    addFrameOptions(sub, o, "maxSize WxH");
}

void buildFrameOnly(const CommandOptions& o, Request& r) { resolveFrame(o, r); }

// ---- aspect -------------------------------------------------------------------------------------

void addAspectOptions(CLI::App& sub, CommandOptions& o) {
    addCropOptions(sub, o, "");
    sub.add_option("--ref", o.ref, "referSize WxH")->required();
    sub.add_option("--tolerance", o.tolerance, "Largest ratio deviation let pass (default 0.1)");
    sub.add_option("--sensor", o.sensor, "Sensor id printed in the message (default 0)");
}

// The frame is not resolved, as this operation takes none. The reference goes into r.reference,
// which the trace and the picture also read.
void buildAspect(const CommandOptions& o, Request& r) {
    r.sensorId = parseInt32Or("--sensor", o.sensor, 0);
    r.reference = parseSize("--ref", o.ref, false);
    r.tolerance = parseFloat("--tolerance", o.tolerance);
}

// ---- p1-min -------------------------------------------------------------------------------------

void addP1MinOptions(CLI::App& sub, CommandOptions& o) {
    addCropOptions(sub, o, "on the TG output");
    sub.add_option("--ref", o.ref, "refSize WxH, the frame an enlarged crop is centred in");
    // Here --max is a second way to give what --ref gives, which is why buildP1Min refuses both
    // together.
    addFrameOptions(sub, o, "The same as --ref, from a sensor mode's maxSize");
    sub.add_option("--min", o.min, "minSize WxH before binning")->required();
    sub.add_option("--bin", o.bin, "binNum (default 1)");
    sub.add_option("--caller", o.caller, "callerName (default croputil)");
}

// The frame comes from --ref, else from --max, else from the geometry by --sensor and --mode. With
// none of these, resolveFrame's error names "--ref/--max".
void buildP1Min(const CommandOptions& o, Request& r) {
    if (!o.ref.empty() && !o.max.empty()) {
        throw UsageError("--ref and --max both give the frame to centre in: give one");
    }
    if (!o.ref.empty()) {
        // The library does not validate refSize, so neither does the tool.
        takeSensorAndMode(o, r);
        // The size goes into r.frame and not r.reference: this operation's refSize is a frame to
        // centre in, while r.reference is the aspect operation's ratio.
        r.frame = parseSize("--ref", o.ref, false);
    } else {
        resolveFrame(o, r, "--ref/--max");
    }
    // Comes after the frame, so when both the frame and a P1 input are wrong, the frame's error is
    // the one reported.
    takeP1Inputs(o, r);
}

// ---- transform, transform-other ---------------------------------------------------------------

void addTransformOptions(CLI::App& sub, CommandOptions& o) {
    addCropOptions(sub, o, "in active-array coordinates");
    sub.add_option("--sensor", o.sensor, "Sensor id")->required();
    sub.add_option("--mode", o.mode, "Target sensor mode")->required();
}

// Both options are required, so they are parsed without a default. sensorMode holds the target
// mode here, since the source is the active array.
void buildTransform(const CommandOptions& o, Request& r) {
    r.sensorId = parseInt32("--sensor", o.sensor);
    r.sensorMode = parseInt32("--mode", o.mode);
}

void addTransformOtherOptions(CLI::App& sub, CommandOptions& o) {
    addCropOptions(sub, o, "in the TG domain of --from");
    sub.add_option("--sensor", o.sensor, "Sensor id")->required();
    sub.add_option("--from", o.from, "Source sensor mode")->required();
    sub.add_option("--to", o.to, "Target sensor mode")->required();
}

// sensorMode holds the source and targetMode the target: "--from 1 --to 4" gives 1 and 4. The
// matrix lookup and the picture rely on this, so swapping them would report and draw the mapping
// backwards.
void buildTransformOther(const CommandOptions& o, Request& r) {
    r.sensorId = parseInt32("--sensor", o.sensor);
    r.sensorMode = parseInt32("--from", o.from);
    r.targetMode = parseInt32("--to", o.to);
}

// ---- key-name -----------------------------------------------------------------------------------

void addKeyNameOptions(CLI::App& sub, CommandOptions& o) {
    sub.add_option("KEY", o.keys, "Key values, e.g. 2")->required();
    sub.add_flag("--json", o.json, "Print the keys and their names as one JSON object");
}

// Collects the output for all keys before writing, so a bad third key throws with nothing printed
// for the first two.
int runKeyName(const CommandOptions& o, std::ostream& out, std::ostream& /*err*/) {
    std::string text;
    nlohmann::json keys = nlohmann::json::array();
    for (const std::string& key : o.keys) {
        const std::int32_t number = parseInt32("KEY", key);
        // The number is cast without a range check here; the text for a value that is not a known
        // key is the library's choice.
        const std::string name = NSCam::Feature::CropUtils::getCropFeatureKeyName(
                static_cast<NSCam::Feature::CropUtils::CropFeatureKey>(number));
        text += name + "\n";
        keys.push_back({{"key", number}, {"name", name}});
    }
    // The JSON replaces the plain lines gathered so far, so one form is written and never both.
    if (o.json) {
        text = nlohmann::json{{"schema", kJsonSchema}, {"command", "key-name"}, {"keys", keys}}
                       .dump(2) +
               "\n";
    }
    out << text;
    return kExitOk;
}

// ---- sensors ------------------------------------------------------------------------------------

void addSensorsOptions(CLI::App& sub, CommandOptions& o) {
    sub.add_flag("--check", o.check,
                 "Check the geometry beyond parsing; exit status 1 when problems are found");
    // Registered without dashes, so CLI11 takes it as a positional argument. Left out, o.file
    // stays empty and runSensors uses the geometry in use.
    sub.add_option("FILE", o.file, "A sensor-geometry JSON file instead of the one in use");
    sub.add_flag("--json", o.json, "Print the geometry (and the check's findings) as JSON");
}

// Lists or checks a table, as text or JSON. With --check, problems give kExitCheckFailed in both
// output forms, while warnings alone leave the status at kExitOk. Without --check the status is
// kExitOk even when the parser found problems, which are still printed.
int runSensors(const CommandOptions& o, std::ostream& out, std::ostream& /*err*/) {
    const NSCamHW::SensorGeometryTable table = o.file.empty()
                                                       ? NSCamHW::activeSensorGeometry()
                                                       : NSCamHW::loadSensorGeometryFile(o.file);
    if (o.json) {
        nlohmann::json j{{"schema", kJsonSchema}, {"command", "sensors"}};
        j.update(sensorGeometryJson(table));
        int status = kExitOk;
        if (o.check) {
            const SensorCheck check = checkSensorGeometry(table);
            // The check's list repeats the parser's problems, which also stand in the top-level
            // "problems", so a reader of "check" alone sees everything that decided the status.
            j["check"] = {{"problems", check.problems}, {"warnings", check.warnings}};
            if (!check.problems.empty()) status = kExitCheckFailed;
        }
        out << j.dump(2) << "\n";
        return status;
    }
    if (!o.check) {
        out << listSensorGeometry(table);
        return kExitOk;
    }
    const SensorCheck check = checkSensorGeometry(table);
    // The report is put together first and written in one go, so running out of memory on the way
    // leaves no partial report on `out`.
    std::ostringstream text;
    text.exceptions(std::ios::badbit);  // out of memory is thrown on, not the text cut short
    text << "checked " << table.source << ": " << table.sensors.size() << " sensor(s)\n";
    for (const std::string& problem : check.problems) text << "problem: " << problem << "\n";
    for (const std::string& warning : check.warnings) text << "warning: " << warning << "\n";
    text << check.problems.size() << " problem(s), " << check.warnings.size() << " warning(s)\n";
    out << text.str();
    return check.problems.empty() ? kExitOk : kExitCheckFailed;
}

// A library request's row: its operation's name, and a run that builds the request from the
// options (the crop and the outputs generically, the inputs by `build`) and runs it.
template <Operation kOperation, void (*kBuild)(const CommandOptions&, Request&)>
int runOperation(const CommandOptions& options, std::ostream& out, std::ostream& err) {
    return runRequestCommand(kOperation, kBuild, options, out, err);
}

// A row holds plain function pointers, which cannot carry values of their own. The operation and
// its build function are therefore template arguments, and each pair gets its own runOperation
// with the signature the row needs.
template <Operation kOperation, void (*kBuild)(const CommandOptions&, Request&)>
Subcommand operationSubcommand(const char* help, void (*addOptions)(CLI::App&, CommandOptions&)) {
    return Subcommand{operationName(kOperation), help, addOptions,
                      runOperation<kOperation, kBuild>};
}

}  // namespace

// The rows are built on the first call and stay until the program ends, so the references and
// pointers handed out remain valid. They keep this order for every caller that walks the table.
const std::vector<Subcommand>& subcommands() {
    // clang-format off
    static const std::vector<Subcommand> kRows{
        operationSubcommand<Operation::Refine, buildRefine>(
            "Run the TG crop pipeline (refineTgCrop): aspect ratio, fit to maxSize, out of bound, "
            "P1 minimum size",
            addRefineOptions),
        operationSubcommand<Operation::OutOfBound, buildFrameOnly>(
            "Move the crop back inside maxSize (refineOutOfBound)",
            addOutOfBoundOptions),
        operationSubcommand<Operation::FitMax, buildFrameOnly>(
            "Scale the crop down to maxSize and centre it (refineCropFromSensorMaxSize)",
            addFitMaxOptions),
        operationSubcommand<Operation::Aspect, buildAspect>(
            "Reshape the crop to the aspect ratio of --ref (refineCropFromAspectRatio)",
            addAspectOptions),
        operationSubcommand<Operation::P1Min, buildP1Min>(
            "Enlarge the crop to minSize times binNum (refineCropFromP1MinSize)",
            addP1MinOptions),
        operationSubcommand<Operation::Transform, buildTransform>(
            "Map a crop from the active array into a mode's TG domain (transformTgDomain)",
            addTransformOptions),
        operationSubcommand<Operation::TransformOther, buildTransformOther>(
            "Map a crop from one mode's TG domain into another's (transformOtherTgDomainIfNeed)",
            addTransformOtherOptions),
        {"key-name",
         "Print the display name of crop feature keys (getCropFeatureKeyName)",
         addKeyNameOptions, runKeyName},
        {"sensors",
         "List the sensor geometry in use (ZYRCAM_SENSOR_GEOMETRY or the built-in default), or "
         "check a sensor-geometry file",
         addSensorsOptions, runSensors},
        {"log", kLogSubcommandHelp, addLogOptions, runLogSubcommand},
    };
    // clang-format on
    return kRows;
}

// Compares whole names, case included: "fit" does not find a longer name that starts with it.
// Returns null for an unknown name, which the caller must test. The pointer leads into the static
// table, so the caller must not delete it.
const Subcommand* findSubcommand(std::string_view name) {
    for (const Subcommand& row : subcommands()) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

}  // namespace zyrcam::croputil
