#ifndef NMPARAMEDIT_H
#define NMPARAMEDIT_H

#include <QTextEdit>

/*! \brief The text editor for parameter values and expressions, as the multi-line input of the
 *  desktop program uses it: plain text without completion.
 */
class NMParamEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit NMParamEdit(QWidget* parent = nullptr);

private:
    Q_DISABLE_COPY(NMParamEdit)
};

#endif
