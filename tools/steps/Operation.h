// The library operations the tools run and read back, one row each: croputil's name for it, the
// library call for each rectangle type, whether it maps or corrects, whether it may end the
// process, the inputs it takes and the name its log messages begin with. croputil's subcommands,
// the records of a run, the trace's words, the pictures and the log reader all read these rows;
// adding an operation adds a row here and the code that really differs.
#ifndef ZYRCAM_TOOLS_OPERATION_H
#define ZYRCAM_TOOLS_OPERATION_H

#include <zyrcam/types/Geometry.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zyrcam::croputil {

enum class Operation {
    Refine,          // refineTgCrop, full or short form
    OutOfBound,      // refineOutOfBound
    FitMax,          // refineCropFromSensorMaxSize
    Aspect,          // refineCropFromAspectRatio
    P1Min,           // refineCropFromP1MinSize
    Transform,       // transformTgDomain
    TransformOther,  // transformOtherTgDomainIfNeed
};

// The inputs of one call, each named by the role it plays; the library's parameter names for a
// role differ between operations (the frame is maxSize of the corrections and refSize of the P1
// minimum size), and InputUse gives them per operation.
struct OperationInputs {
    std::int32_t sensorId = 0;
    std::int32_t sensorMode = 0;  // the mode; the source mode of transform-other
    std::int32_t targetMode = 0;  // transform-other's destination mode
    NSCam::MSize frame{};         // the frame at the origin: maxSize, or the centring refSize
    NSCam::MSize reference{};     // the size whose aspect ratio the crop takes (referSize)
    NSCam::MSize minimum{};       // the P1 minimum size before binning (minSize)
    std::int32_t binNum = 1;
    float tolerance = 0.1f;
    std::string callerName = "croputil";
    bool shortForm = false;  // refine only: the short form, which takes no minimum
};

enum class Input {
    SensorId,
    SensorMode,
    TargetMode,
    Frame,
    Reference,
    Minimum,
    BinNum,
    Tolerance,
    CallerName
};

// One input as an operation takes it: the library's parameter name (also the key of the JSON
// inputs) and croputil's option for it.
struct InputUse {
    Input input;
    const char* parameter;
    const char* option;
    bool fullFormOnly;  // refine's short form does not take it
};

// A view of a constant array, for the rows' lists.
template <typename T>
struct ConstSpan {
    const T* first;
    std::size_t count;
    constexpr const T* begin() const { return first; }
    constexpr const T* end() const { return first + count; }
};

template <typename T, std::size_t N>
constexpr ConstSpan<T> spanOf(const T (&items)[N]) {
    return ConstSpan<T>{items, N};
}

struct OperationRow {
    Operation operation;
    const char* name;     // croputil's subcommand and the tools' name: "refine", "p1-min"...
    const char* call;     // the library function: "refineTgCrop", "refineCropFromP1MinSize"...
    const char* logName;  // the name in brackets its log messages begin with; null: none of its own
    bool transform;       // maps the crop into another coordinate domain instead of correcting it
    bool mayEndProcess;   // through the library's assertion (refine: in its full form)
    // The verb the trace uses when the operation changes the crop's size; null: "enlarged" or
    // "resized" by the area.
    const char* resizeWord;
    // The size against whose aspect ratio the trace measures the result, when run on its own.
    std::optional<Input> ratioReference;
    ConstSpan<InputUse> inputs;  // in the order of croputil's request line
    // The library call for each rectangle type, on the crop in place; transform-other's flag.
    std::optional<bool> (*callMRect)(const OperationInputs& inputs, NSCam::MRect& crop);
    std::optional<bool> (*callMRectF)(const OperationInputs& inputs, NSCam::MRectF& crop);
    // What else the call uses, for the trace: "maxSize 1920x1080", the transform's matrix...
    std::string (*note)(const OperationInputs& inputs);
};

const OperationRow& operationRow(Operation operation);

inline const char* operationName(Operation operation) { return operationRow(operation).name; }
inline const char* operationCall(Operation operation) { return operationRow(operation).call; }
inline bool isTransform(Operation operation) { return operationRow(operation).transform; }
bool takesInput(Operation operation, Input input);

// The operation croputil names `name`; the one whose log messages begin with "[logName]".
std::optional<Operation> operationNamed(std::string_view name);
std::optional<Operation> operationOfLogName(std::string_view logName);

// Every operation, in the order of croputil's help.
ConstSpan<OperationRow> operationRows();

// ---- The TG crop pipeline --------------------------------------------------------------------

// refineTgCrop's steps, in the order it runs them, and the tolerance of its aspect-ratio step.
// The tool's step-by-step run reads them here; PipelineAgreementTest holds them to the library.
inline constexpr float kPipelineAspectTolerance = 0.1f;
inline constexpr Operation kFullPipeline[] = {Operation::Aspect, Operation::FitMax,
                                              Operation::OutOfBound, Operation::P1Min};
inline constexpr Operation kShortPipeline[] = {Operation::FitMax, Operation::OutOfBound};

inline constexpr ConstSpan<Operation> pipelineSteps(bool shortForm) {
    return shortForm ? spanOf(kShortPipeline) : spanOf(kFullPipeline);
}

// The inputs the pipeline hands one of its steps: its own, with minSize as the aspect-ratio step's
// reference and kPipelineAspectTolerance as its tolerance.
OperationInputs pipelineStepInputs(Operation step, const OperationInputs& pipeline);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_OPERATION_H
