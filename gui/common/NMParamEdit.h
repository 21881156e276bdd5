#ifndef NMPARAMEDIT_H
#define NMPARAMEDIT_H

#include <QItemSelection>
#include <QMap>
#include <QRegularExpression>
#include <QRegularExpressionMatchIterator>
#include <QStringList>
#include <QTextEdit>

class QCompleter;
class NMModelComponent;

/*! \brief The plain-text editor of one parameter value. While the user types it finds the
 *  reference under the cursor ("$[" component ":" property ":" index "]$", or component "__"
 *  column in map expressions and kernel scripts) and offers in a popup the component names,
 *  then the properties, settings or functions of the named one, then the values of a table
 *  column as indexes, with a tip beside the highlighted entry. Tab stops stay at four blanks;
 *  Ctrl and the mouse wheel zoom.
 *
 *  A table reader or data buffer without a table yet is run for it, in the caller's thread,
 *  unless a model run is under way; then only tables that exist already are offered.
 */
class NMParamEdit : public QTextEdit
{
    Q_OBJECT
public:
    enum CompletionMode
    {
        NM_NO_COMPLETION = 0,
        NM_COMPNAME_COMPLETION = 1,
        NM_PROPNAME_COMPLETION = 2,
        NM_COLVALUE_COMPLETION = 3
    };

    explicit NMParamEdit(QWidget* parent = nullptr);

    /*! Offers the names of \a compList (name to tip) plus "func", "math" and "ORVANE" after
     *  "$["; \a editComp, whose parameter is edited, starts the searches by UserID. */
    void setCompList(QMap<QString, QString> compList, NMModelComponent* editComp);
    /*! The name of the edited parameter; "__" references complete only in "MapExpressions"
     *  and "KernelScript". */
    void setEditParameter(const QString& name) { mEditParameter = name; }

public slots:
    void showContextInfo(QItemSelection newsel, QItemSelection oldsel);

protected slots:
    void insertCompletion(const QString& completion);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    /*! Builds the property list of \a comp at the text position \a propPos and returns the
     *  mode that applies; an empty name with a negative position resets the list. */
    CompletionMode setupPropCompleter(const QString& comp, int propPos, bool dataOnly);
    /*! Builds the value list of the column \a prop of the table of \a comp; an empty name
     *  resets the list. */
    CompletionMode setupValueCompleter(const QString& comp, const QString& prop);
    /*! The component of that object name in the model, else of that UserID seen from the
     *  edited component; null when there is none. */
    NMModelComponent* getModelComponent(const QString& name) const;
    void updateWhiteSpaceTab();

private:
    friend class NMParamEditTest;

    /*! Finds the reference under the cursor and returns the mode it asks for; sets the
     *  completer's prefix and, on entering a mode, its list. */
    CompletionMode findCompletion();
    void setCompleterList(const QStringList& list);
    void resetLists();

    CompletionMode mCompletionMode = NM_COMPNAME_COMPLETION;
    int mPropPos = -1;
    bool mCtrlPressed = false;
    NMModelComponent* mEditComp = nullptr;
    QStringList mCompList;
    QMap<QString, QString> mCompToolTipMap;
    QMap<QString, QString> mPropToolTipMap;
    QMap<QString, int> mValueIdxMap;
    QCompleter* mCompleter = nullptr;
    QStringList mPropBlackList;
    QStringList mMuParserParameterList;
    QMap<QString, QString> mPreamblesAndTips;
    QMap<QString, QString> mFunctionsAndTips;
    QMap<QString, QString> mMathFuncAndTips;
    QString mLastTip;
    QString mEditParameter;
    QRegularExpression mRegEx;
    QRegularExpressionMatchIterator mRexIt;

    Q_DISABLE_COPY(NMParamEdit)
};

#endif
