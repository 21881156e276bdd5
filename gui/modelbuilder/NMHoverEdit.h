#ifndef NMHOVEREDIT_H
#define NMHOVEREDIT_H

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

class QCheckBox;
class QLabel;
class QSplitter;
class QTextBrowser;
class QTreeWidgetItem;
class NMFindReplaceDialog;
class NMHoverEditTree;
class NMLogger;
class NMModelComponent;
class NMParamEdit;
class NMParamHighlighter;
class NMProcess;

/*! \brief The parameter edit window: the value of one property of a model component or of
 *  its process, as a nested list tree beside a completing expression editor, with an optional
 *  preview of the selected text's expressions evaluated.
 *
 *  Edits stay in the window until "Apply" writes the value back to the bound object.
 */
class NMHoverEdit : public QDialog
{
    Q_OBJECT
public:
    explicit NMHoverEdit(QWidget* parent = nullptr);

    /*! Binds the window to \a propName (a Qt property name, or a process property's display
     *  name) of the component \a compName, or of its process, and shows the value. */
    void setProperty(const QString& compName, const QString& propName);
    QString getComponentName() const { return mCompName; }
    QString getPropertyName() const { return mPropName; }
    void setLogger(NMLogger* logger) { mLogger = logger; }

    static bool containsUnquotedCurlyBrace(const QString& text);
    static QString quoteParam(const QString& text);
    static QString unquoteParam(const QString& text);
    void updateCompleter();

signals:
    void signalCompProcChanged();

public slots:
    void forwardModelConfigChanged() { updateExpressionPreview(); }
    void updateExpressionPreview();

protected slots:
    void applyChanges();
    void updateEditor();
    void setTreeLevel(int level) { mPropLevel = level; }
    void updateModelItem(QTreeWidgetItem* item, int col);
    void assistEditing();
    void showExpressionPreview(bool preview);
    bool eventFilter(QObject* obj, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void storeSplitterSize(int pos, int idx);

protected:
    void showEvent(QShowEvent* event) override;

private:
    /*! The object that holds the bound property: the process when one is bound. */
    QObject* boundObject() const;
    void releaseBinding();
    void showPreviewText(const QString& text);

    QString mCompName;
    QString mPropName;
    int mPropLevel = 0;
    QList<int> mSplitterSizes{40, 120};
    /*! The last preview computed; kept while a model runs. */
    QString mPreviewText;

    QSplitter* mMainSplitter;
    NMParamEdit* mEdit;
    QTextBrowser* mPreview;
    NMParamHighlighter* mHighlighter;
    NMParamHighlighter* mPreviewHighlighter;
    NMHoverEditTree* mTreeWidget;
    NMFindReplaceDialog* mFindReplaceDlg = nullptr;
    // guarded: a component deleted from the model while bound leaves no dangling pointer
    QPointer<NMModelComponent> mComp;
    QPointer<NMProcess> mProc;
    QCheckBox* btnPreview;
    QLabel* mLabel;
    QLabel* mPosLabel;
    NMLogger* mLogger = nullptr;

    friend class NMHoverEditTest;

    Q_DISABLE_COPY(NMHoverEdit)
};

#endif
