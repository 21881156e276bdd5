#ifndef NMADDCOLUMNDIALOG_H
#define NMADDCOLUMNDIALOG_H

#include <QDialog>

#include "Ui_NMAddColumnDialogClass.h"

/*! \brief The modal dialog in which the user names a new table column and picks its type; it
 *  only collects the two, the calling table window checks and creates the column.
 */
class NMAddColumnDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NMAddColumnDialog(QWidget* parent = nullptr);
    ~NMAddColumnDialog() override = default;

    /*! The name as typed: not trimmed, not checked. */
    QString getColumnName() const;
    /*! The QVariant type code of the chosen type: 2 (integer), 6 (real), 10 (string), or -1
     *  without a current item. */
    int getDataType() const;

private:
    Ui_NMAddColumnDialogClass ui;

    Q_DISABLE_COPY(NMAddColumnDialog)
};

#endif
