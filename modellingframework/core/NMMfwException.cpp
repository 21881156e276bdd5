/*
 * Composes the exception's message from its stored parts. The constructor and every setter rebuild
 * the whole text, so the setters can be called in any order and what() merely hands out the
 * finished string. The pointer it returns is valid only until the next setter call or the end of
 * the object.
 */
#include "NMMfwException.h"

NMMfwException::NMMfwException(ExceptionType type) : mType(type)
{
    setMsg();
}

const char* NMMfwException::what() const noexcept
{
    return mMsg.c_str();
}

void NMMfwException::setType(ExceptionType type)
{
    mType = type;
    setMsg();
}

void NMMfwException::setSource(const std::string& source)
{
    mSource = source;
    setMsg();
}

void NMMfwException::setDescription(const std::string& descr)
{
    mDescription = descr;
    setMsg();
}

void NMMfwException::setExecStackInfo(const std::string& stackInfo)
{
    mExecStack = stackInfo;
    setMsg();
}

std::string NMMfwException::type2string() const
{
    // The texts keep their historic spelling: log readers and scripts match them.
    switch (mType)
    {
    case NMProcess_UninitialisedDataObject: return "NMProcess: Uninitialised data object.";
    case NMProcess_UninitialisedProcessObject: return "NMProcess: Uninitialised process object.";
    case NMProcess_InvalidInput: return "NMProcess: Invalid input.";
    case NMProcess_InvalidParameter: return "NMProcess: Invalid parameter.";
    case NMProcess_MissingParameter: return "NMProcess: Missing parameter.";
    case NMProcess_ExecutionError: return "NMProcess: Execution error.";
    case NMDataComponent_InvalidParameter: return "NMDataComponent: Invalid parameter.";
    case NMModelController_UnregisteredModelComponent:
        return "NMModelController: Specified component is not registered.";
    // stored text, kept as it is although misspelt
    case DUZiziz_InvalidParameter: return "DUZiziz: Invalid paramter.";
    case NMModelComponent_RecursiveUpdate: return "NMModelComponent: Recursive update.";
    case NMModelComponent_InvalidUserID: return "NMModelComponent: Invalid UserID.";
    // stored text, kept as it is although misspelt
    case NMModelComponent_InvalidParameter: return "NMModelComponent: Ivalid parameter.";
    case NMModelComponent_UninitialisedDataObject: return "NMModelComponent: Uninitialised data object.";
    case Unspecified: return "Unspecified problem.";
    }
    // The switch has no default branch, so a compiler can warn when a new type lacks its text. A
    // value outside the enumeration ends up here and adds no text.
    return std::string();
}

// Empty source and stack are left out together with their separators. Source "Agg", type
// Unspecified, stack "A step #1: B step #2" and description "x" give "EXCEPTION - Agg: Unspecified
// problem. A step #1: B step #2. x".
void NMMfwException::setMsg()
{
    mMsg = "EXCEPTION - ";
    if (!mSource.empty())
    {
        mMsg += mSource + ": ";
    }
    mMsg += type2string() + " ";
    if (!mExecStack.empty())
    {
        mMsg += mExecStack + ". ";
    }
    mMsg += mDescription;
}
