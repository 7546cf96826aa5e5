/*
 * Translates the error codes of three launchers into the builder's single set, one overload for
 * each, so the argument's type picks the table. The functions are pure mappings without state.
 * Several codes may end in the same builder error, so the result cannot be turned back into the
 * launcher's code.
 */
#include "launchererrors.h"

BuilderInstance::BuilderErrorCode builderError(FlatpakLauncher::launcher_error_code errCode)
{
    switch (errCode) {
    case FlatpakLauncher::NoError:
        return BuilderInstance::NoError;
    case FlatpakLauncher::PermissionDenied:
        return BuilderInstance::PermissionDenied;
    // Reported in the same way as a value that no case lists, so the caller cannot tell an empty
    // ID from an unforeseen error.
    case FlatpakLauncher::AppIdEmpty:
        return BuilderInstance::UnknownError;
    case FlatpakLauncher::RepoDirEmpty:
        return BuilderInstance::RepoDirEmpty;
    case FlatpakLauncher::BuildDirEmpty:
        return BuilderInstance::BuildDirEmpty;
    case FlatpakLauncher::ProgramNotFound:
        return BuilderInstance::ProgramNotFound;
    case FlatpakLauncher::ProgramBusy:
        return BuilderInstance::ProgramBusy;
    }
    // Reached only by a value outside the listed cases. It stands after the switch because a
    // default label would silence the compiler's warning about an unhandled code.
    return BuilderInstance::UnknownError;
}

BuilderInstance::BuilderErrorCode builderError(GCCLauncher::ErrorCode errCode)
{
    switch (errCode) {
    case GCCLauncher::NoError:
        return BuilderInstance::NoError;
    case GCCLauncher::NoProgramOrSource:
        return BuilderInstance::ProgramNotFound;
    case GCCLauncher::ProgramBusy:
        return BuilderInstance::ProgramBusy;
    }
    return BuilderInstance::UnknownError;
}

BuilderInstance::BuilderErrorCode builderError(CompressorLauncher::ErrorCode errCode)
{
    switch (errCode) {
    case CompressorLauncher::NoError:
        return BuilderInstance::NoError;
    case CompressorLauncher::CompressFailed:
        return BuilderInstance::CompressorFailed;
    }
    return BuilderInstance::UnknownError;
}
