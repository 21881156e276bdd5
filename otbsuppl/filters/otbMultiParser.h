#ifndef otbMultiParser_h
#define otbMultiParser_h

#include <string>

#include <muParser.h>

#include "itkLightObject.h"
#include "itkObjectFactory.h"

namespace otb
{

/** \brief Evaluates one or more comma-separated numeric expressions with muParser.
 *
 * Besides muParser's own operators, functions and constants it knows the constants e,
 * log2e, log10e, ln2, ln10, pi and euler and the functions rand(lower, upper) and
 * fmod(numer, denom). Definition and evaluation errors are muParser's (mu::ParserError).
 * A parser is used by one thread at a time; rand draws from one generator shared by all
 * parsers of the process, seeded once and safe to use from several threads.
 */
class MultiParser : public itk::LightObject
{
public:
    typedef MultiParser Self;
    typedef itk::LightObject Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    typedef mu::value_type ValueType;
    typedef mu::string_type StringType;
    typedef mu::char_type CharType;
    typedef mu::varmap_type VariableMapType;

    itkNewMacro(Self);
    itkTypeMacro(MultiParser, itk::LightObject);

    /** Syntax errors show at the next evaluation. */
    virtual void SetExpr(const std::string& expression);
    const std::string& GetExpr() const;

    /** The value of the last of the comma-separated expressions. */
    ValueType Eval() const;
    /** All results in expression order, in the parser's own array; \a numResults receives
     *  their number. */
    ValueType* Eval(int& numResults) const;
    int GetNumResults() const;

    /** Evaluates once; on a parser error reports it on the standard error stream and
     *  returns false. */
    bool CheckExpr() const;

    /** \a var is read at every evaluation and must outlive its use by the parser. */
    void DefineVar(const StringType& name, ValueType* var);
    void DefineConst(const StringType& name, const ValueType& value);
    void DefineStrConst(const StringType& name, const StringType& value);
    void ClearVar();
    const VariableMapType& GetVar() const;

    /** Registers a callback of any signature muParser accepts, among them one text and up
     *  to three numbers. */
    template <typename TFunction>
    void DefineFun(const StringType& name, TFunction function, bool allowOptimisation = true)
    {
        m_InternalMultiParser.DefineFun(name, function, allowOptimisation);
    }

    /** Registers a callback that gets \a userData (not null) as its first argument. */
    template <typename TFunction>
    void DefineFunUserData(const StringType& name, TFunction function, void* userData, bool allowOptimisation = true)
    {
        m_InternalMultiParser.DefineFunUserData(name, function, userData, allowOptimisation);
    }

    const CharType* ValidNameChars() const;
    /** The version of the muParser library in use, "2.3.3" for example. */
    std::string GetLibraryVersion() const { return m_InternalMultiParser.GetVersion(mu::pviBRIEF); }

    /** The bytecode muParser made of the expression at its first evaluation; read-only, for
     *  callers that run it themselves. */
    const mu::ParserByteCode& GetByteCode() const { return m_InternalMultiParser.GetByteCode(); }

    /** rand: an integer drawn uniformly from the bounds cut toward zero, in either order. */
    static ValueType rnum(ValueType lower, ValueType upper);
    /** fmod: the floating-point remainder of numer / denom, with the sign of numer. */
    static ValueType calcMod(ValueType numer, ValueType denom);

protected:
    MultiParser();
    ~MultiParser() override = default;

private:
    MultiParser(const Self&) = delete;
    void operator=(const Self&) = delete;

    mu::Parser m_InternalMultiParser;
    // muParser hands its expression back with a blank appended
    std::string m_Expression;
};

} // namespace otb

#endif
