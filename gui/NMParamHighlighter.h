#ifndef NMPARAMHIGHLIGHTER_H
#define NMPARAMHIGHLIGHTER_H

#include <QSyntaxHighlighter>

/*! \brief The syntax highlighter of parameter values; it keeps the expression type and the
 *  colour mode that its rules follow and leaves the text in its plain format.
 */
class NMParamHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    enum NMParamExpressionType
    {
        NM_PARM_EXP = 0,
        NM_MATH_EXP = 1,
        NM_SCRIPT_EXP = 2,
        NM_SQLITE_EXP = 3,
        NM_JS_EXP = 4
    };
    Q_ENUM(NMParamExpressionType)

    explicit NMParamHighlighter(QObject* parent);

    void setExpressionType(NMParamExpressionType type) { mExpType = type; }
    NMParamExpressionType getExpressionType() const { return mExpType; }
    void setDarkColorMode(bool dark) { mbDarkMode = dark; }
    bool isDarkColorMode() const { return mbDarkMode; }

protected:
    void highlightBlock(const QString& text) override;

private:
    NMParamExpressionType mExpType = NM_PARM_EXP;
    bool mbDarkMode = false;

    Q_DISABLE_COPY(NMParamHighlighter)
};

#endif
