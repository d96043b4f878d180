#pragma once
// QuickBASIC's run-time error numbers and their messages. A program's
// ON ERROR handler sees these numbers in ERR; messages the compiler gives
// before a program runs (Syntax error, Type mismatch found in the source)
// use the same texts.

#include <cstdint>
#include <optional>
#include <string_view>

namespace keel::basic {

enum class ErrorCode : std::uint8_t {
    kNone = 0,
    kNextWithoutFor = 1,
    kSyntaxError = 2,
    kReturnWithoutGosub = 3,
    kOutOfData = 4,
    kIllegalFunctionCall = 5,
    kOverflow = 6,
    kOutOfMemory = 7,
    kLabelNotDefined = 8,
    kSubscriptOutOfRange = 9,
    kDuplicateDefinition = 10,
    kDivisionByZero = 11,
    kIllegalInDirectMode = 12,
    kTypeMismatch = 13,
    kOutOfStringSpace = 14,
    kStringTooLong = 15,
    kStringFormulaTooComplex = 16,
    kCannotContinue = 17,
    kFunctionNotDefined = 18,
    kNoResume = 19,
    kResumeWithoutError = 20,
    kDeviceTimeout = 24,
    kDeviceFault = 25,
    kForWithoutNext = 26,
    kOutOfPaper = 27,
    kOutOfStackSpace = 28,
    kWhileWithoutWend = 29,
    kWendWithoutWhile = 30,
    kDuplicateLabel = 33,
    kSubprogramNotDefined = 35,
    kArgumentCountMismatch = 37,
    kArrayNotDefined = 38,
    kVariableRequired = 40,
    kFieldOverflow = 50,
    kInternalError = 51,
    kBadFileNameOrNumber = 52,
    kFileNotFound = 53,
    kBadFileMode = 54,
    kFileAlreadyOpen = 55,
    kFieldStatementActive = 56,
    kDeviceIoError = 57,
    kFileAlreadyExists = 58,
    kBadRecordLength = 59,
    kDiskFull = 61,
    kInputPastEndOfFile = 62,
    kBadRecordNumber = 63,
    kBadFileName = 64,
    kTooManyFiles = 67,
    kDeviceUnavailable = 68,
    kCommunicationBufferOverflow = 69,
    kPermissionDenied = 70,
    kDiskNotReady = 71,
    kDiskMediaError = 72,
    kAdvancedFeatureUnavailable = 73,
    kRenameAcrossDisks = 74,
    kPathFileAccessError = 75,
    kPathNotFound = 76,
};

// The message QuickBASIC prints for a code; "Unprintable error" for a number
// it has no text for.
std::string_view error_message(ErrorCode code);
inline std::string_view error_message(int code) {
    return error_message(static_cast<ErrorCode>(code));
}

// The code whose message is exactly `text`, if any.
std::optional<ErrorCode> error_code_of(std::string_view text);

}  // namespace keel::basic
