#ifndef NMFINDREPLACEDIALOG_H
#define NMFINDREPLACEDIALOG_H

#include <QDialog>

class QCheckBox;
class QPushButton;
class QTextEdit;

/*! \brief Find and replace in one text edit: every match of a literal text or a regular
 *  expression, in the whole text or in the selection only.
 */
class NMFindReplaceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NMFindReplaceDialog(QTextEdit* parent = nullptr);

    bool eventFilter(QObject* obj, QEvent* event) override;

public slots:
    void findreplace();
    void updateApplyButton();

private:
    QTextEdit* mTextEdit;
    QTextEdit* mFindText;
    QTextEdit* mReplaceText;
    QCheckBox* mUseRegEx;
    QCheckBox* mUseOnlySelectedText;
    QPushButton* mBtnApply;

    Q_DISABLE_COPY(NMFindReplaceDialog)
};

#endif
