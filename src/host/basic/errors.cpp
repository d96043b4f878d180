/*
 * Translates between BASIC's run-time error codes and their message texts, in both directions from
 * a single table. Each lookup walks the table from the top and stops at the first match, so both
 * directions agree as long as codes and texts stay unique. The row for kNone is passed over both
 * ways: it is neither given a message of its own nor found by text.
 */
#include "host/basic/errors.hpp"

#include <array>
#include <utility>

namespace keel::basic {
namespace {

// The size is written out, so it has to change with the rows: one row too many does not compile,
// while one too few leaves a value-initialised pair at the end. Order carries no meaning, since
// the lookups compare codes and never index by them.
constexpr std::array<std::pair<ErrorCode, std::string_view>, 57> kMessages{{
    {ErrorCode::kNextWithoutFor, "NEXT without FOR"},
    {ErrorCode::kSyntaxError, "Syntax error"},
    {ErrorCode::kReturnWithoutGosub, "RETURN without GOSUB"},
    {ErrorCode::kOutOfData, "Out of DATA"},
    {ErrorCode::kIllegalFunctionCall, "Illegal function call"},
    {ErrorCode::kOverflow, "Overflow"},
    {ErrorCode::kOutOfMemory, "Out of memory"},
    {ErrorCode::kLabelNotDefined, "Label not defined"},
    {ErrorCode::kSubscriptOutOfRange, "Subscript out of range"},
    {ErrorCode::kDuplicateDefinition, "Duplicate definition"},
    {ErrorCode::kDivisionByZero, "Division by zero"},
    {ErrorCode::kIllegalInDirectMode, "Illegal in direct mode"},
    {ErrorCode::kTypeMismatch, "Type mismatch"},
    {ErrorCode::kOutOfStringSpace, "Out of string space"},
    {ErrorCode::kStringTooLong, "String too long"},
    {ErrorCode::kStringFormulaTooComplex, "String formula too complex"},
    {ErrorCode::kCannotContinue, "Cannot continue"},
    {ErrorCode::kFunctionNotDefined, "Function not defined"},
    {ErrorCode::kNoResume, "No RESUME"},
    {ErrorCode::kResumeWithoutError, "RESUME without error"},
    {ErrorCode::kDeviceTimeout, "Device timeout"},
    {ErrorCode::kDeviceFault, "Device fault"},
    {ErrorCode::kForWithoutNext, "FOR without NEXT"},
    {ErrorCode::kOutOfPaper, "Out of paper"},
    {ErrorCode::kOutOfStackSpace, "Out of stack space"},
    {ErrorCode::kWhileWithoutWend, "WHILE without WEND"},
    {ErrorCode::kWendWithoutWhile, "WEND without WHILE"},
    {ErrorCode::kDuplicateLabel, "Duplicate label"},
    {ErrorCode::kSubprogramNotDefined, "Subprogram not defined"},
    {ErrorCode::kArgumentCountMismatch, "Argument-count mismatch"},
    {ErrorCode::kArrayNotDefined, "Array not defined"},
    {ErrorCode::kVariableRequired, "Variable required"},
    {ErrorCode::kFieldOverflow, "FIELD overflow"},
    {ErrorCode::kInternalError, "Internal error"},
    {ErrorCode::kBadFileNameOrNumber, "Bad file name or number"},
    {ErrorCode::kFileNotFound, "File not found"},
    {ErrorCode::kBadFileMode, "Bad file mode"},
    {ErrorCode::kFileAlreadyOpen, "File already open"},
    {ErrorCode::kFieldStatementActive, "FIELD statement active"},
    {ErrorCode::kDeviceIoError, "Device I/O error"},
    {ErrorCode::kFileAlreadyExists, "File already exists"},
    {ErrorCode::kBadRecordLength, "Bad record length"},
    {ErrorCode::kDiskFull, "Disk full"},
    {ErrorCode::kInputPastEndOfFile, "Input past end of file"},
    {ErrorCode::kBadRecordNumber, "Bad record number"},
    {ErrorCode::kBadFileName, "Bad file name"},
    {ErrorCode::kTooManyFiles, "Too many files"},
    {ErrorCode::kDeviceUnavailable, "Device unavailable"},
    {ErrorCode::kCommunicationBufferOverflow, "Communication-buffer overflow"},
    {ErrorCode::kPermissionDenied, "Permission denied"},
    {ErrorCode::kDiskNotReady, "Disk not ready"},
    {ErrorCode::kDiskMediaError, "Disk-media error"},
    {ErrorCode::kAdvancedFeatureUnavailable, "Advanced feature unavailable"},
    {ErrorCode::kRenameAcrossDisks, "Rename across disks"},
    {ErrorCode::kPathFileAccessError, "Path/File access error"},
    {ErrorCode::kPathNotFound, "Path not found"},
    {ErrorCode::kNone, ""},
}};

}  // namespace

// A code without a row, and kNone too, gets "Unprintable error", so the caller always has
// something to show. The view refers to a string literal and stays valid for the whole run.
std::string_view error_message(ErrorCode code) {
    for (const auto& [c, text] : kMessages)
        if (c == code && c != ErrorCode::kNone) return text;
    return "Unprintable error";
}

// The whole text has to match, case included: "Bad file name" does not find the row "Bad file name
// or number", and "syntax error" finds nothing. "Unprintable error" has no row, so that fallback
// cannot be turned back into a code.
std::optional<ErrorCode> error_code_of(std::string_view text) {
    for (const auto& [c, message] : kMessages)
        if (c != ErrorCode::kNone && message == text) return c;
    return std::nullopt;
}

}  // namespace keel::basic
