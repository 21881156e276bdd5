#ifndef NMMFWEXCEPTION_H
#define NMMFWEXCEPTION_H

#include <exception>
#include <string>

/*! \brief The framework's exception: a type, the thrower, where in the model run it
 *  happened and a description, kept together in one message text.
 *
 *  Throw by value after setting source and description; catch by reference.
 */
class NMMfwException : public std::exception
{
public:
    enum ExceptionType
    {
        NMProcess_UninitialisedDataObject = 0,
        NMProcess_UninitialisedProcessObject,
        NMProcess_InvalidInput,
        NMProcess_InvalidParameter,
        NMProcess_MissingParameter,
        NMProcess_ExecutionError,
        NMDataComponent_InvalidParameter,
        NMModelController_UnregisteredModelComponent,
        DUZiziz_InvalidParameter,
        NMModelComponent_RecursiveUpdate,
        NMModelComponent_InvalidUserID,
        NMModelComponent_InvalidParameter,
        NMModelComponent_UninitialisedDataObject,
        Unspecified
    };

    explicit NMMfwException(ExceptionType type);
    NMMfwException(const NMMfwException& other) = default;
    NMMfwException& operator=(const NMMfwException& other) = default;
    ~NMMfwException() override = default;

    const char* what() const noexcept override;

    void setType(ExceptionType type);
    void setSource(const std::string& source);
    void setDescription(const std::string& descr);
    void setExecStackInfo(const std::string& stackInfo);

    ExceptionType getType() const { return mType; }
    const std::string& getSource() const { return mSource; }
    const std::string& getDescription() const { return mDescription; }
    const std::string& getExecStackInfo() const { return mExecStack; }

    std::string type2string() const;

private:
    void setMsg();

    std::string mMsg;
    std::string mDescription;
    std::string mExecStack;
    std::string mSource;
    ExceptionType mType;
};

#endif
